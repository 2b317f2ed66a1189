// household/ - a household as the directory printed it, its text in the outputs' forms, and what a run notes.
//
// blank.h - what counts as a blank character, for the reader and the writers alike.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "household/bytes16.h"

namespace pewrol {

// A byte is blank when its unsigned value is at most 32: the space and the control
// characters. Bytes 0x80-0xFF are letters of the directory's code page.
constexpr bool isblk(char c) { return static_cast<unsigned char>(c) <= 32; }

// The length of p[0, n) without its trailing blanks; the first character always
// stays. plain_trim_len() steps back a byte at a time, and is the definition.
inline std::size_t plain_trim_len(const char* p, std::size_t n) {
  while (n > 1 && isblk(p[n - 1])) --n;
  return n;
}
// The same, looking first at the last two bytes, then eight bytes at a time
// over the run of blanks fields are cut with
// (on a little-endian host): adding 95 to a byte's low seven bits carries
// into its top bit exactly when they are 33 or more, and no carry leaves the
// byte, so a top bit set in (low7 + 95) | byte marks each byte above 32
// exactly.
inline std::size_t trim_len(const char* p, std::size_t n) {
  // Most text ends at n, or one blank before it (the CR of a line's CR LF).
  if (n > 0 && !isblk(p[n - 1])) return n;
  if (n > 1 && !isblk(p[n - 2])) return n - 1;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t ones = 0x0101010101010101, tops = 0x8080808080808080;
    while (n > 8) {  // the word p[n-8, n) never holds the first character
      uint64_t w;
      std::memcpy(&w, p + n - 8, 8);
      if (const uint64_t text = (((w & ~tops) + ones * 95) | w) & tops)
        return n - 8 + static_cast<std::size_t>(63 - std::countl_zero(text)) / 8 + 1;
      n -= 8;
    }
  }
  return plain_trim_len(p, n);
}

// The same for n at most 32, the 32 bytes at p being there to read (a field
// cut from a line that long): their bytes above 32 as 32 bits at once.
inline std::size_t trim_len32(const char* p, std::size_t n) {
  if constexpr (!bytes16::native_vectors) {
    return trim_len(p, n);
  } else {
    using namespace bytes16;
    // The blanks, compared as unsigned bytes (one subtraction and one
    // comparison on SSE2), then the rest.
    auto blanks = [](vec v) { return bits(bytes(v <= 32)); };
    std::uint32_t t = ~(blanks(load(p)) | blanks(load(p + 16)) << 16);
    if (n < 32) t &= (std::uint32_t{1} << n) - 1;
    return t ? static_cast<std::size_t>(32 - std::countl_zero(t)) : std::min<std::size_t>(n, 1);
  }
}

// s without the blanks at either end.
constexpr std::string_view trimmed(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isblk(s[b])) ++b;
  while (e > b && isblk(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace pewrol
