// page.h - the directory reader: one printed page of the directory file at a time.
//
// A page runs from its heading to its "Church use only" footer. load() keeps the
// page's lines cleaned for the fixed-column tests of the household extraction:
// trailing blanks gone, near-empty lines left out, the left margin removed, the
// footer and a closing totals block dropped. The lines are not copied: each is a
// view into the reader's buffer, which holds the whole page until the next load().
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "blank.h"
#include "platform.h"

namespace pewrol {

class family;

class page {
public:
  // Reads the directory file `fn` from `in`.
  page(std::unique_ptr<input> in, const std::string& fn, std::ostream& con);
  page(std::istream& in, const std::string& fn, std::ostream& con);  // reads from a stream
  page(const page&) = delete;
  page& operator=(const page&) = delete;

  // Reads the next page. 1: a page is held (it may be empty or malformed);
  // 0: nothing more to read, or the run must end (see failed()).
  int16_t load();

  int16_t contd() const;            // 1 when the line at the cursor continues a household
  void finish_fam(family& wfam);    // adds that continuation's children, moves past it
  void put_fam(family& wfam);       // cuts the household at the cursor into wfam
  int16_t more_families() const;    // 1 while the cursor points at a line of the page

  int failed() const { return rc; }  // 0, or the exit status the run must end with

  // Read-only views of the page held.
  std::ptrdiff_t count() const { return line_cnt; }
  std::ptrdiff_t cursor() const { return lines_used; }
  // Line i of the page held, valid until the next load().
  std::string_view line(std::ptrdiff_t i) const {
    const span& l = lines[static_cast<std::size_t>(i)];
    return {buf.data() + base + l.off, l.len};
  }

private:
  struct span {
    std::size_t off;  // from base
    std::size_t len;
  };

  bool read_line(std::size_t& off, std::size_t& len);  // one read; false at the end of the file
  bool fill();                       // more of the file into buf; false at its end or on an error
  std::size_t find_special(std::size_t from) const;  // first NUL or Ctrl-Z in buf from there, or end
  // Looks for the footer from buf[t] on, far enough to tell whether one starts
  // at most at `last`: see foot_lo.
  void find_footer(std::size_t t, std::size_t last);
  char at(std::ptrdiff_t i, std::ptrdiff_t col) const;  // a blank beyond the line or the page
  std::string_view fld(std::ptrdiff_t i, std::ptrdiff_t col) const;  // line i from col on

  std::vector<span> lines;          // the stored lines, in file order
  std::unique_ptr<input> fp;        // the directory file; null when it could not be opened
  std::ostream& con;                // console messages
  std::string name;                 // the directory file's name, for messages
  std::ptrdiff_t line_cnt = 0;      // number of stored lines
  std::ptrdiff_t lines_used = 0;    // cursor: first stored line not yet consumed
  bool eof = false;                 // a read has reached the end of the file
  int rc = 0;

  // The bytes read: the page held from base on, then what is read ahead of it.
  std::vector<char> buf;
  std::size_t base = 0;             // first byte of the page held
  std::size_t pos = 0;              // next byte to read
  std::size_t end = 0;              // end of the bytes read
  std::size_t special = 0;          // no NUL or Ctrl-Z from pos up to here; end when none was read
  // What the footer search found: no footer starts in buf[foot_lo, foot_hi),
  // and one starts at foot_hi when foot_match.
  std::size_t foot_lo = 0, foot_hi = 0;
  bool foot_match = false;
};

}  // namespace pewrol
