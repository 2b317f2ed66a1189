// household/ - a household as the directory printed it, its text in the outputs' forms, and what a run notes.
//
// household.h - one household as the directory printed it: the record the
// reader fills and every writer reads.
//
// Each field is cut from a fixed column of a directory line, at most its width,
// trailing blanks removed but its first character always kept, and held in
// place. Text is in the printout's 8-bit character set; the run says which
// (codepage.h).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "household/blank.h"

namespace pewrol {

// One field of the household record, held in place: the widest is 30 characters.
struct field {
  static constexpr std::size_t room = 32;
  std::array<char, room> text{};
  std::size_t len = 0;
  std::size_t size() const { return len; }
  const char* data() const { return text.data(); }
  operator std::string_view() const { return {text.data(), len}; }
};

// The width each field is cut to.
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

class household {
public:
  // The setters, as the reader calls them. Each is given a directory line from
  // the field's first column on (empty when the line ends before it) and keeps
  // its own copy of the field.
  void set_surname(std::string_view line) {  // the record then holds a household
    cut(line, surname_field, surname_width);
    holds = true;
  }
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

  // Empties the record. Its lists keep their storage for the next household.
  void clear() {
    holds = false;
    surname_field.len = head_field.len = spouse_field.len = 0;
    address_n = child_n = 0;
  }

  bool held() const { return holds; }  // a household is in the record
  const field& surname() const { return surname_field; }
  const field& head() const { return head_field; }
  // The spouse's first name as printed: empty when the printout gives none. A
  // name of one character counts as none, for every writer.
  const field& spouse() const { return spouse_field; }
  bool has_spouse() const { return spouse_field.len > 1; }
  std::size_t address_count() const { return address_n; }
  const field& address(std::size_t i) const { return address_fields[i]; }
  std::size_t child_count() const { return child_n; }
  const field& child(std::size_t i) const { return child_fields[i]; }

  // Copies of the lists (for tests and small writers; the card layout reads the fields in place).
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
    const std::size_t n = trim_len(line.data(), std::min(line.size(), width));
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

  // One more field in v; its size.
  static std::size_t grow(std::vector<field>& v) {
    v.emplace_back();
    return v.size();
  }

  // Only the first address_n address lines and child_n children are the
  // household's, and the fields count only while it holds one. The lists'
  // sizes are kept beside them: asked for with every field, a vector's size
  // would be worked out anew.
  std::vector<field> child_fields;
  std::size_t child_n = 0, child_room = 0;
  field head_field;
  field spouse_field;
  field surname_field;
  bool holds = false;
  std::vector<field> address_fields;
  std::size_t address_n = 0, address_room = 0;
};

}  // namespace pewrol
