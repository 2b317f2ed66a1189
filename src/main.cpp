// main.cpp - pewrol: converts a printed church membership directory into a card file.
//
//   pewrol [options] (wrdlist-file) (cardfile)
//
// The run itself is pewrol_run() (driver.h); this is the process around it:
// the standard streams, interrupts, and the check that what the run printed
// reached standard output.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "driver.h"
#include "platform.h"

namespace {
// True when everything printed on standard output reached it.
bool console_written() {
  std::cout.flush();
  const bool ok = std::cout.good();
  return std::fflush(stdout) == 0 && !std::ferror(stdout) && ok;
}
}  // namespace

int main(int argc, char** argv) {
  guard_standard_streams();
  remove_on_interrupt();
  const std::vector<std::string> args(argc > 1 ? argv + 1 : argv, argc > 1 ? argv + argc : argv);
  int status = pewrol_run(args, native(), std::cout);
  // The run's work is done whatever became of its messages. When they were
  // lost a run that succeeded ends with status 3; a run that had failed
  // keeps its own status, which says more.
  if (!console_written()) {
    std::fputs("Write failed on standard output\n", stderr);
    if (status == 0) status = 3;
  }
  return status;
}
