// cli/ - the front: the command line, the messages and the console, and the entries of the program and the page.
//
// driver.h - one whole run of the program, over any platform.
#pragma once

#include <iosfwd>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "platform/outcome.h"
#include "run/convert.h"

namespace pewrol {

class platform;

// The exit status a run ends with, for each kind of outcome: 0 done, 1 the
// arguments were refused, 2 the directory's content ended the run, 3 a file
// or system failure. The one place the statuses are decided.
int exit_status(const outcome& o);

// The banner line, the first thing every run prints: "PEWROL", the version,
// and what the program is.
void print_banner(std::ostream& con);

// The conversion the options ask for; `opt` holds at least two operands. The
// PDF files' creation date is SOURCE_DATE_EPOCH's, where it is set.
conversion conversion_of(const options& opt);

// The date SOURCE_DATE_EPOCH's `value` gives (null: the variable is not
// set): its decimal digits as seconds since 1970; none for anything else.
std::optional<std::int64_t> source_date(const char* value);

// Runs pewrol on `args`, the arguments that follow the program's name: the
// banner, the options, then the conversion of the directory file (standard
// input for "-") into the card file (standard output for "-"). What the run
// prints goes to `con`, standard output, but when the card file or an export
// is written there: then the banner and every message go to `err`. A card
// file is refused for standard output when `con`'s console kind is a
// terminal. Returns the exit status. `how` is the conversion's use of memory
// (tests and fuzzing change it).
int pewrol_run(const std::vector<std::string>& args, platform& sys, std::ostream& con, std::ostream& err,
               const conversion_settings& how = {});
// The same with one console for all.
inline int pewrol_run(const std::vector<std::string>& args, platform& sys, std::ostream& con) {
  return pewrol_run(args, sys, con, con);
}

}  // namespace pewrol
