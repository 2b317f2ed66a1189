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

class family {
public:
  // The setters, as the reader calls them. Each is given a directory line from
  // the field's first column on (empty when the line ends before it) and keeps
  // its own copy of the field.
  void famname(std::string_view a) {  // the surname; the record then holds a household
    getstring(a, famnam, surname_width);
    fam_held = true;
  }
  void dadname(std::string_view a) { getstring(a, dad, head_width); }    // head of the household
  void momname(std::string_view a) { getstring(a, mom, spouse_width); }  // spouse
  void addrline(std::string_view a) {  // one more address line
    if (naddr == addr_room) addr_room = grow(addr);
    getstring(a, addr[naddr++], address_width);
  }
  void childline(std::string_view a) {  // one more child
    if (nkids == kids_room) kids_room = grow(children);
    getstring(a, children[nkids++], child_width);
  }

  // Empties the record. Its lists keep their storage for the next household.
  void clear() {
    fam_held = false;
    famnam.len = dad.len = mom.len = 0;
    naddr = nkids = 0;
  }

  bool held() const { return fam_held; }  // a household is in the record
  const field& surname() const { return famnam; }
  const field& head() const { return dad; }
  // The spouse's first name as printed: empty when the printout gives none. A
  // name of one character counts as none, for every writer.
  const field& spouse() const { return mom; }
  bool has_spouse() const { return mom.len > 1; }
  std::size_t address_count() const { return naddr; }
  const field& address(std::size_t i) const { return addr[i]; }
  std::size_t child_count() const { return nkids; }
  const field& child(std::size_t i) const { return children[i]; }

  // Copies of the lists (for tests and small writers; the card layout reads the fields in place).
  std::vector<std::string> addresses() const { return {addr.begin(), addr.begin() + static_cast<std::ptrdiff_t>(naddr)}; }
  std::vector<std::string> kids() const {
    return {children.begin(), children.begin() + static_cast<std::ptrdiff_t>(nkids)};
  }

private:
  // Cuts the field of at most `len` characters from b into rr. The setters run
  // for every field of every household, so they are here, to be inlined where
  // the reader calls them.
  static void getstring(std::string_view b, field& rr, std::size_t len) {
    const std::size_t n = trim_len(b.data(), std::min(b.size(), len));
    // A field is most often cut from a longer line: then one copy of fixed
    // size, which the compiler does in a few moves.
    char* d = rr.text.data();
    const char* p = b.data();
    if (b.size() >= field::room)
      std::memcpy(d, p, field::room);
    else
      copy_short(d, p, n);
    rr.len = n;
  }

  // One more field in v; its size.
  static std::size_t grow(std::vector<field>& v) {
    v.emplace_back();
    return v.size();
  }

  // Only the first naddr address lines and nkids children are the household's,
  // and the fields count only while fam_held. The lists' sizes are kept beside
  // them: asked for with every field, a vector's size would be worked out anew.
  std::vector<field> children;
  std::size_t nkids = 0, kids_room = 0;
  field dad;
  field mom;
  field famnam;
  bool fam_held = false;
  std::vector<field> addr;
  std::size_t naddr = 0, addr_room = 0;
};

}  // namespace pewrol
