// codepage.cpp - the code page tables and the conversions between them.
#include "codepage.h"

namespace {
constexpr unsigned char q = '?';  // no Windows-1252 form
}  // namespace

// Code page 437: the IBM PC's own. Box drawing, blocks, most Greek letters and
// mathematical signs have no Windows-1252 form.
const dos_table cp437_to_1252 = {{
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7,  // 80 Ç ü é â ä à å ç
    0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,  // 88 ê ë è ï î ì Ä Å
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9,  // 90 É æ Æ ô ö ò û ù
    0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, q, 0x83,  // 98 ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA,  // A0 á í ó ú ñ Ñ ª º
    0xBF, q, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,  // A8 ¿ ⌐ ¬ ½ ¼ ¡ « »
    q, q, q, q, q, q, q, q,  // B0 ░ ▒ ▓ │ ┤ ╡ ╢ ╖
    q, q, q, q, q, q, q, q,  // B8 ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    q, q, q, q, q, q, q, q,  // C0 └ ┴ ┬ ├ ─ ┼ ╞ ╟
    q, q, q, q, q, q, q, q,  // C8 ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    q, q, q, q, q, q, q, q,  // D0 ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫
    q, q, q, q, q, q, q, q,  // D8 ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    q, 0xDF, q, q, q, q, 0xB5, q,  // E0 α ß Γ π Σ σ µ τ
    q, q, q, q, q, q, q, q,  // E8 Φ Θ Ω δ ∞ φ ε ∩
    q, 0xB1, q, q, q, q, 0xF7, q,  // F0 ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈
    0xB0, q, 0xB7, q, q, 0xB2, q, 0xA0,  // F8 ° ∙ · √ ⁿ ² ■ nbsp
}};

// Code page 850: DOS's Western European page, Latin-1's letters in other places.
const dos_table cp850_to_1252 = {{
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7,  // 80 Ç ü é â ä à å ç
    0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,  // 88 ê ë è ï î ì Ä Å
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9,  // 90 É æ Æ ô ö ò û ù
    0xFF, 0xD6, 0xDC, 0xF8, 0xA3, 0xD8, 0xD7, 0x83,  // 98 ÿ Ö Ü ø £ Ø × ƒ
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA,  // A0 á í ó ú ñ Ñ ª º
    0xBF, 0xAE, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,  // A8 ¿ ® ¬ ½ ¼ ¡ « »
    q, q, q, q, q, 0xC1, 0xC2, 0xC0,  // B0 ░ ▒ ▓ │ ┤ Á Â À
    0xA9, q, q, q, q, 0xA2, 0xA5, q,  // B8 © ╣ ║ ╗ ╝ ¢ ¥ ┐
    q, q, q, q, q, q, 0xE3, 0xC3,  // C0 └ ┴ ┬ ├ ─ ┼ ã Ã
    q, q, q, q, q, q, q, 0xA4,  // C8 ╚ ╔ ╩ ╦ ╠ ═ ╬ ¤
    0xF0, 0xD0, 0xCA, 0xCB, 0xC8, q, 0xCD, 0xCE,  // D0 ð Ð Ê Ë È ı Í Î
    0xCF, q, q, q, q, 0xA6, 0xCC, q,  // D8 Ï ┘ ┌ █ ▄ ¦ Ì ▀
    0xD3, 0xDF, 0xD4, 0xD2, 0xF5, 0xD5, 0xB5, 0xFE,  // E0 Ó ß Ô Ò õ Õ µ þ
    0xDE, 0xDA, 0xDB, 0xD9, 0xFD, 0xDD, 0xAF, 0xB4,  // E8 Þ Ú Û Ù ý Ý ¯ ´
    0xAD, 0xB1, q, 0xBE, 0xB6, 0xA7, 0xF7, 0xB8,  // F0 shy ± ‗ ¾ ¶ § ÷ ¸
    0xB0, 0xA8, 0xB7, 0xB9, 0xB3, 0xB2, q, 0xA0,  // F8 ° ¨ · ¹ ³ ² ■ nbsp
}};

namespace {
constexpr char32_t none = 0xFFFD;
// Windows-1252's bytes 0x80-0x9F, where it departs from ISO 8859-1.
constexpr std::array<char32_t, 32> w1252_high = {
    0x20AC, none,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, none,   0x017D, none,    // 88
    none,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, none,   0x017E, 0x0178,  // 98
};
}  // namespace

const dos_table* dos_table_of(charset cs) {
  switch (cs) {
    case charset::cp437: return &cp437_to_1252;
    case charset::cp850: return &cp850_to_1252;
    default: return nullptr;
  }
}

void map_dos(const dos_table& t, char* p, std::size_t n, unmapped_count& count) {
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    if (b < 0x80) continue;
    const unsigned char w = t[b - 0x80u];
    if (w == q) ++count.n;
    p[i] = static_cast<char>(w);
  }
}

int to_cp1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  if (c == none) return -1;
  for (std::size_t i = 0; i < w1252_high.size(); ++i)
    if (w1252_high[i] == c) return static_cast<int>(0x80 + i);
  return -1;
}

char32_t from_cp1252(unsigned char b) { return b >= 0x80 && b < 0xA0 ? w1252_high[b - 0x80u] : b; }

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
