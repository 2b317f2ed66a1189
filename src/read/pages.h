// read/ - the reader: the directory file's bytes to lines, lines to pages, and a page's columns to households.
//
// pages.h - the page framer: the directory's lines one printed page at a
// time, cleaned for the fixed-column tests.
//
// A page runs from its heading to its "Church use only" footer. The framer
// keeps the page's lines with trailing blanks gone, near-empty lines left
// out, the left margin removed, and the footer and a closing totals block
// dropped. A page is read line by line as the households need it, and the
// lines they are done with are let go, so a page of any length (a file with
// no footer at all) takes no more memory than its largest household.
//
// A page whose heading is damaged or gone is malformed: it is noted with a
// listing of its first lines, and read from where its own first eight lines
// say: after the rule of '=' under its heading, else from its first line
// with a surname and a head (or "(Cont"), else not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "household/notes.h"
#include "platform/outcome.h"
#include "read/lines.h"

namespace pewrol {

class page_framer {
public:
  // Lines a page is first read in, and read on in when a household needs more.
  static constexpr std::size_t default_window = 4096;
  // The page's footer: it ends a page wherever it stands in a line.
  static constexpr std::string_view footer = "Church use only";

  // The pages of `lines`; malformed pages are noted on `notes`.
  page_framer(line_reader& lines, note_sink& notes, std::size_t window = default_window);
  page_framer(const page_framer&) = delete;
  page_framer& operator=(const page_framer&) = delete;

  // Reads the next page, after the rest of the one before: true when a page
  // is held (it may be empty or malformed), false when nothing more is to be
  // read or a read failed.
  bool next_page();
  // Where the page's households begin: the line under its heading, or for a
  // malformed page where its own lines say; past every line for none.
  std::ptrdiff_t households_from() const { return start; }

  // True when line i is a line of the page; reads on as far as that needs.
  bool has(std::ptrdiff_t i) { return i < known || more(i); }
  // The page's number of lines: the rest of the page is read to know it.
  std::ptrdiff_t count();
  // Lines read of the page so far; once it is read whole, its number of lines.
  std::ptrdiff_t lines_read() const { return line_cnt; }
  // Line i, valid until the page moves on past it.
  std::string_view line(std::ptrdiff_t i) const {
    const span& l = lines[static_cast<std::size_t>(i - first)];
    return reader.text(l.at, l.len);
  }
  // Line i's number in the directory file (from 1), and where its text
  // begins in the file's text as read; valid while line(i) is.
  std::uint64_t number(std::ptrdiff_t i) const { return lines[static_cast<std::size_t>(i - first)].number; }
  std::uint64_t place(std::ptrdiff_t i) const { return reader.place_of(lines[static_cast<std::size_t>(i - first)].at); }
  // The lines before i are needed no more: they may be let go.
  void release_before(std::ptrdiff_t i) { keep_from = i; }

  // Notes n, about line i of the page: an export keeps it, with the line as
  // the file holds it while the page holds it still.
  void note_about(run_note n, std::ptrdiff_t i);

  // What the file held, for a run that ends without any household.
  bool saw_heading() const { return heading_seen; }  // a page carried the column heading
  bool saw_lines() const { return lines_seen; }      // a page held any line at all
  // The lines above the column heading of the first page that carried it, as
  // the page holds them (its left margin removed); none before such a page.
  const std::vector<std::string>& first_heading() const { return heading_lines; }
  // Done, or what ended the reading: a read that failed, or what the lines hold.
  const outcome& result() const { return reader.result(); }
  void stop_reading(const outcome& o) { reader.stop_reading(o); }  // for what the lines hold (noted)

private:
  struct span {
    std::size_t at;        // where the line's text begins in the line reader's bytes
    std::size_t len;
    std::uint64_t number;  // the line's number in the directory file, from 1
  };

public:
  // The lines of the page as a household is cut out: copies of what the
  // framer holds, which the fields' stores into the household cannot be taken
  // to change, so that each column test is a few loads. Reading on moves the
  // lines: the view is taken again then.
  struct view {
    const span* lines;     // line `first` of the page
    const char* bytes;     // the line reader's bytes
    std::ptrdiff_t first;
    std::ptrdiff_t known;  // lines known to be the page's
    char at(std::ptrdiff_t i, std::ptrdiff_t col) const {  // i below known
      const span& l = lines[i - first];
      return col < static_cast<std::ptrdiff_t>(l.len) ? bytes[l.at + static_cast<std::size_t>(col)] : ' ';
    }
    std::string_view text(std::ptrdiff_t i) const {  // line i, i below known
      const span& l = lines[i - first];
      return {bytes + l.at, l.len};
    }
    std::string_view field(std::ptrdiff_t i, std::ptrdiff_t col) const {  // line i from col on, i below known
      const span& l = lines[i - first];
      return col < static_cast<std::ptrdiff_t>(l.len)
                 ? std::string_view(bytes + l.at + col, l.len - static_cast<std::size_t>(col))
                 : std::string_view();
    }
  };
  view current() const { return {lines.data(), reader.bytes(), first, known}; }
  // The view once lines up to i are read, as far as the page has them.
  view reach(std::ptrdiff_t i) {
    has(i);
    return current();
  }

private:
  bool more(std::ptrdiff_t i);
  // Reads lines of the page until it holds `until` (or a few more, those of
  // the bytes at hand) or its end is reached.
  void read_lines(std::ptrdiff_t until);
  void page_end();  // the page is read whole: the totals block goes
  // Where the households of a page without the heading begin, if anywhere,
  // into `start`; the note that says which.
  note households_start();
  void let_go();  // the lines before keep_from, and their bytes
  // Room for more lines: `lines` made larger, to n lines at least; its data.
  [[gnu::noinline]] static span* more_room(std::vector<span>& lines, std::size_t n);

  line_reader& reader;
  note_sink& notes;
  std::size_t window;

  // The page held. Line i (from 0 at the page's first line) is lines[i - first]
  // for i from first on, the first `held` of them; the lines before first are
  // let go. The room past them is kept from page to page.
  std::vector<span> lines;
  std::size_t held = 0;
  std::ptrdiff_t first = 0;
  std::ptrdiff_t line_cnt = 0;   // lines read of the page; once it is read whole, its number of lines
  std::ptrdiff_t known = 0;      // lines known to be lines of the page (the last two may be totals)
  bool page_done = true;         // the page is read to its footer or the end of the file
  std::ptrdiff_t start = 0;      // where its households begin
  std::ptrdiff_t keep_from = 0;  // first line still needed
  std::size_t indent = 0;        // fewest leading spaces seen on this page so far
  bool heading_seen = false, lines_seen = false;
  std::vector<std::string> heading_lines;
};

}  // namespace pewrol
