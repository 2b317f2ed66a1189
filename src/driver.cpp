// driver.cpp - the run: banner, options, the two files, the conversion.
#include "driver.h"

#include <new>
#include <ostream>
#include <variant>

#include "convert.h"
#include "family.h"
#include "options.h"
#include "page.h"
#include "platform.h"

#ifndef PEWROL_VERSION
#define PEWROL_VERSION "0"
#endif

namespace {
constexpr std::string_view banner = "PEWROL " PEWROL_VERSION " - church directory to card file converter\n";

// The exit statuses, as the help lists them.
constexpr std::string_view statuses =
    "Exit status:\n"
    "  0  done: the card file is written\n"
    "  1  the arguments were refused; nothing was read or written\n"
    "  2  the directory's content ended the run; an existing card file is unchanged\n"
    "  3  a file or system failure; an existing card file is unchanged\n";

int run(const std::vector<std::string>& args, platform& sys, std::ostream& con) {
  con << banner;
  auto parsed = parse_options(args);
  if (const auto* r = std::get_if<refusal>(&parsed)) {
    con << r->message;
    return r->status;
  }
  const options& opt = std::get<options>(parsed);
  if (opt.version) return 0;
  if (opt.help) {
    con << usage_line << "Options:\n" << option_help() << statuses;
    return 0;
  }
  if (opt.operands.size() < 2) {  // operands beyond the second are ignored
    con << usage_line;
    return 1;
  }
  const std::string& dirname = opt.operands[0];
  const std::string& crdname = opt.operands[1];
  const bool from_stdin = dirname == "-";
  if (!from_stdin && sys.same_file(dirname, crdname)) {
    con << "The card file would overwrite the directory file.\n";
    return 1;
  }
  page tpage(from_stdin ? sys.standard_input() : sys.open(dirname), dirname, con);
  if (tpage.failed()) return tpage.failed();
  family wfam(sys, crdname, con);
  if (wfam.failed()) return wfam.failed();
  return convert(tpage, wfam, con);
}
}  // namespace

int pewrol_run(const std::vector<std::string>& args, platform& sys, std::ostream& con) {
  try {
    return run(args, sys, con);
  } catch (const std::bad_alloc&) {  // the objects are gone by now, and their files with them
    con << "Alloc failed from heap\n";
    return 3;
  }
}
