// platform/ - the seam to the operating system, and the values every folder above it shares.
//
// utf8.h - UTF-8, the program's text on every system (its names, its
// messages, its console, the outputs' text): one character read or written.
//
// A byte sequence that is no UTF-8 is read in one of two ways, each where
// the text it reads asks for it: decode_utf8 gives one U+FFFD for the longest
// start of a sequence that could have begun a character (the way the Unicode
// standard recommends, and a stream's reader can keep to across reads);
// utf8::decode gives one U+FFFD a byte.
#pragma once

#include <cstddef>
#include <string>

namespace pewrol {

// What the byte b begins in UTF-8: a character of `len` bytes whose second
// byte lies in [lo, hi] (so that no character has two forms, and none is a
// surrogate or lies past U+10FFFF); false for a byte that begins none (a
// continuation byte, C0, C1, F5 to FF). Bytes below 0x80 are one byte each.
struct utf8_lead {
  unsigned len = 1, lo = 0x80, hi = 0xBF;
};
constexpr bool utf8_lead_of(unsigned char b, utf8_lead& l) {
  l = {};
  if (b < 0x80) return true;
  if (b >= 0xC2 && b <= 0xDF) l.len = 2;
  else if (b == 0xE0) l.len = 3, l.lo = 0xA0;  // no overlong forms
  else if (b == 0xED) l.len = 3, l.hi = 0x9F;  // no surrogates
  else if (b >= 0xE1 && b <= 0xEF) l.len = 3;
  else if (b == 0xF0) l.len = 4, l.lo = 0x90;
  else if (b >= 0xF1 && b <= 0xF3) l.len = 4;
  else if (b == 0xF4) l.len = 4, l.hi = 0x8F;  // nothing past U+10FFFF
  else return false;
  return true;
}

// Decodes the UTF-8 character at s, of which `avail` bytes (one at least) are
// at hand: how many bytes it takes, with the character in c. An invalid
// sequence gives U+FFFD for its longest start that could have begun a
// character (one byte at least). 0 when the bytes are the start of a character
// that more bytes may complete, unless `at_end`: then they are an invalid
// sequence.
std::size_t decode_utf8(const unsigned char* s, std::size_t avail, bool at_end, char32_t& c);

// Appends c as UTF-8 (c must be a Unicode scalar value).
void put_utf8(std::string& out, char32_t c);

}  // namespace pewrol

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

}  // namespace pewrol::utf8
