// run/ - one run of the program: the reader's households to the writer the command line asks for.
//
// export_writer.h - the households written for another program (CSV, vCard,
// JSON, the workbook) or for the printer (labels, the directory): the same
// run as a card file's, and the same safe replacement of the output file, or
// standard output for "-".
//
// Each household that is not all understood (household.h) is named in a note
// once all are written, after the reader's notes.
//
// A regular output file is a new file that takes the old one's place only
// when the run has succeeded: the export is written into it as it goes, by
// a second thread while the run makes what follows (background_writes.h). For a
// device, a FIFO or standard output what is written waits, as a card file's
// cards do, until the run has succeeded: in memory up to a cap, then in a
// spool file. So a run that fails leaves the output as it was, a device or
// FIFO gets nothing, and standard output gets the export whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "card/data.h"
#include "export/format.h"
#include "export/kinds.h"
#include "household/notes.h"
#include "household/writer.h"
#include "platform/platform.h"
#include "run/background_writes.h"
#include "run/file_exports.h"

namespace pewrol {

class export_writer final : public household_writer {
public:
  // The export `kind` into `name` on `sys` ("-": standard output); what the
  // writer notices goes to `notes`. A json export takes the reader's notes
  // from `diagnostics` at the end (null: none are kept). Data past `cap` bytes
  // wait in a spool file.
  export_writer(platform& sys, const std::string& name, note_sink& notes, export_kind kind,
                const std::vector<diagnostic>* diagnostics, std::size_t cap = card_data::default_cap);

  // The names in title case (household_parts.h): every household as
  // names_in_title_case() makes it, before any format sees it.
  void names_in_title_case(bool on) { titled = on; }
  // For the workbook and the printed outputs (file_exports.h): their layout,
  // the printout's heading lines, and the count of characters they print as
  // '?'. They must outlive the writer. Without it, those formats are written
  // as print_choices{} has them, without a title.
  void printing(const print_choices& how, const std::vector<std::string>& heading, unmapped_count& unmapped) {
    choices = &how;
    heading_lines = &heading;
    unmapped_chars = &unmapped;
  }

  outcome open() override;
  void text_in(const character_set& cs) override;
  outcome add(const household& h) override;
  outcome finish() override;

private:
  outcome keep();  // the text so far to the output or into the held data
  outcome ends(outcome o) { return ended = o; }
  outcome write_failed(const status& why);
  outcome data_failed();
  const household& title_cased_copy(const household& h);  // h with its names in title case, in title_cased
  void say_unread();  // the households not all understood, one note each

  // A household not all understood, for the note that names it at the end.
  struct unread_household {
    std::string surname;  // as the card gives it: the directory's 8-bit text
    std::string line;     // the first line not understood, as the directory holds it
    std::uint64_t number;
    why_unread why;
  };

  platform& sys;
  note_sink& notes;
  std::string name;
  export_kind kind;
  const std::vector<diagnostic>* diagnostics;
  std::unique_ptr<output> out;
  bool direct = false;  // written to `out` as it goes, not held
  std::unique_ptr<background_writes> writes;  // into `out`, when direct; ends before it
  status unwritten;     // why a write to `out` failed: said at the end, as when held
  card_data held;        // the export so far, when not direct
  std::unique_ptr<export_format> format;
  text_buffer text;  // what the format wrote since the last keep()
  std::size_t households = 0;
  std::vector<unread_household> unread;
  outcome ended;  // a failure, after which nothing more is done
  bool titled = false;
  household title_cased;  // the household with its names in title case, its storage kept
  print_choices own_choices;                   // what printing() has not changed
  std::vector<std::string> no_heading;
  unmapped_count own_count;
  const print_choices* choices = &own_choices;
  const std::vector<std::string>* heading_lines = &no_heading;
  unmapped_count* unmapped_chars = &own_count;
};

// A sink that passes each note on to `to` and keeps those about a directory
// line as the diagnostics a json export carries.
class keeping_notes final : public note_sink {
public:
  keeping_notes(note_sink& to, std::vector<diagnostic>& kept) : to(to), kept(kept) {}
  void add(const run_note& n) override;
  std::string title(note what) const override { return to.title(what); }
  void quoting(charset cs) override { to.quoting(cs); }

private:
  note_sink& to;
  std::vector<diagnostic>& kept;
};

// Writes the cards of the card file `cardfile` (standard input for "-") as the
// export `kind` (csv, vcard or json) to standard output; what goes wrong is
// noted: the file is no card file pewrol reads, it cannot be read, or the
// export not written.
outcome export_cards(platform& sys, const std::string& cardfile, export_kind kind, note_sink& notes);

}  // namespace pewrol
