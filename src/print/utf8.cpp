// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
#include "print/utf8.h"

namespace pewrol::print {

char32_t next_char(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int more;
  char32_t c;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    more = 1, c = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    more = 2, c = b0 & 0x0Fu;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    more = 3, c = b0 & 0x07u;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0xFFFD;  // a continuation byte, an overlong lead (C0, C1) or a byte no UTF-8 has (F5-FF)
  }
  for (int k = 0; k < more; ++k) {
    if (i == s.size()) return 0xFFFD;
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < (k == 0 ? lo : 0x80) || b > (k == 0 ? hi : 0xBF)) return 0xFFFD;
    c = c << 6 | (b & 0x3Fu);
    ++i;
  }
  return c;
}

}  // namespace pewrol::print
