// household/ - a household's text as the directory printed it, and the forms of it the outputs write.
//
// utf8.h - one character of UTF-8 read or written.
#pragma once

#include <cstddef>
#include <string>

namespace pewrol::utf8 {

// The character at p (p < end) and, in `length`, the bytes it takes; for a
// byte that begins no character (a stray continuation byte, an overlong form,
// a surrogate, a value past U+10FFFF, a sequence cut short), U+FFFD and 1.
inline char32_t decode(const unsigned char* p, const unsigned char* end, std::size_t& length) {
  length = 1;
  const unsigned char b = *p;
  if (b < 0x80) return b;
  std::size_t n;
  char32_t c, least;
  if (b >= 0xC2 && b <= 0xDF) n = 2, c = b & 0x1F, least = 0x80;
  else if (b >= 0xE0 && b <= 0xEF) n = 3, c = b & 0x0F, least = 0x800;
  else if (b >= 0xF0 && b <= 0xF4) n = 4, c = b & 0x07, least = 0x10000;
  else return 0xFFFD;
  if (static_cast<std::size_t>(end - p) < n) return 0xFFFD;
  for (std::size_t k = 1; k < n; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0xFFFD;
    c = c << 6 | (p[k] & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
  length = n;
  return c;
}

// Appends c (at most U+10FFFF, no surrogate) as UTF-8.
inline void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace pewrol::utf8
