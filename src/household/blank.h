// blank.h - what counts as a blank character, for the reader and the card writer alike.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pewrol {

// A byte is blank when its unsigned value is at most 32: the space and the control
// characters. Bytes 0x80-0xFF are letters of the directory's code page.
inline bool isblk(char c) { return static_cast<unsigned char>(c) <= 32; }

// The length of p[0, n) without its trailing blanks; the first character always
// stays. Fields are cut from fixed columns and often end in a long run of
// blanks, so on a little-endian host the run is stepped over eight bytes at a
// time: adding 95 to a byte's low seven bits carries into its top bit exactly
// when they are 33 or more, and no carry leaves the byte, so a top bit set in
// (low7 + 95) | byte marks each byte above 32 exactly.
inline std::size_t trim_len(const char* p, std::size_t n) {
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
  while (n > 1 && isblk(p[n - 1])) --n;
  return n;
}

}  // namespace pewrol
