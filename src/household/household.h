// household/ - a household as the directory printed it, its text in the outputs' forms, and what a run notes.
//
// household.h - one household as the directory printed it: the value the
// reader fills and every writer reads.
//
// It holds two readings of the same lines. The card's (card_fields): each
// field cut from its column to the width a card gives it, trailing blanks
// removed but its first character always kept, in the printout's 8-bit
// character set (the run says which: codepage.h), held in place; the card
// layout alone reads it. And the household as printed, filled when the run
// asks for it (the exports and the prints): every field whole and in UTF-8,
// each with the line of the directory file it stands on, an e-mail address
// whole however far it runs, and the address read once into its parts
// (address.h). Where the two differ (a name longer than a card's field, an
// e-mail's tail that the card takes for a spouse or a child), the card keeps
// its own reading.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "household/address.h"
#include "household/blank.h"

namespace pewrol {

// One field of the card's reading, held in place: the widest is 30 characters.
struct field {
  static constexpr std::size_t room = 32;
  std::array<char, room> text{};
  std::size_t len = 0;
  std::size_t size() const { return len; }
  const char* data() const { return text.data(); }
  operator std::string_view() const { return {text.data(), len}; }
};

// The width each field of the card is cut to.
inline constexpr std::size_t surname_width = 30, head_width = 19, spouse_width = 19, address_width = 29,
                             child_width = 17;
static_assert(surname_width <= field::room && head_width <= field::room && address_width <= field::room &&
              child_width <= field::room);

// Copies n bytes, n at most 32, in two moves of a fixed size that may
// overlap (a byte at a time below four): what the compiler does in a few
// instructions, where a memcpy of n would call the library.
[[gnu::always_inline]] inline void copy_short(char* d, const char* p, std::size_t n) {
  if (n >= 16) {
    std::memcpy(d, p, 16);
    std::memcpy(d + n - 16, p + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(d, p, 8);
    std::memcpy(d + n - 8, p + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(d, p, 4);
    std::memcpy(d + n - 4, p + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) d[i] = p[i];
  }
}

// A line of the directory whose bytes may be read on for field::room bytes
// from any place in it, past its end (the reader's lines may): a field is
// cut from it with moves of a whole field slot.
struct padded_line {
  std::string_view text;
};

// A household as its card shows it.
class card_fields {
public:
  // The setters, as the reader calls them. Each is given a directory line from
  // the field's first column on (empty when the line ends before it) and keeps
  // its own copy of the field.
  void set_surname(std::string_view line) { cut(line, surname_field, surname_width); }
  void set_head(std::string_view line) { cut(line, head_field, head_width); }
  void set_spouse(std::string_view line) { cut(line, spouse_field, spouse_width); }
  void add_address(std::string_view line) {  // one more address line
    if (address_n == address_room) address_room = grow(address_fields);
    cut(line, address_fields[address_n++], address_width);
  }
  void add_child(std::string_view line) {  // one more child
    if (child_n == child_room) child_room = grow(child_fields);
    cut(line, child_fields[child_n++], child_width);
  }
  // The same for a padded line.
  void set_surname(padded_line line) { cut(line, surname_field, surname_width); }
  void set_head(padded_line line) { cut(line, head_field, head_width); }
  void set_spouse(padded_line line) { cut(line, spouse_field, spouse_width); }
  void add_address(padded_line line) {
    if (address_n == address_room) address_room = grow(address_fields);
    cut(line, address_fields[address_n++], address_width);
  }
  void add_child(padded_line line) {
    if (child_n == child_room) child_room = grow(child_fields);
    cut(line, child_fields[child_n++], child_width);
  }

  // One more child counted but not cut, for a household read as printed,
  // whose card is not written (household::card()): a child that runs on past
  // a page break. (Within a block the reader counts through the lists' room.)
  void count_child() {
    if (child_n == child_room) child_room = grow(child_fields);
    ++child_n;
  }

  // The lists' room for a reader that cuts its fields in place: where the
  // next field goes and the end of the room, which holds no more than `most`
  // fields in all; cut_address() (cut_child()) cuts a field there. The
  // fields before `at` are the list once it is ended with end_addresses(at)
  // (end_children(at)). more_addresses(at, most) (more_children) makes the
  // room larger once `at` has reached its end, `at` moved with it.
  struct field_room {
    field* at;
    field* end;
  };
  field_room address_room_left(std::size_t most) { return room_of(address_fields, address_n, address_room, most); }
  field_room child_room_left(std::size_t most) { return room_of(child_fields, child_n, child_room, most); }
  field_room more_addresses(const field* at, std::size_t most) { return more_room(address_fields, address_room, at, most); }
  field_room more_children(const field* at, std::size_t most) { return more_room(child_fields, child_room, at, most); }
  std::size_t addresses_before(const field* at) const { return static_cast<std::size_t>(at - address_fields.data()); }
  std::size_t children_before(const field* at) const { return static_cast<std::size_t>(at - child_fields.data()); }
  void end_addresses(const field* at) { address_n = addresses_before(at); }
  void end_children(const field* at) { child_n = children_before(at); }
  static void cut_address(padded_line line, field& into) { cut(line, into, address_width); }
  static void cut_child(padded_line line, field& into) { cut(line, into, child_width); }

  // Empties the fields. The lists keep their storage for the next household.
  void clear() {
    surname_field.len = head_field.len = spouse_field.len = 0;
    address_n = child_n = 0;
  }

  const field& surname() const { return surname_field; }
  const field& head() const { return head_field; }
  // The spouse's first name: empty when the printout gives none. A name of
  // one character counts as none on a card.
  const field& spouse() const { return spouse_field; }
  bool has_spouse() const { return spouse_field.len > 1; }
  std::size_t address_count() const { return address_n; }
  const field& address(std::size_t i) const { return address_fields[i]; }
  std::size_t child_count() const { return child_n; }
  const field& child(std::size_t i) const { return child_fields[i]; }

  // Copies of the lists (for tests; the card layout reads the fields in place).
  std::vector<std::string> addresses() const {
    return {address_fields.begin(), address_fields.begin() + static_cast<std::ptrdiff_t>(address_n)};
  }
  std::vector<std::string> children() const {
    return {child_fields.begin(), child_fields.begin() + static_cast<std::ptrdiff_t>(child_n)};
  }

private:
  // Cuts the field of at most `width` characters from `line` into `into`. The
  // setters run for every field of every household, so they are here, to be
  // inlined where the reader calls them.
  static void cut(std::string_view line, field& into, std::size_t width) {
    const std::size_t m = std::min(line.size(), width);
    const std::size_t n = line.size() >= field::room ? trim_len32(line.data(), m) : trim_len(line.data(), m);
    // A field is most often cut from a longer line: then one copy of fixed
    // size, which the compiler does in a few moves.
    char* d = into.text.data();
    const char* p = line.data();
    if (line.size() >= field::room)
      std::memcpy(d, p, field::room);
    else
      copy_short(d, p, n);
    into.len = n;
  }

  // The same from a padded line: the field's slot copied whole, its blanks
  // found in the slot's bytes at once unless its last character is none.
  static void cut(padded_line line, field& into, std::size_t width) {
    if (line.text.empty()) {
      into.len = 0;
      return;
    }
    const char* p = line.text.data();
    const std::size_t m = std::min(line.text.size(), width);
    into.len = isblk(p[m - 1]) ? trim_len32(p, m) : m;
    std::memcpy(into.text.data(), p, field::room);
  }

  // One more field in v; its size.
  static std::size_t grow(std::vector<field>& v) {
    v.emplace_back();
    return v.size();
  }
  // The room of v after its first n fields; and v made larger, `room` its
  // size, with the place `at` in it moved along.
  static field_room room_of(std::vector<field>& v, std::size_t n, std::size_t room, std::size_t most) {
    return {v.data() + n, v.data() + std::max(n, std::min(room, most))};
  }
  static field_room more_room(std::vector<field>& v, std::size_t& room, const field* at, std::size_t most) {
    const auto n = static_cast<std::size_t>(at - v.data());
    v.resize(std::max<std::size_t>(2 * v.size(), 8));
    room = v.size();
    return room_of(v, n, room, most);
  }

  // Only the first address_n address lines and child_n children are the
  // household's. The lists' sizes are kept beside them: asked for with every
  // field, a vector's size would be worked out anew.
  std::vector<field> child_fields;
  std::size_t child_n = 0, child_room = 0;
  field head_field;
  field spouse_field;
  field surname_field;
  std::vector<field> address_fields;
  std::size_t address_n = 0, address_room = 0;
};

// Why a line of a household is not all understood.
enum class why_unread : unsigned char {
  crosses,  // its text runs across the boundary of a column: read as the printout most likely meant
  note,     // an address line after the city line that is no phone and no e-mail: kept as a note
  no_city,  // the household has postal lines but no city line: they are kept as they stand
};

// A line of a household that is not all understood.
struct unread_line {
  why_unread why;
  std::uint64_t line;      // its number in the directory file
  std::string_view text;   // the line as the directory holds it (8-bit), as messages quote it
};

class household {
public:
  household() = default;
  // A copy's address is of the copy's own lines; a move keeps the room its
  // views are of.
  household(const household& o)
      : card_part(o.card_part), holds(o.holds), printed(o.printed), names(o.names), lines(o.lines), raw(o.raw),
        surname_at(o.surname_at), head_at(o.head_at), spouse_at(o.spouse_at), address_at(o.address_at),
        child_at(o.child_at), unread_at(o.unread_at), addr(o.addr) {
    rebase(o);
  }
  household& operator=(const household& o) {
    if (this != &o) *this = household(o);
    return *this;
  }
  household(household&&) = default;
  household& operator=(household&&) = default;

  // The card's reading, which the reader fills: whole for a card, and for a
  // household read as printed (an export's) its surname and the number of
  // its address lines and children alone.
  card_fields& card() { return card_part; }
  const card_fields& card() const { return card_part; }

  bool held() const { return holds; }  // a household is in the record
  void hold() { holds = true; }
  // Empties the record. Its storage stays for the next household.
  void clear() {
    holds = false;
    card_part.clear();
    if (printed) clear_printed();  // a card file's run never fills it
  }

  // The household as printed, in UTF-8. A name the printout does not give is
  // empty; `line` is the directory file's line of each part (0 where it is
  // not known: a household made in memory).
  struct part {
    std::string_view text;
    std::uint64_t line = 0;
  };
  part surname() const { return of(names, surname_at); }
  part head() const { return of(names, head_at); }
  part spouse() const { return of(names, spouse_at); }
  bool has_spouse() const { return spouse_at.size > 0; }
  std::size_t address_line_count() const { return address_at.size(); }
  part address_line(std::size_t i) const { return of(lines, address_at[i]); }  // as printed, from its column
  std::size_t child_count() const { return child_at.size(); }
  part child(std::size_t i) const { return of(names, child_at[i]); }
  // The address lines read into their parts: read_address() reads them.
  const address& parts() const { return addr; }
  // The lines not all understood, in the order they were found.
  std::size_t unread_count() const { return unread_at.size(); }
  unread_line unread(std::size_t i) const {
    const noted& n = unread_at[i];
    return {n.why, n.at.line, raw.view(n.at)};
  }

  // All the text of the household as printed, in two pieces: every part of
  // it lies in one of them (the writers look at a household's bytes at once).
  std::string_view name_text() const { return names.all(); }
  std::string_view line_text() const { return lines.all(); }

  // Copies of the lists (for tests and small writers).
  std::vector<std::string> address_lines() const { return copies(lines, address_at); }
  std::vector<std::string> children() const { return copies(names, child_at); }

  // The setters of the household as printed, given UTF-8 (the reader, and
  // households made in memory). Each keeps its own copy; set_surname() makes
  // the record hold a household.
  void set_surname(std::string_view text, std::uint64_t line = 0) {
    surname_at = put(names, text, line);
    holds = true;
  }
  void set_head(std::string_view text, std::uint64_t line = 0) { head_at = put(names, text, line); }
  void set_spouse(std::string_view text, std::uint64_t line = 0) { spouse_at = put(names, text, line); }
  void add_address_line(std::string_view text, std::uint64_t line = 0) { address_at.push_back(put(lines, text, line)); }
  void add_child(std::string_view text, std::uint64_t line = 0) { child_at.push_back(put(names, text, line)); }
  // Line `line` (as the directory holds it: `text`) is not all understood.
  void add_unread(why_unread why, std::uint64_t line, std::string_view text) {
    unread_at.push_back({why, put(raw, text, line)});
  }
  // Reads the address lines into their parts (parts()), noting the lines not
  // understood; `directory_text(i)` gives address line i as the directory
  // holds it, for those notes. Called once the address lines are all in.
  template <class Directory_text>
  void read_address(Directory_text directory_text) {
    address_parts(addr, address_lines_view());
    for (std::size_t i = 0; i < addr.kinds.size(); ++i) {
      const bool no_city = addr.city_line == address::none && addr.kinds[i] == line_kind::postal;
      if (addr.kinds[i] == line_kind::note || (no_city && i == addr.first_postal))
        add_unread(no_city ? why_unread::no_city : why_unread::note, address_at[i].line, directory_text(i));
    }
  }
  void read_address() {
    read_address([this](std::size_t i) { return address_line(i).text; });
  }

private:
  struct span {  // a part's text in one of the household's texts below
    std::uint32_t at = 0, size = 0;
    std::uint64_t line = 0;
  };
  struct noted {
    why_unread why;
    span at;
  };
  // A text the parts are appended to, its room kept from household to household.
  class text {
  public:
    text() = default;
    text(const text& o) : used(o.used), cap(o.used) {
      if (used) {
        room.reset(new char[used]);
        std::memcpy(room.get(), o.room.get(), used);
      }
    }
    text& operator=(const text&) = delete;
    text(text&&) = default;
    text& operator=(text&&) = default;
    const char* base() const { return room.get(); }
    span put(std::string_view s, std::uint64_t line) {
      if (cap - used < s.size()) grow(s.size());
      // Most parts are short: moves of a fixed size, where memcpy would be a call.
      if (s.size() <= 32)
        copy_short(room.get() + used, s.data(), s.size());
      else
        std::memcpy(room.get() + used, s.data(), s.size());
      const span at{static_cast<std::uint32_t>(used), static_cast<std::uint32_t>(s.size()), line};
      used += s.size();
      return at;
    }
    std::string_view view(const span& s) const { return {room.get() + s.at, s.size}; }
    std::string_view all() const { return {room.get(), used}; }
    void clear() { used = 0; }

  private:
    [[gnu::noinline]] void grow(std::size_t n) {
      const std::size_t want = std::max(2 * cap, used + n + 256);
      std::unique_ptr<char[]> r(new char[want]);
      if (used) std::memcpy(r.get(), room.get(), used);
      room = std::move(r);
      cap = want;
    }
    std::unique_ptr<char[]> room;
    std::size_t used = 0, cap = 0;
  };

  span put(text& to, std::string_view s, std::uint64_t line) {
    printed = true;
    return to.put(s, line);
  }
  static part of(const text& from, const span& s) { return {from.view(s), s.line}; }
  [[gnu::noinline]] void clear_printed() {
    printed = false;
    names.clear();
    lines.clear();
    raw.clear();
    surname_at = head_at = spouse_at = {};
    address_at.clear();
    child_at.clear();
    unread_at.clear();
    addr.clear();
  }
  // The address's views, of o's lines, made views of these.
  void rebase(const household& o) {
    auto moved = [&](std::string_view& v) {
      const std::less_equal<const char*> le;  // a total order, for pointers into other blocks too
      if (le(o.lines.base(), v.data()) && le(v.data(), o.lines.base() + o.lines.all().size()))
        v = {lines.base() + (v.data() - o.lines.base()), v.size()};
    };
    for (std::string_view& v : addr.postal_lines) moved(v);
    for (std::string_view& v : addr.emails) moved(v);
    for (std::string_view& v : addr.notes) moved(v);
    for (phone_number& p : addr.phones) {
      moved(p.number);
      moved(p.kind);
    }
    moved(addr.city);
    moved(addr.region);
    moved(addr.postal_code);
  }
  static std::vector<std::string> copies(const text& from, const std::vector<span>& at) {
    std::vector<std::string> v;
    for (const span& s : at) v.emplace_back(of(from, s).text);
    return v;
  }
  // The address lines, for the address reading; views of `lines`, which no
  // part added later moves.
  std::span<const address_line_text> address_lines_view() {
    line_views.clear();
    for (const span& s : address_at) line_views.push_back({of(lines, s).text, s.line});
    return line_views;
  }

  card_fields card_part;
  bool holds = false;
  bool printed = false;  // a part of the household as printed is set
  // The household as printed: the names and children in one text, the
  // address lines in another (which the address's parts are views of), the
  // directory's lines that notes quote in a third.
  text names, lines, raw;
  span surname_at, head_at, spouse_at;
  std::vector<span> address_at, child_at;
  std::vector<noted> unread_at;
  std::vector<address_line_text> line_views;
  address addr;
};

}  // namespace pewrol
