// page.h - the directory reader: one printed page of the directory file at a time.
//
// A page runs from its heading to its "Church use only" footer. load() keeps the
// page's lines cleaned for the fixed-column tests of the household extraction:
// trailing blanks gone, near-empty lines left out, the left margin removed, the
// footer and a closing totals block dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "blank.h"
#include "platform.h"

class family;

class page {
public:
  // Reads the directory file `fn` from `in`. A null `in` (the file could not be
  // opened) prints " File open on FN failed." and failed() is 3.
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
  const std::string& line(std::ptrdiff_t i) const { return lines[static_cast<std::size_t>(i)]; }

private:
  bool read_line();                  // one read into raw; false at the end of the file
  bool fill();                       // the next block of the file; false at its end or on an error
  char at(std::ptrdiff_t i, std::ptrdiff_t col) const;  // a blank beyond the line or the page
  std::string_view fld(std::ptrdiff_t i, std::ptrdiff_t col) const;  // line i from col on

  std::vector<std::string> lines;   // the stored lines, in file order; those from line_cnt on are spare
  std::unique_ptr<input> fp;        // the directory file; null when it could not be opened
  std::ostream& con;                // console messages
  std::string name;                 // the directory file's name, for messages
  std::ptrdiff_t line_cnt = 0;      // number of stored lines
  std::ptrdiff_t lines_used = 0;    // cursor: first stored line not yet consumed
  bool eof = false;                 // a read has reached the end of the file
  int rc = 0;

  std::string raw;                  // the line being read
  std::vector<char> buf;            // read buffer over fp
  std::size_t pos = 0, end = 0;
};
