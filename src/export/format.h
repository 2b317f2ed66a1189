// export/ - the households written in the formats other programs read: spreadsheets, contacts, data.
//
// format.h - the households, and the cards of a card file, written as CSV,
// vCard or JSON for the programs offices keep their members in.
//
// A format appends its text to a std::string, in pieces: begin() once, then
// one call per household (or card) in directory order, then end() once. Each
// call only appends, so the caller may write out and empty the string between
// any two calls. Every format is UTF-8: the household's text is mapped from
// its 8-bit character set (a DOS letter with no Windows-1252 form keeps its own
// character; a byte the set leaves undefined becomes U+FFFD). Names stay as
// printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "household/codepage.h"
#include "household/household.h"
#include "household/notes.h"
#include "platform/outcome.h"
#include "platform/room.h"

namespace pewrol {

// A message of the run about one directory line, for the formats that carry
// them (json).
struct diagnostic {
  std::string message;            // the program's text, UTF-8
  std::string line;               // the line it quotes: raw bytes, in the household's character set
  std::uint64_t line_number = 0;  // that line's number in the directory file, from 1
};

// Text a format writes, through a pointer into room that each write asks for
// first (platform/room.h).
using text_buffer = text_room;

// Households in one of the formats.
class export_format {
public:
  virtual ~export_format() = default;
  // What comes before the first household (a byte-order mark, a header row).
  virtual void begin(std::string& out) = 0;
  // Household f, the number-th of the directory (from 1).
  void write(std::string& out, const household& f, std::size_t number) {
    write(own, f, number);
    own.move_to(out);
  }
  // The same appended to a text_buffer, as a run writes it: with no copy.
  virtual void write(text_buffer& out, const household& f, std::size_t number) = 0;
  // What comes after the last household; json writes the diagnostics here.
  virtual void end(std::string& out, const std::vector<diagnostic>& diagnostics) = 0;
  // After end(): what the format has to say of the households it was given
  // (labels cut, households with no label), noted on `notes`; a failure
  // (outcome::content()) when what it wrote is no file of its kind, which
  // then does not take the output's place.
  virtual outcome ended(note_sink& notes) {
    (void)notes;
    return {};
  }

private:
  text_buffer own;  // a household's text on its way to a string
};

// The cards of a card file in one of the formats. A card's index line and the
// rows of its text are Windows-1252 bytes.
class card_export {
public:
  virtual ~card_export() = default;
  virtual void begin(std::string& out) = 0;
  // The number-th card of the file (from 1), the rows of its text in order
  // (none for a card without text).
  virtual void card(std::string& out, std::string_view index_line, std::span<const std::string_view> rows,
                    std::size_t number) = 0;
  virtual void end(std::string& out) = 0;
};

}  // namespace pewrol
