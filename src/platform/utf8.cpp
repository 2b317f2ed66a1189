// platform/ - the seam to the operating system, and the values every folder above it shares.
//
// utf8.cpp - one UTF-8 character read or written.
#include "platform/utf8.h"

namespace pewrol {

void put_utf8(std::string& out, char32_t c) {
  auto add = [&](char32_t v) { out += static_cast<char>(v); };
  if (c < 0x80) {
    add(c);
  } else if (c < 0x800) {
    add(0xC0 | c >> 6);
    add(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    add(0xE0 | c >> 12);
    add(0x80 | (c >> 6 & 0x3F));
    add(0x80 | (c & 0x3F));
  } else {
    add(0xF0 | c >> 18);
    add(0x80 | (c >> 12 & 0x3F));
    add(0x80 | (c >> 6 & 0x3F));
    add(0x80 | (c & 0x3F));
  }
}

std::size_t decode_utf8(const unsigned char* s, std::size_t avail, bool at_end, char32_t& c) {
  c = 0xFFFD;
  const unsigned b = s[0];
  if (b < 0x80) {
    c = b;
    return 1;
  }
  utf8_lead l;
  if (!utf8_lead_of(s[0], l)) return 1;  // a continuation byte or no lead byte at all
  const std::size_t len = l.len;
  char32_t v = b & (0x7Fu >> len);
  for (std::size_t i = 1; i < len; ++i) {
    if (i == avail) return at_end ? i : 0;
    const unsigned n = s[i];
    if (n < (i == 1 ? l.lo : 0x80) || n > (i == 1 ? l.hi : 0xBF)) return i;
    v = v << 6 | (n & 0x3F);
  }
  c = v;
  return len;
}

}  // namespace pewrol
