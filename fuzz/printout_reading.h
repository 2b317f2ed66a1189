// printout_reading.h - the fuzz check's own reading of a directory text: its
// pages and the household blocks on them, written apart from the program's
// reader (whole pages in memory, one plain pass), to hold the runs to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

struct printout_reading {
  // Each household's index line as its card must show it, in directory order.
  std::vector<std::string> index_lines;
  // A household or a continued household without its separator line: the
  // run cannot succeed, and index_lines stops before it.
  bool ends_run = false;
  bool lines = false;    // a page holds a line
  bool heading = false;  // a page carries the heading
};

// The households of `text`, read as bytes: lines as the reader takes them
// (at most 108 characters a read, up to a NUL, trailing blanks gone, the
// file ending at a Ctrl-Z), pages framed by their footers, margins and
// totals; on each page the households from line 6 when its line 4 begins
// with the heading, else from where its own first eight lines say (after a
// line whose first character that is not blank is '=', else at a line with
// a surname and a head or "(Cont", else nowhere); a continued household at
// the top of a page is no household of its own.
printout_reading read_printout(std::string_view text);

}  // namespace fuzzing
