// export/ - the households written in the formats other programs read: spreadsheets, contacts, data.
//
// marks.h - the bytes of UTF-8 text each format cannot copy as they are: CSV
// those that put a cell in quotes, JSON and vCard those they escape. Each has
// two forms that must agree: vector(), sixteen bytes at a time, and byte(),
// one byte, which defines it; first() finds the first such byte of a text
// with whichever the host does best, and plain_first() with byte() alone.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "household/bytes16.h"

namespace pewrol::marks {

// CSV: the comma, the double quote, CR and LF.
struct csv {
  static bytes16::vec vector(bytes16::vec v) {
    using namespace bytes16;
    return is(v, ',') | is(v, '"') | is(v, '\r') | is(v, '\n');
  }
  static constexpr bool byte(unsigned char b) { return b == ',' || b == '"' || b == '\r' || b == '\n'; }
};

// JSON: control characters, DEL, the double quote and the backslash.
struct json {
  static bytes16::vec vector(bytes16::vec v) {
    using namespace bytes16;
    return in(v, 0, 0x20) | is(v, 0x7F) | is(v, '"') | is(v, '\\');
  }
  static constexpr bool byte(unsigned char b) { return b < 0x20 || b == 0x7F || b == '"' || b == '\\'; }
};

// vCard: control characters but the tab, DEL, the backslash, the comma and
// the semicolon.
struct vcard {
  static bytes16::vec vector(bytes16::vec v) {
    using namespace bytes16;
    return (in(v, 0, 0x20) & ~is(v, '\t')) | is(v, 0x7F) | is(v, '\\') | is(v, ',') | is(v, ';');
  }
  static constexpr bool byte(unsigned char b) { return (b < 0x20 && b != '\t') || b == 0x7F || b == '\\' || b == ',' || b == ';'; }
};

// Marks::byte() for each byte value, as a table made when compiling.
template <class Marks>
inline constexpr std::array<bool, 256> marked = [] {
  std::array<bool, 256> t{};
  for (std::size_t b = 0; b < t.size(); ++b) t[b] = Marks::byte(static_cast<unsigned char>(b));
  return t;
}();

// The place of the first byte of s that Marks marks, or s.size().
template <class Marks>
std::size_t plain_first(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i)
    if (marked<Marks>[static_cast<unsigned char>(s[i])]) return i;
  return s.size();
}
// The same sixteen bytes at a time, reading no byte outside s: the last
// sixteen (or the first and last eight) overlap what came before.
template <class Marks>
std::size_t fast_first(std::string_view s) {
  namespace b = bytes16;
  const char* p = s.data();
  const std::size_t n = s.size();
  if (n < 8) return plain_first<Marks>(s);
  if (n < 16) {
    const b::vec m = Marks::vector(b::load_ends(p, n));
    if (!b::any(m)) return n;
    const std::size_t k = b::first_set(m);
    return k < 8 ? k : n - 16 + k;
  }
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16)
    if (const b::vec m = Marks::vector(b::load(p + i)); b::any(m)) return i + b::first_set(m);
  if (i == n) return n;
  const b::vec m = Marks::vector(b::load(p + n - 16));
  return b::any(m) ? n - 16 + b::first_set(m) : n;
}
template <class Marks>
std::size_t first(std::string_view s) {
  if constexpr (bytes16::native_vectors)
    return fast_first<Marks>(s);
  else
    return plain_first<Marks>(s);
}

}  // namespace pewrol::marks
