// page.h - the directory reader: the directory file page by page, and the
// households cut out of each page's columns.
//
// A page runs from its heading to its "Church use only" footer. The reader
// keeps the page's lines cleaned for the fixed-column tests: trailing blanks
// gone, near-empty lines left out, the left margin removed, the footer and a
// closing totals block dropped. A page is read line by line as the households
// need it, and the lines the households are done with are let go, so a page of
// any length (a file with no footer at all) takes no more memory than its
// largest household.
//
// A page's columns, counted from its left margin (line 4 of the heading block
// begins "SURNAME/ADDRESS/PHONE"; households begin at line 6):
//
//   0         1         2         3         4         5
//   0123456789012345678901234567890123456789012345678901
//   GREEN                          Mark                     surname at 0, head at 31
//     12 Hill Street               Ruth                     address at 2, spouse at 31
//     Northtown                      Amy                    children at 33
//     ------------------------------------------------      separator: '-' at 2 and 33
//
// The spouse stands on the household's second line; children begin on its
// third line when there is one, else on its second. A household cut off by a
// page break goes on at the top of the next page with a line holding "(Cont".
// A page whose heading is damaged or gone is read from where its own first
// eight lines say: after the rule of '=' under its heading, else from its
// first line with a surname and a head (or "(Cont"), else not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "household/household.h"
#include "household/notes.h"
#include "platform/outcome.h"
#include "platform/platform.h"

namespace pewrol {

class page {
public:
  // The most address lines, and the most children, one household may have:
  // a block longer than that is no household of a printout.
  static constexpr std::size_t most_rows = 65535;
  // Lines a page is first read in, and read on in when a household needs more.
  static constexpr std::size_t default_window = 4096;

  // Reads the directory file `fn` from `in`; what it notices goes to `notes`.
  page(std::unique_ptr<input> in, const std::string& fn, note_sink& notes, std::size_t window = default_window);
  page(std::istream& in, const std::string& fn, note_sink& notes, std::size_t window = default_window);
  page(const page&) = delete;
  page& operator=(const page&) = delete;

  // The next household of the directory, whole, valid until the next call:
  // null at the end of the file, or when the run must end (see result()). A
  // household that runs to the foot of a page is handed out only once the next
  // page has shown whether it goes on there.
  const family* next();

  // Done, or what ended the reading: the content (noted), or a read that failed.
  const outcome& result() const { return ended; }

  // What the file held, for a run that ends without any household.
  bool saw_heading() const { return heading_seen; }  // a page carried the column heading
  bool saw_lines() const { return lines_seen; }      // a page held any line at all

  // The steps next() takes, open for tests. load() reads the next page: true
  // when a page is held (it may be empty or malformed), false when nothing
  // more is to be read or the run must end.
  bool load();
  bool contd();                     // the line at the cursor continues a household
  void finish_fam(family& wfam);    // adds that continuation's children, moves past it
  void put_fam(family& wfam);       // cuts the household at the cursor into wfam
  bool more_families() { return has(lines_used); }  // the cursor points at a line of the page

  // The page held: its number of lines (the rest of the page is read to know
  // it), the cursor, and line i, valid until the page moves on past it.
  std::ptrdiff_t count();
  std::ptrdiff_t cursor() const { return lines_used; }
  std::string_view line(std::ptrdiff_t i) const {
    const span& l = lines[static_cast<std::size_t>(i - first)];
    return {buf.data() + l.at, l.len};
  }

private:
  struct span {
    std::size_t at;        // where the line's text begins in buf
    std::size_t len;
    std::uint64_t number;  // the line's number in the directory file, from 1
  };

  // The lines of the page as a household is cut out: copies of what the
  // reader holds, which the fields' stores into the household cannot be taken
  // to change, so that each column test is a few loads. Reading on moves the
  // lines: the view is taken again then.
  struct view {
    const span* lines;     // line `first` of the page
    const char* bytes;     // buf
    std::ptrdiff_t first;
    std::ptrdiff_t known;  // lines known to be the page's
    char at(std::ptrdiff_t i, std::ptrdiff_t col) const {  // i below known
      const span& l = lines[i - first];
      return col < static_cast<std::ptrdiff_t>(l.len) ? bytes[l.at + static_cast<std::size_t>(col)] : ' ';
    }
    std::string_view fld(std::ptrdiff_t i, std::ptrdiff_t col) const {  // line i from col on, i below known
      const span& l = lines[i - first];
      return col < static_cast<std::ptrdiff_t>(l.len)
                 ? std::string_view(bytes + l.at + col, l.len - static_cast<std::size_t>(col))
                 : std::string_view();
    }
  };
  view current() const { return {lines.data(), buf.data(), first, known}; }
  // The view once lines up to i are read, as far as the page has them.
  view reach(std::ptrdiff_t i) {
    has(i);
    return current();
  }

  // True when line i is a line of the page; reads on as far as that needs.
  bool has(std::ptrdiff_t i) { return i < known || more(i); }
  bool more(std::ptrdiff_t i);
  // Reads lines of the page until it holds `until` (or a few more, those of
  // the bytes at hand) or its end is reached.
  void read_lines(std::ptrdiff_t until);
  void page_end();  // the page is read whole: the totals block goes
  // Sets the cursor of a page without the heading where its households begin,
  // if anywhere; the note that says which.
  note households_start();
  void let_go();    // the lines before keep_from, and their bytes
  // Notes n, about line `quoted` of the page: an export keeps it, with the line
  // as the file holds it while the page holds it still.
  void note_about(run_note n, std::ptrdiff_t quoted);
  void ends(outcome o) { ended = o; }  // the reading ends

  bool read_line(std::size_t& off, std::size_t& len, bool& took_lf);  // one read; false at the end of the file
  bool fill();                       // more of the file into buf; false at its end or on an error
  std::size_t find_special(std::size_t from) const;  // first NUL or Ctrl-Z in buf from there, or end
  // Looks for the footer from buf[t] on, far enough to tell whether one starts
  // at most at `last`: see foot_lo.
  void find_footer(std::size_t t, std::size_t last);

  // The reports of put_fam(), kept out of its way: the separators of the
  // household begun at line `start` stand apart; it has none, and its
  // children stopped at `stop`; it has too many lines (true).
  void separators_apart(std::ptrdiff_t start);
  void no_separator(std::ptrdiff_t start, std::ptrdiff_t stop);
  bool too_many(const family& h, std::ptrdiff_t start);

  std::unique_ptr<input> fp;        // the directory file
  note_sink& notes;
  std::string name;                 // the directory file's name, for messages
  std::size_t window;
  outcome ended;                    // a failure ends the reading: nothing more is read

  // The page held. Line i (from 0 at the page's first line) is lines[i - first]
  // for i from first on; the lines before first are let go.
  std::vector<span> lines;
  std::ptrdiff_t first = 0;
  std::ptrdiff_t line_cnt = 0;      // lines read of the page; once it is read whole, its number of lines
  std::ptrdiff_t known = 0;         // lines known to be lines of the page (the last two may be totals)
  bool page_done = true;            // the page is read to its footer or the end of the file
  std::ptrdiff_t lines_used = 0;    // cursor: first line not yet consumed
  std::ptrdiff_t keep_from = 0;     // first line still needed
  std::size_t indent = 0;           // fewest leading spaces seen on this page so far
  bool eof = false;                 // a read has reached the end of the file
  bool heading_seen = false, lines_seen = false;

  // The household being cut out, held across a page break, and
  // the one handed out last; and where next() stands.
  family held[2];
  family* cutting = &held[0];  // the household being cut out, held across a page break
  family* handed = &held[1];   // the one handed out last
  enum class stage { load, extract, done } where = stage::load;

  // The bytes read: from the first line kept (or the next read) on, then what
  // is read ahead.
  std::vector<char> buf;
  std::size_t pos = 0;              // next byte to read
  std::size_t end = 0;              // end of the bytes read
  std::size_t special = 0;          // no NUL or Ctrl-Z from pos up to here; end when none was read
  bool filled = false;              // the last read filled all the room it was given
  std::uint64_t line_no = 1;        // the file's line the next read begins in
  // What the footer search found: no footer starts in buf[foot_lo, foot_hi),
  // and one starts at foot_hi when foot_match.
  std::size_t foot_lo = 0, foot_hi = 0;
  bool foot_match = false;
};

}  // namespace pewrol
