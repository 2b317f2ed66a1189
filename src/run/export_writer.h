// export_writer.h - the households written for another program (CSV, vCard,
// JSON): the same run as a card file's, and the same safe replacement of the
// output file, or standard output for "-".
//
// A regular output file is a new file that takes the old one's place only
// when the run has succeeded: the export is written into it as it goes. For a
// device, a FIFO or standard output what is written waits, as a card file's
// cards do, until the run has succeeded: in memory up to a cap, then in a
// spool file. So a run that fails leaves the output as it was, a device or
// FIFO gets nothing, and standard output gets the export whole or not at all.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "card/data.h"
#include "export/format.h"
#include "household/writer.h"
#include "read/page.h"
#include "platform/platform.h"

namespace pewrol {

class export_writer final : public household_writer {
public:
  // The export `kind` into `name` on `sys` ("-": standard output); messages
  // go to `con`. A json export takes the reader's messages from `notes` at the
  // end (null: none are kept). Data past `cap` bytes wait in a spool file.
  export_writer(platform& sys, const std::string& name, std::ostream& con, export_kind kind,
                const std::vector<reader_note>* notes, std::size_t cap = carddata::default_cap);

  int open() override;
  void text_in(const character_set& cs) override;
  int add(const family& h) override;
  int finish() override;

private:
  int keep();  // the text so far to the output or into the held data; 0 or the exit status

  platform& sys;
  std::ostream& con;
  std::string name;
  export_kind kind;
  const std::vector<reader_note>* notes;
  std::unique_ptr<output> out;
  bool direct = false;  // written to `out` as it goes, not held
  status unwritten;     // why a write to `out` failed: said at the end, as when held
  carddata held;        // the export so far, when not direct
  std::unique_ptr<export_format> format;
  text_buffer text;  // what the format wrote since the last keep()
  std::size_t households = 0;
  int rc = 0;
};

// Writes the cards of the card file `cardfile` (standard input for "-") as the
// export `kind` (csv, vcard or json) to standard output; messages go to
// `con`. The exit status: 0, 2 when the file is no card file pewrol reads, 3
// when it cannot be read or the export not written.
int export_cards(platform& sys, const std::string& cardfile, export_kind kind, std::ostream& con);

}  // namespace pewrol
