// main.cpp - pewrol: converts a printed church membership directory into a card file.
//
//   pewrol (wrdlist-file) (cardfile)
//
// Exit status: 0 done, 1 arguments refused, 2 the directory's content ended the
// run, 3 a file or system failure.
#include <iostream>
#include <new>

#include "convert.h"
#include "family.h"
#include "page.h"
#include "platform.h"

#ifndef PEWROL_VERSION
#define PEWROL_VERSION "0"
#endif

namespace {
int run(int argc, char** argv, std::ostream& con) {
  con << "PEWROL " PEWROL_VERSION " - church directory to card file converter\n";
  if (argc < 3) {
    con << "Usage: pewrol (wrdlist-file) (cardfile)\n";
    return 1;
  }
  platform& sys = native();
  if (sys.same_file(argv[1], argv[2])) {
    con << "The card file would overwrite the directory file.\n";
    return 1;
  }
  page tpage(sys.open(argv[1]), argv[1], con);
  if (tpage.failed()) return tpage.failed();
  family wfam(sys, argv[2], con);
  if (wfam.failed()) return wfam.failed();
  return convert(tpage, wfam, con);
}
}  // namespace

int main(int argc, char** argv) {
  guard_standard_streams();
  remove_on_interrupt();
  try {
    return run(argc, argv, std::cout);
  } catch (const std::bad_alloc&) {  // the objects are gone by now, and their files with them
    std::cout << "Alloc failed from heap\n";
    return 3;
  }
}
