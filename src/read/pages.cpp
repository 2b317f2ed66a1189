// read/ - the reader: the directory file's bytes to lines, lines to pages, and a page's columns to households.
//
// pages.cpp - the directory's lines framed into pages.
#include "read/pages.h"

#include <algorithm>
#include <limits>

#include "household/blank.h"
#include "read/columns.h"

namespace pewrol {

namespace {
constexpr std::size_t min_line = 3;          // shorter lines belong to no page
constexpr std::size_t malformed_list = 12;   // lines listed of a malformed page
constexpr std::ptrdiff_t block_lines = 8;    // lines of a malformed page searched for where its households begin
constexpr std::size_t margin_at_most = 110;  // the left margin a page starts with, before any line narrows it
// The column heading: its first 20 characters are compared, its last E is not.
constexpr std::string_view heading = std::string_view("SURNAME/ADDRESS/PHONE").substr(0, 20);
constexpr std::string_view totals = "Total H";  // at column 29 of a closing totals line
constexpr std::size_t totals_col = 29;
}  // namespace

page_framer::page_framer(line_reader& r, note_sink& n, std::size_t w)
    : reader(r), notes(n), window(std::max<std::size_t>(w, 16)) {}

void page_framer::let_go() {
  // The last three lines read stay: a totals line and the one before it go
  // only when the page has ended, and a message may quote the page's last
  // line, the one before those two.
  const std::ptrdiff_t upto = std::min(keep_from, line_cnt - 3);
  if (upto - first < static_cast<std::ptrdiff_t>(window / 2)) return;  // in batches, not line by line
  const auto gone = static_cast<std::size_t>(upto - first);
  std::copy(lines.begin() + static_cast<std::ptrdiff_t>(gone), lines.begin() + static_cast<std::ptrdiff_t>(held),
            lines.begin());
  held -= gone;
  first = upto;
}

page_framer::span* page_framer::more_room(std::vector<span>& lines, std::size_t n) {
  lines.resize(std::max({2 * lines.size(), n, std::size_t{256}}));
  return lines.data();
}

void page_framer::read_lines(std::ptrdiff_t until) {
  if (page_done || !reader.result().ok()) return;
  let_go();
  // What the line reader hands on is cleaned here, with the margin, and
  // where the lines go, in local copies while the lines go by.
  struct batch {
    std::vector<span>& lines;
    span *from, *to, *room_end;  // lines.data(), the next line's place in it, and the end of its room
    const std::ptrdiff_t first, until;
    std::size_t margin;  // fewest leading spaces seen on this page so far
    bool footer_met = false;

    bool take(const line_reader::line& l) {
      const std::size_t len = l.trimmed;
      if (len < min_line) return true;
      if (l.watched) {
        footer_met = true;
        return false;
      }
      // The line's last character is not blank, so this stops inside the line.
      // Once a line without a margin has been read, the page has none.
      if (margin > 0) {
        const char* t = l.text;
        std::size_t lead = 0;
        while (lead < margin && t[lead] == ' ') ++lead;
        margin = lead;
      }
      *to++ = {l.at + margin, len - margin, l.number};  // expect() made the room
      return true;
    }
    // A line kept holds min_line characters and more, and its LF or the
    // rest of a read of 108.
    void expect(std::size_t bytes) {
      if (static_cast<std::size_t>(room_end - to) <= bytes / (min_line + 1)) [[unlikely]] {
        const std::size_t k = held();
        from = more_room(lines, k + bytes / (min_line + 1) + 1);
        to = from + k;
        room_end = from + lines.size();
      }
    }
    std::size_t held() const { return static_cast<std::size_t>(to - from); }
    bool wanted() const { return first + static_cast<std::ptrdiff_t>(held()) < until; }
    std::size_t kept_from(std::size_t next) const { return to == from ? next : from->at; }
    void moved(std::size_t by) {
      for (span* l = from; l != to; ++l) l->at -= by;
    }
  } b{lines, lines.data(), lines.data() + held, lines.data() + lines.size(), first, until, indent};
  const line_reader::stop why = reader.scan<footer>(b);
  held = b.held();
  line_cnt = first + static_cast<std::ptrdiff_t>(held);
  indent = b.margin;
  if (why == line_reader::stop::failed) return;
  if (b.footer_met || why == line_reader::stop::file_end)
    page_end();
  else
    known = line_cnt - 2;  // the last two may yet be a totals block
}

void page_framer::page_end() {
  page_done = true;
  // A closing totals line and the line before it are no part of the page.
  std::ptrdiff_t n = line_cnt;
  if (n > 0) {
    const std::string_view last = line(n - 1);
    if (last.size() >= totals_col + totals.size() && last.substr(totals_col, totals.size()) == totals) {
      --n;
      if (n > 0) --n;
    }
  }
  held = static_cast<std::size_t>(std::max<std::ptrdiff_t>(n - first, 0));
  line_cnt = known = n;
  if (n > 0) lines_seen = true;
}

bool page_framer::more(std::ptrdiff_t i) {
  while (!page_done && reader.result().ok() && i >= known) read_lines(line_cnt + static_cast<std::ptrdiff_t>(window));
  return i < known;
}

std::ptrdiff_t page_framer::count() {
  while (!page_done && reader.result().ok()) read_lines(line_cnt + static_cast<std::ptrdiff_t>(window));
  return line_cnt;
}

void page_framer::note_about(run_note n, std::ptrdiff_t quoted_line) {
  n.about.emplace();
  if (quoted_line >= first && quoted_line < first + static_cast<std::ptrdiff_t>(held)) {
    n.about->text = line(quoted_line);
    n.about->number = lines[static_cast<std::size_t>(quoted_line - first)].number;
  }
  notes.add(n);
}

bool page_framer::next_page() {
  // A page is left only once it has been read to its end; should one not be,
  // the rest of it goes now, unread.
  while (!page_done && reader.result().ok()) {
    keep_from = line_cnt;
    read_lines(line_cnt + static_cast<std::ptrdiff_t>(window));
  }
  held = 0;
  first = line_cnt = known = keep_from = start = 0;
  if (!reader.result().ok() || reader.at_end()) return false;

  page_done = false;
  indent = margin_at_most;
  read_lines(static_cast<std::ptrdiff_t>(window));
  if (!reader.result().ok()) return false;

  if (page_done && line_cnt == 0) return true;  // an empty page: no test, no note
  lines_seen = true;
  if (has(columns::heading_line) && line(columns::heading_line).substr(0, heading.size()) == heading) {
    start = columns::first_household;
    // The lines above the first heading (the church's name, the title, the
    // date) go to the run, once.
    if (!heading_seen)
      for (std::ptrdiff_t i = 0; i < columns::heading_line; ++i) heading_lines.emplace_back(line(i));
    heading_seen = true;
    return true;
  }
  note_about({note::malformed_page}, 0);
  // The listing's items share one line, which the note that follows ends.
  for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(malformed_list) && has(i); ++i)
    notes.add({note::malformed_line, {note_arg::quote(line(i))}});
  const note from = households_start();
  // The note quotes the line the households are read from, or the page's
  // first when there is none; the lines before it go only after that.
  note_about({from}, from != note::malformed_no_households && has(start) ? start : 0);
  keep_from = start;
  return true;
}

note page_framer::households_start() {
  // The rule under the heading block, wherever a damaged or shifted block
  // put it: the households follow it, as on a page with the heading.
  for (std::ptrdiff_t i = 0; i < block_lines && has(i); ++i) {
    const std::string_view l = line(i);
    const auto text = std::find_if(l.begin(), l.end(), [](char c) { return !isblk(c); });
    if (text != l.end() && *text == '=') {
      start = i + 1;
      return note::malformed_after_rule;
    }
  }
  // No heading block: the first line that begins a household, or a household
  // continued from the page before, which the household parser then finds
  // at the start.
  for (std::ptrdiff_t i = 0; i < block_lines && has(i); ++i) {
    const view v = current();
    if ((!isblk(v.at(i, columns::surname)) && !isblk(v.at(i, columns::head))) ||
        line(i).find("(Cont") != std::string_view::npos) {
      start = i;
      return note::malformed_from_household;
    }
  }
  // A cover, a calendar, a page of notices: none of it is a household.
  start = std::numeric_limits<std::ptrdiff_t>::max();
  return note::malformed_no_households;
}

}  // namespace pewrol
