// read/ - the reader: the directory file's bytes to lines, lines to pages, and a page's columns to households.
//
// reader.h - the directory reader: the households of a directory file, one
// after another, whole, in directory order. The line reader (lines.h), the
// page framer (pages.h) and the household parser (households.h) in turn,
// each open here for tests.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "household/household.h"
#include "household/notes.h"
#include "platform/outcome.h"
#include "platform/platform.h"
#include "read/households.h"
#include "read/lines.h"
#include "read/pages.h"

namespace pewrol {

class household_reader {
public:
  static constexpr std::size_t default_window = page_framer::default_window;

  // Reads the directory file `name` from `in`; what it notices goes to `notes`.
  household_reader(std::unique_ptr<input> in, const std::string& name, note_sink& notes,
                   std::size_t window = default_window);
  // The same from a stream (tests).
  household_reader(std::istream& in, const std::string& name, note_sink& notes, std::size_t window = default_window);
  household_reader(const household_reader&) = delete;
  household_reader& operator=(const household_reader&) = delete;

  // From now on each household is read as printed too (household.h), its
  // text in UTF-8 from `cs`, a '?' of a Unicode file from `replaced` (null
  // for an 8-bit file).
  void read_as_printed(const character_set& cs, replaced_chars* replaced) { parser.read_as_printed(cs, replaced); }

  // The next household of the directory, whole, valid until the next call:
  // null at the end of the file, or when the reading must end (see result()).
  // A household that runs to the foot of a page is handed out only once the
  // next page has shown whether it goes on there.
  const household* next();

  // Done, or what ended the reading: the content (noted), or a read that failed.
  const outcome& result() const { return lines.result(); }
  // What the file held, for a run that ends without any household.
  bool saw_heading() const { return pages.saw_heading(); }  // a page carried the column heading
  bool saw_lines() const { return pages.saw_lines(); }      // a page held any line at all
  // The lines above the column heading of the first page that carried it
  // (the church's name first); none until such a page is read.
  const std::vector<std::string>& heading() const { return pages.first_heading(); }

  // The parts, for tests.
  line_reader& line_part() { return lines; }
  page_framer& page_part() { return pages; }
  household_parser& household_part() { return parser; }

private:
  line_reader lines;
  page_framer pages;
  household_parser parser;
  // The household being cut out, held across a page break, and the one handed
  // out last; and where next() stands.
  household held[2];
  household* cutting = &held[0];
  household* handed = &held[1];
  enum class stage { load, extract, done } where = stage::load;
};

}  // namespace pewrol
