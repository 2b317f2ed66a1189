// run/ - one run of the program: the reader's households to the writer the command line asks for.
//
// convert.h - one conversion: every household of the directory file, in
// directory order, to the output asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "card/data.h"
#include "card/format.h"
#include "export/kinds.h"
#include "household/codepage.h"
#include "household/notes.h"
#include "platform/outcome.h"
#include "read/reader.h"
#include "run/file_exports.h"

namespace pewrol {

class platform;

// What a conversion is asked to do.
struct conversion {
  std::string directory;  // the directory file; "-": standard input
  std::string output;     // the card file or the export; "-": standard output
  directory_text text = directory_text::bytes;
  std::size_t max_cards = 0;          // the most cards a card file takes; 0 for no limit
  std::optional<export_kind> format;  // an export; none for the card file
  bool names_in_title_case = false;   // an export's names printed in capitals in title case; never the card file's
  print_choices printing;             // the labels' sheet, the directory's paper, the PDF files' date
};

// How a conversion uses memory, and the most bytes a card file may hold; the
// program keeps the defaults (the format's limit), tests and fuzzing change them.
struct conversion_settings {
  std::size_t card_memory = card_data::default_cap;  // bytes of card data held in memory before a spool file
  std::size_t page_window = household_reader::default_window;   // lines of a page read at a time
  std::uint64_t card_file_limit = max_file;         // bytes of one card file, or of each part
};

// Converts the directory file into the card file or export on `sys`, noting
// on `notes` what it notices, "Done!" last when it has succeeded. A refused
// pair of files (the card file is the directory file, or two parts lead to
// one file) is outcome::usage(); a directory whose content ends the run,
// outcome::content(); a file or system failure, outcome::system().
outcome convert(const conversion& job, platform& sys, note_sink& notes, const conversion_settings& how = {});

}  // namespace pewrol
