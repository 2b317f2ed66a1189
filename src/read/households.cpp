// read/ - the reader: the directory file's bytes to lines, lines to pages, and a page's columns to households.
//
// households.cpp - households cut out of a page's columns.
#include "read/households.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "household/blank.h"
#include "read/columns.h"

namespace pewrol {

namespace {
constexpr std::size_t none = std::string_view::npos;

// The columns of one line of a household block, as the household as printed
// reads them: a field on the left (the surname, or an address line) and one
// on the right (the head, the spouse or a child), either of which the line
// may lack, and between them columns that no field holds.
struct line_columns {
  std::size_t left_from = 0, left_end = 0;  // the left field's columns; left_end 0 for none
  std::size_t gap_from = 0;                 // where the columns no field holds begin
  std::size_t right_from = none;            // where the right field begins; none for none
  std::size_t right_width = 0;              // the card's width of the right field
  bool address = false;                     // the left field is an address line
};

// Where the fields of a line stand, read as the printout most likely meant.
struct columns_read {
  std::size_t left_end;    // the left field is text[left_from, left_end)
  std::size_t right_from;  // the right field is text[right_from, end): empty when the line holds none
  bool crosses;            // the line's text runs across a column's boundary, other than as an e-mail does
};

// A field's word is never split: a word that runs on past its field's column
// is read whole with that field, with the words that follow it after single
// blanks (an e-mail address that begins in the address column is one
// address, wherever it ends), and the field on the right, if anything of it
// is left, begins after it; a word that begins in the columns
// between the two fields is the right field's, printed early. On a line
// without a right field, a word after blanks in the right field's columns is
// one all the same (right_from); other text past the left field is the left
// field's. Only an e-mail runs on without the line being named. Inlined
// where it is called, each call's columns known there.
[[gnu::always_inline]] inline columns_read read_columns(std::string_view t, const line_columns& c) {
  const std::size_t n = t.size();
  auto text_at = [&](std::size_t k) { return k < n && !isblk(t[k]); };
  auto word_end = [&](std::size_t k) {
    while (k < n && !isblk(t[k])) ++k;
    return k;
  };
  auto word_start = [&](std::size_t k) {
    while (k > 0 && !isblk(t[k - 1])) --k;
    return k;
  };
  columns_read r{std::min(c.left_end, n), n, false};
  if (c.left_end > 0 && text_at(c.left_end - 1) && text_at(c.left_end)) {
    const std::size_t ws = std::max(word_start(c.left_end - 1), c.left_from), we = word_end(c.left_end);
    r.crosses = !(c.address && t.substr(ws, we - ws).find('@') != std::string_view::npos);
    r.left_end = we;
    // A field printed past its column runs on over single blanks between its
    // words; two blanks or more part it from the next (an e-mail address is
    // one word, whole).
    if (r.crosses)
      while (r.left_end + 1 < n && isblk(t[r.left_end]) && !isblk(t[r.left_end + 1])) r.left_end = word_end(r.left_end + 1);
  }
  if (c.right_from == none) {
    if (r.left_end < n) {
      // A word after blanks in the right field's columns is a right field
      // the card's reading has no place for (a child printed a line below
      // the head's): the caller takes it for one. Else the text runs on.
      r.crosses = true;
      std::size_t k = r.left_end;
      while (k < n && isblk(t[k])) ++k;
      if (k < n && k > r.left_end && k >= c.gap_from)
        r.right_from = k;
      else
        r.left_end = n;
    }
    return r;
  }
  std::size_t from = c.right_from;
  if (r.left_end > c.right_from) {
    from = r.left_end;
  } else if (c.right_from > 0 && text_at(c.right_from) && text_at(c.right_from - 1)) {
    // A word that begins before the right column runs into it: printed early
    // when it begins between the columns; else it is no part of the field.
    const std::size_t ws = word_start(c.right_from);
    r.crosses = true;
    from = ws >= c.gap_from && ws >= r.left_end ? ws : word_end(c.right_from);
  } else {
    // A word that begins between the columns; the tail of one begun before
    // them is no field's.
    std::size_t k = std::max(r.left_end, c.gap_from);
    if (k > 0 && text_at(k) && text_at(k - 1)) k = word_end(k);
    for (; k < std::min(c.right_from, n); ++k)
      if (!isblk(t[k])) {
        r.crosses = true;
        from = k;
        break;
      }
  }
  while (from < n && isblk(t[from])) ++from;
  // A right field printed wholly past the card's field for it (a head far to
  // the right): the card has none of it.
  if (from < n && from >= c.right_from + c.right_width) r.crosses = true;
  r.right_from = from;
  return r;
}

// True when no byte of s is 0x80 or above: eight bytes at a time, the last
// eight overlapping those before.
bool plain_ascii(std::string_view s) {
  constexpr std::uint64_t high = 0x8080808080808080u;
  const char* p = s.data();
  const std::size_t n = s.size();
  if (n < 8) {
    unsigned char any = 0;
    for (std::size_t i = 0; i < n; ++i) any |= static_cast<unsigned char>(p[i]);
    return any < 0x80;
  }
  std::uint64_t any = 0, w;
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    std::memcpy(&w, p + i, 8);
    any |= w;
  }
  std::memcpy(&w, p + n - 8, 8);
  return ((any | w) & high) == 0;
}

// The field t[from, from + n) without blanks at its end. A field that ends
// before the line's last 32 bytes (an address line or a surname followed by
// a name on the right) is looked at 32 bytes at once.
[[gnu::always_inline]] inline std::string_view trim_end(std::string_view t, std::size_t from, std::size_t n) {
  const char* p = t.data() + from;
  if (n == 0) return {p, 0};
  n = n <= 32 && t.size() - from >= 32 ? trim_len32(p, n) : trim_len(p, n);  // its first character stays
  return n == 1 && isblk(p[0]) ? std::string_view() : std::string_view(p, n);
}
// The same without blanks at its start either: a surname, which most often
// begins at once.
std::string_view trim_both(std::string_view t, std::size_t from, std::size_t n) {
  const std::size_t end = from + n;
  while (from < end && isblk(t[from])) ++from;
  return trim_end(t, from, end - from);
}
}  // namespace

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
  pages.note_about({note::household_too_large, {note_arg::quote(h.card().surname())}}, start);
  pages.stop_reading(outcome::content());
  return true;
}

void household_parser::cut(household& h) {
  if (set)
    cut_card<false>(h);
  else
    cut_card<true>(h);
}

template <bool whole_card>
void household_parser::cut_card(household& h) {
  using namespace columns;
  const std::ptrdiff_t start = cursor_at;
  if (!pages.has(start)) return;
  pages.release_before(start);
  page_framer::view v = pages.current();
  // Line i, read on as far as that needs: empty beyond the page. A line
  // taken stays valid until the next is taken (reading on may move them).
  auto line_at = [&](std::ptrdiff_t i) -> std::string_view {
    if (i >= v.known && (v = pages.reach(i), i >= v.known)) return {};
    return v.text(i);
  };
  // Column col of a line: a blank beyond its end; and the line from there on.
  auto at = [](std::string_view t, std::ptrdiff_t col) {
    return col < static_cast<std::ptrdiff_t>(t.size()) ? t[static_cast<std::size_t>(col)] : ' ';
  };
  // The reader's lines are padded (lines.h): the fields are cut with whole moves.
  static_assert(line_reader::padding >= field::room);
  auto from = [](std::string_view t, std::ptrdiff_t col) {
    return padded_line{col < static_cast<std::ptrdiff_t>(t.size()) ? t.substr(static_cast<std::size_t>(col))
                                                                 : std::string_view()};
  };
  h.hold();
  const std::string_view top = v.text(start);
  h.card().set_surname(from(top, surname));
  if constexpr (whole_card) h.card().set_head(from(top, head));

  std::string_view t = line_at(start + 1);
  if (at(t, columns::address) == '-') {  // a one-line block: surname and head alone
    if constexpr (!whole_card) as_printed(h, start, false, 0, start + 1, 0);
    cursor_at = start + 2;
    pages.release_before(cursor_at);
    return;
  }

  std::ptrdiff_t children_from = start + 2;  // on the second line, column 33 is the spouse's
  std::ptrdiff_t separator = 0;      // 0: none found; line 0 is heading, never a separator
  const bool spouse = !isblk(at(t, head));
  if (!spouse)
    children_from = start + 1;
  else if constexpr (whole_card)
    h.card().set_spouse(from(t, head));

  // The fields are cut straight into the lists' room, which is made larger
  // only when it runs out (and a list of most_rows is no household's).
  card_fields& card = h.card();
  card_fields::field_room room = card.address_room_left(most_rows);
  for (std::ptrdiff_t i = start + 1;; t = line_at(++i)) {
    const char c = at(t, columns::address);
    if (isblk(c)) break;
    if (c == '-') {
      separator = i;
      break;
    }
    if (room.at == room.end) [[unlikely]] {
      if (card.addresses_before(room.at) == most_rows) {
        card.end_addresses(room.at);
        too_many(h, start);
        return;
      }
      room = card.more_addresses(room.at, most_rows);
    }
    if constexpr (whole_card)
      card_fields::cut_address(padded_line{{t.data() + columns::address, t.size() - columns::address}}, *room.at++);
    else
      ++room.at;  // counted, not cut: an export writes no card
  }
  card.end_addresses(room.at);

  room = card.child_room_left(most_rows);
  std::ptrdiff_t i = children_from;
  for (;; ++i) {
    const std::string_view k = line_at(i);
    const char c = at(k, child);
    if (isblk(c)) break;
    if (c == '-') {
      if (separator != 0 && separator != i) separators_apart(start);
      separator = i;  // the children's separator ends the block
      break;
    }
    if (room.at == room.end) [[unlikely]] {
      if (card.children_before(room.at) == most_rows) {
        card.end_children(room.at);
        too_many(h, start);
        return;
      }
      room = card.more_children(room.at, most_rows);
    }
    if constexpr (whole_card)
      card_fields::cut_child(padded_line{{k.data() + child, k.size() - child}}, *room.at++);
    else
      ++room.at;
  }
  card.end_children(room.at);

  if (separator == 0) {
    if (pages.has(i)) {  // the children stopped on a line of the page: no separator anywhere
      no_separator(start, i);
      return;
    }
    separator = pages.lines_read();  // the household runs on into the next page
  }
  if constexpr (!whole_card) as_printed(h, start, spouse, h.card().address_count(), children_from, h.card().child_count());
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
  std::size_t taken = 0;  // children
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
    if (held.card().child_count() == most_rows && too_many(held, start)) return;
    if (set)
      held.card().count_child();
    else
      held.card().add_child(v.field(i, columns::child));
    ++taken;
  }
  if (!read.ok()) return;  // the children ran on to a read that failed
  if (separator == 0) {
    pages.note_about({note::continuation_without_separator}, start);
    pages.stop_reading(outcome::content());
    return;
  }
  if (set && !orphan) children_as_printed(held, start, taken);
  cursor_at = separator + 1;
  pages.release_before(cursor_at);
}

std::string_view household_parser::utf8_of(std::string_view bytes, std::ptrdiff_t i, std::size_t col, bool plain) {
  // Most text is plain ASCII, which is its own UTF-8; only a Unicode file's
  // '?' may stand for another character.
  if (plain) return bytes;
  const bool questions = stood_for && !stood_for->empty();
  const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
  if (ascii_run(u, bytes.size()) == bytes.size() && !(questions && bytes.find('?') != std::string_view::npos))
    return bytes;
  utf8.clear();
  if (!questions) {
    set->append_utf8(utf8, bytes);
    return utf8;
  }
  const std::uint64_t place = pages.place(i) + col;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    if (bytes[k] == '?')
      put_utf8(utf8, stood_for->at(place + k));
    else
      set->append_utf8(utf8, bytes.substr(k, 1));
  }
  return utf8;
}

template <household_parser::left_part L, household_parser::right_part R>
void household_parser::printed_line(household& h, std::ptrdiff_t i, bool plain) {
  // Its columns, known when compiling.
  constexpr line_columns c = [] {
    constexpr auto head = static_cast<std::size_t>(columns::head);
    line_columns k;
    if constexpr (L == left_part::address) {
      k.left_from = static_cast<std::size_t>(columns::address);
      k.left_end = head;
      k.address = true;
    }
    k.gap_from = head;
    if constexpr (R == right_part::spouse) k.right_from = head, k.right_width = spouse_width;
    if constexpr (R == right_part::child) k.right_from = static_cast<std::size_t>(columns::child), k.right_width = child_width;
    return k;
  }();
  const std::string_view t = pages.line(i);
  const std::uint64_t number = pages.number(i);
  const columns_read r = read_columns(t, c);
  if (r.crosses) h.add_unread(why_unread::crosses, number, t);
  if constexpr (c.left_end > 0) {
    const std::size_t from = std::min(c.left_from, t.size()), size = r.left_end - std::min(c.left_from, r.left_end);
    const std::string_view line = trim_end(t, from, size);
    h.add_address_line(plain ? line : utf8_of(line, i, c.left_from, false), number);
  }
  if (r.right_from < t.size()) {
    const std::string_view right = t.substr(r.right_from);
    const std::string_view text = plain ? right : utf8_of(right, i, r.right_from, false);
    if constexpr (R == right_part::spouse)
      h.set_spouse(text, number);
    else
      h.add_child(text, number);
  }
}

bool household_parser::plain_lines(std::ptrdiff_t from, std::ptrdiff_t to, bool questions) const {
  // The lines of a block follow one another in the reader's bytes, with only
  // line ends, margins and lines the page left out between them: when none
  // of those bytes is beyond ASCII (nor a Unicode file's '?'), no line is
  // either, and the bytes are looked at once.
  const std::string_view first = pages.line(from), last = pages.line(to - 1);
  if (last.data() >= first.data()) {
    const std::string_view all(first.data(), static_cast<std::size_t>(last.data() - first.data()) + last.size());
    if (plain_ascii(all) && !(questions && all.find('?') != std::string_view::npos)) return true;
  }
  return false;
}

void household_parser::as_printed(household& h, std::ptrdiff_t start, bool spouse, std::size_t addresses,
                                  std::ptrdiff_t children_from, std::size_t children) {
  using namespace columns;
  if (stood_for) stood_for->drop_before(pages.place(start));  // nothing before the household is asked for again
  const auto address_to = start + 1 + static_cast<std::ptrdiff_t>(addresses);
  const auto children_to = children_from + static_cast<std::ptrdiff_t>(children);
  const std::ptrdiff_t last = std::max({start + 1, address_to, children_to});
  const bool questions = stood_for && !stood_for->empty();
  // Most households are plain ASCII, their fields too: the lines are looked
  // at once, else each on its own.
  const bool all_plain = plain_lines(start, last, questions);
  auto plain_line = [&](std::ptrdiff_t i) {
    if (all_plain) return true;
    const std::string_view t = pages.line(i);
    return plain_ascii(t) && !(questions && t.find('?') != std::string_view::npos);
  };

  {  // the first line: the surname, and the head on the right
    const std::string_view t = pages.line(start);
    const std::uint64_t number = pages.number(start);
    const bool plain = plain_line(start);
    constexpr line_columns c{static_cast<std::size_t>(surname), static_cast<std::size_t>(head - 1),
                             static_cast<std::size_t>(head - 1), static_cast<std::size_t>(head), head_width, false};
    const columns_read r = read_columns(t, c);
    if (r.crosses) h.add_unread(why_unread::crosses, number, t);
    const std::size_t from = std::min(c.left_from, t.size()), size = r.left_end - std::min(c.left_from, r.left_end);
    const std::string_view name = trim_both(t, from, size);
    h.set_surname(plain ? name : utf8_of(name, start, static_cast<std::size_t>(name.data() - t.data()), false), number);
    if (r.right_from < t.size()) {
      const std::string_view right = t.substr(r.right_from);
      h.set_head(plain ? right : utf8_of(right, start, r.right_from, false), number);
    }
  }
  using L = left_part;
  using R = right_part;
  for (std::ptrdiff_t i = start + 1; i < last; ++i) {
    const bool plain = plain_line(i);
    const bool has_address = i < address_to;
    if (spouse && i == start + 1) {
      if (has_address)
        printed_line<L::address, R::spouse>(h, i, plain);
      else
        printed_line<L::none, R::spouse>(h, i, plain);
    } else if (i >= children_from && i < children_to) {
      if (has_address)
        printed_line<L::address, R::child>(h, i, plain);
      else
        printed_line<L::none, R::child>(h, i, plain);
    } else {
      if (has_address)
        printed_line<L::address, R::none>(h, i, plain);
      else
        printed_line<L::none, R::none>(h, i, plain);
    }
  }
  h.read_address([&](std::size_t k) { return pages.line(start + 1 + static_cast<std::ptrdiff_t>(k)); });
}

void household_parser::children_as_printed(household& h, std::ptrdiff_t from, std::size_t children) {
  for (std::ptrdiff_t i = from; i < from + static_cast<std::ptrdiff_t>(children); ++i) {
    const std::string_view t = pages.line(i);
    line_columns c;
    c.gap_from = static_cast<std::size_t>(columns::head);
    c.right_from = static_cast<std::size_t>(columns::child);
    c.right_width = child_width;
    const columns_read r = read_columns(t, c);
    if (r.crosses) h.add_unread(why_unread::crosses, pages.number(i), t);
    if (r.right_from < t.size()) h.add_child(utf8_of(t.substr(r.right_from), i, r.right_from, false), pages.number(i));
  }
}

}  // namespace pewrol
