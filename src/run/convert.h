// convert.h - one conversion: every household of the directory file, in
// directory order, to the output the options ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "card/data.h"
#include "card/format.h"
#include "cli/options.h"
#include "read/page.h"

namespace pewrol {

class platform;

// How a conversion uses memory, and the most bytes a card file may hold; the
// program keeps the defaults (the format's limit), tests and fuzzing change them.
struct conversion_settings {
  std::size_t card_memory = carddata::default_cap;  // bytes of card data held in memory before a spool file
  std::size_t page_window = page::default_window;   // lines of a page read at a time
  std::uint64_t card_file_limit = max_file;         // bytes of one card file, or of each part
};

// Converts the directory file opt.operands[0] ("-": standard input) into the
// card file opt.operands[1] on `sys`, printing on `con`, and prints "Done!"
// when it has succeeded. `opt` holds at least two operands. Returns the exit
// status: 0 done, 1 the files named were refused, 2 the directory's content
// ended the run, 3 a file or system failure.
int convert(const options& opt, platform& sys, std::ostream& con, const conversion_settings& how = {});

}  // namespace pewrol
