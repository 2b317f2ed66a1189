// read/ - the reader: the directory file's bytes to lines, lines to pages, and a page's columns to households.
//
// households.cpp - households cut out of a page's columns.
#include "read/households.h"

#include <limits>
#include <string_view>

#include "household/blank.h"
#include "read/columns.h"

namespace pewrol {

household_parser::household_parser(page_framer& p) : pages(p), read(p.result()) {}

bool household_parser::next_page() {
  if (!pages.next_page()) return false;
  cursor_at = pages.households_from();
  return true;
}

void household_parser::separators_apart(std::ptrdiff_t start) {
  pages.note_about({note::separators_apart, {note_arg::quote(pages.line(start))}}, start);
}

void household_parser::no_separator(std::ptrdiff_t start, std::ptrdiff_t stop) {
  // The note needs the page's size and its last line, which reading on to
  // the page's end keeps; no line before is needed.
  pages.release_before(std::numeric_limits<std::ptrdiff_t>::max());
  const std::ptrdiff_t n = pages.count();
  if (!read.ok()) return;  // a read failed on the way, and that failure ends the run
  pages.note_about({note::household_without_separator, {start, n, stop, note_arg::quote(pages.line(n - 1))}}, n - 1);
  pages.stop_reading(outcome::content());
}

bool household_parser::too_many(const household& h, std::ptrdiff_t start) {
  static_assert(most_rows == 65535, "the message says so");
  pages.note_about({note::household_too_large, {note_arg::quote(h.surname())}}, start);
  pages.stop_reading(outcome::content());
  return true;
}

void household_parser::cut(household& h) {
  using namespace columns;
  const std::ptrdiff_t start = cursor_at;
  if (!pages.has(start)) return;
  pages.release_before(start);
  page_framer::view v = pages.current();
  // Column col of line i: a blank beyond the line or the page.
  auto at = [&](std::ptrdiff_t i, std::ptrdiff_t col) {
    if (i >= v.known && (v = pages.reach(i), i >= v.known)) return ' ';
    return v.at(i, col);
  };
  h.set_surname(v.field(start, surname));
  h.set_head(v.field(start, head));

  if (at(start + 1, address) == '-') {  // a one-line block: surname and head alone
    cursor_at = start + 2;
    pages.release_before(cursor_at);
    return;
  }

  std::ptrdiff_t children_from = start + 2;  // on the second line, column 33 is the spouse's
  std::ptrdiff_t separator = 0;      // 0: none found; line 0 is heading, never a separator
  if (!isblk(at(start + 1, head)))
    h.set_spouse(v.field(start + 1, head));
  else
    children_from = start + 1;

  for (std::ptrdiff_t i = start + 1;; ++i) {
    const char c = at(i, address);
    if (isblk(c)) break;
    if (c == '-') {
      separator = i;
      break;
    }
    if (h.address_count() == most_rows && too_many(h, start)) return;
    h.add_address(v.field(i, address));
  }

  std::ptrdiff_t i = children_from;
  for (;; ++i) {
    const char c = at(i, child);
    if (isblk(c)) break;
    if (c == '-') {
      if (separator != 0 && separator != i) separators_apart(start);
      separator = i;  // the children's separator ends the block
      break;
    }
    if (h.child_count() == most_rows && too_many(h, start)) return;
    h.add_child(v.field(i, child));
  }

  if (separator == 0) {
    if (pages.has(i)) {  // the children stopped on a line of the page: no separator anywhere
      no_separator(start, i);
      return;
    }
    separator = pages.lines_read();  // the household runs on into the next page
  }
  cursor_at = separator + 1;
  pages.release_before(cursor_at);
}

bool household_parser::continues() {
  if (!pages.has(cursor_at)) return false;
  return pages.line(cursor_at).find("(Cont") != std::string_view::npos;
}

void household_parser::finish(household& held) {
  // A continuation with no household held belongs to nobody: its children are
  // skipped rather than given to the next household.
  const std::ptrdiff_t start = cursor_at;
  const bool orphan = !held.held();
  pages.release_before(start);
  if (orphan) pages.note_about({note::continued_no_start, {note_arg::quote(pages.line(start))}}, start);

  page_framer::view v = pages.current();
  std::ptrdiff_t separator = 0;
  for (std::ptrdiff_t i = start;; ++i) {
    if (i >= v.known && (v = pages.reach(i), i >= v.known)) break;
    const char c = v.at(i, columns::child);
    if (isblk(c)) break;
    if (c == '-') {
      separator = i;
      break;
    }
    if (orphan) {
      pages.release_before(i);  // nothing of the lines behind is needed
      continue;
    }
    if (held.child_count() == most_rows && too_many(held, start)) return;
    held.add_child(v.field(i, columns::child));
  }
  if (!read.ok()) return;  // the children ran on to a read that failed
  if (separator == 0) {
    pages.note_about({note::continuation_without_separator}, start);
    pages.stop_reading(outcome::content());
    return;
  }
  cursor_at = separator + 1;
  pages.release_before(cursor_at);
}

}  // namespace pewrol
