// household/ - a household as the directory printed it, its text in the outputs' forms, and what a run notes.
//
// notes.h - what the reader, the writers, the lister and the run notice as
// they go, as values: each note names what it is about and carries its
// arguments, and goes at once, in directory order, to the note_sink the
// front hands them. The front alone turns a note into the words of a
// message. Nothing here allocates: a note's arguments point at what the
// caller holds, for as long as the sink's add() runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "household/codepage.h"
#include "platform/status.h"

namespace pewrol {

enum class note {
  // Files and the system; each carries the system's reason.
  file_open_failed,     // the directory file (or the card file to list) could not be opened: its name
  read_failed,          // a read of it failed: its name
  couldnt_create,       // the output could not be prepared: its name as messages give it
  couldnt_create_temp,  // no spool file for the data held
  write_failed,         // a write, or putting the output in place, failed: its name as messages give it
  // The directory's content.
  malformed_page,            // a page without the column heading; its first line
  malformed_line,            // one line of that page's listing: the line (no line end: the listing is one line)
  malformed_after_rule,      // its households are read after its heading block's rule
  malformed_from_household,  // its households are read from its first household line
  malformed_no_households,   // none of its lines is a household
  separators_apart,          // a household's two separators on different lines: its first line
  continued_no_start,        // a continuation with no household held: its line
  household_without_separator,    // a household without a separator: its first line, the page's lines,
                                   // the line its children stopped at, and the page's last line
  continuation_without_separator,  // a continued household's children never end
  household_too_large,  // more than 65,535 address lines or children: the surname
  // A household written for another program that is not all understood (the
  // export names each such household once, by its first such line): its
  // surname, the line's number and the line.
  unread_crosses,  // a line whose text runs across a column
  unread_note,     // a line after the city line that is no phone and no e-mail, kept as a note
  unread_no_city,  // no city line: its first address line
  no_household,         // the directory holds no household: its name, and the output's, which exists
  no_household_nothing_written,  // the same where there is no output of that name: the directory's name
  not_a_printout,       // no page carried the column heading: the directory's name
  card_file_is_directory,  // the card file named is the directory file
  // The card file.
  detail_too_long,      // a row too narrow for the address and the widest child: the surname and the child
  directory_too_large,  // more than one card file holds, without --max-cards
  part_written,         // a part of a shared-out card file: its name, its cards, its first and last surname
  parts_same_file,      // two parts lead to one file: both names
  part_overwrites,      // a part would be the directory file: the part's name, the directory's
  strays_left,          // parts of an earlier run left as they were: their names
  card_too_large,       // one card holds more than a card can: the surname
  part_too_large,       // a card file (or part) past 2 GB: its name
  already_holding,      // after a failed commit, the parts in place already: their names
  more_than_cardfile_opens,  // more than 599 cards in one file: how many
  // The workbook and the printed outputs.
  workbook_too_large,  // the households are more than one workbook holds
  cells_cut,           // cells of the workbook cut to the most a cell holds: how many
  pdf_too_large,       // a PDF file past what its cross-reference table addresses
  label_cut,           // a label whose text did not fit: its household's surname
  no_postal_address,   // households without a postal address, so without a label: their surnames
  unmapped_one,              // one character written as '?'
  unmapped_many,             // this many characters written as '?'
  looks_like_utf8,           // the directory reads as UTF-8: its name
  done,                      // the run succeeded
  // The card lister.
  not_a_card_file,       // a card file's name, and what is wrong with it
  unreadable_card_file,  // a card file's name, and what pewrol cannot read in it
};
inline constexpr std::size_t note_count = static_cast<std::size_t>(note::unreadable_card_file) + 1;

// One argument of a note, in the place of one mark of its message.
struct note_arg {
  enum class kind : unsigned char {
    text,    // the program's own words, or a file's name
    quoted,  // text of the directory (or of a card file) as it stands: any bytes
    number,
    names,   // file names, given as a list
  };
  kind is = kind::text;
  std::string_view text;
  std::uint64_t number = 0;
  std::span<const std::string> names;

  note_arg() = default;
  note_arg(std::string_view t) : text(t) {}
  note_arg(const std::string& t) : text(t) {}
  note_arg(const char* t) : text(t) {}
  template <class N, class = std::enable_if_t<std::is_integral_v<N>>>
  note_arg(N n) : is(kind::number), number(static_cast<std::uint64_t>(n)) {}

  static note_arg quote(std::string_view directory_text) {
    note_arg a(directory_text);
    a.is = kind::quoted;
    return a;
  }
  static note_arg list(std::span<const std::string> file_names) {
    note_arg a;
    a.is = kind::names;
    a.names = file_names;
    return a;
  }
};

// A line of the directory file that a note is about, as the file holds it.
struct directory_line {
  std::string_view text;          // empty when the line is no longer held
  std::uint64_t number = 0;       // its number in the file, from 1; 0 when it is not known
};

// A note as it is made.
struct run_note {
  static constexpr std::size_t most_args = 4;

  note what;
  std::array<note_arg, most_args> args{};  // in the order of the message's marks
  std::size_t arg_count = 0;
  status why;                           // a failed call's reason, said after the message; success for none
  std::optional<directory_line> about;  // set for the notes an export keeps beside the households

  run_note(note w, std::initializer_list<note_arg> a = {}, const status& reason = {}) : what(w), why(reason) {
    for (const note_arg& x : a)
      if (arg_count < most_args) args[arg_count++] = x;
  }
  std::span<const note_arg> arguments() const { return {args.data(), arg_count}; }
};

// Where the notes of a run go, as they are made.
class note_sink {
public:
  virtual ~note_sink() = default;
  virtual void add(const run_note& n) = 0;
  // The words a note is known by, as an export that keeps the notes carries
  // them: its message's first line, each mark in it named.
  virtual std::string title(note what) const = 0;
  // The character set of the directory's text that notes quote from here on
  // (Windows-1252 until it is said).
  virtual void quoting(charset cs) = 0;
};

}  // namespace pewrol
