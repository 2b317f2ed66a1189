// household/ - a household as the directory printed it, its text in the outputs' forms, and what a run notes.
//
// title_case.cpp - the two cases of the letters the names of a directory
// hold, and the words of a name cased one by one.
#include "household/title_case.h"

#include <array>
#include <vector>

#include "platform/utf8.h"

namespace pewrol {

namespace {

// Letters whose two cases stand side by side, upper case first: first, first
// + 1, then first + 2, first + 3, up to last.
struct pairs {
  char32_t first, last;
};
constexpr std::array<pairs, 11> paired = {{
    {0x100, 0x12F},    // Latin Extended-A: Ā ā ... Į į
    {0x132, 0x137},    // Ĳ ĳ ... Ķ ķ
    {0x139, 0x148},    // Ĺ ĺ ... Ň ň
    {0x14A, 0x177},    // Ŋ ŋ ... Ŷ ŷ (Ő ő, Š š among them)
    {0x179, 0x17E},    // Ź ź ... Ž ž
    {0x200, 0x21F},    // Latin Extended-B: Ȁ ȁ ... Ș ș, Ț ț ... Ȟ ȟ
    {0x460, 0x481},    // Cyrillic: Ѡ ѡ ... Ҁ ҁ
    {0x48A, 0x4BF},    // Ҋ ҋ ... Ґ ґ ... Ҿ ҿ
    {0x4D0, 0x4FF},    // Ӑ ӑ ... Ӿ ӿ
    {0x1E00, 0x1E95},  // Latin Extended Additional: Ḁ ḁ ... Ẕ ẕ
    {0x1EA0, 0x1EFF},  // Vietnamese: Ạ ạ ... Ễ ễ ... Ỿ ỿ
}};

// Upper-case letters from first to last whose lower case is `apart` further on.
struct shifted {
  char32_t first, last;
  int apart;
};
constexpr std::array<shifted, 13> shifts = {{
    {'A', 'Z', 32},
    {0xC0, 0xD6, 32},    // À ... Ö
    {0xD8, 0xDE, 32},    // Ø ... Þ
    {0x178, 0x178, 0xFF - 0x178},  // Ÿ ÿ
    {0x386, 0x386, 38},  // Ά ά
    {0x388, 0x38A, 37},  // Έ έ ... Ί ί
    {0x38C, 0x38C, 64},  // Ό ό
    {0x38E, 0x38F, 63},  // Ύ ύ, Ώ ώ
    {0x391, 0x3A1, 32},  // Α α ... Ρ ρ
    {0x3A3, 0x3AB, 32},  // Σ σ ... Ϋ ϋ
    {0x400, 0x40F, 80},  // Ѐ ѐ ... Џ џ
    {0x410, 0x42F, 32},  // А а ... Я я
    {0x3A3, 0x3A3, 0x3C2 - 0x3A3},  // and Σ ς, the sigma that ends a word, for its upper case alone
}};

constexpr char32_t sigma = 0x3C3, final_sigma = 0x3C2;
// A byte that is no UTF-8 is carried as this plus its value, past every
// character, so that it comes out as it came in.
constexpr char32_t stray_byte = 0x110000;

char32_t lower(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  for (const auto& s : shifts)
    if (c >= s.first && c <= s.last) return static_cast<char32_t>(static_cast<int>(c) + s.apart);
  for (const auto& p : paired)
    if (c >= p.first && c <= p.last && (c - p.first) % 2 == 0) return c + 1;
  if (c == 0x130) return 'i';   // İ
  if (c == 0x1E9E) return 0xDF;  // ẞ ß
  return c;
}

char32_t upper(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
  for (const auto& s : shifts) {
    const auto l = static_cast<char32_t>(static_cast<int>(s.first) + s.apart);
    if (c >= l && c <= l + (s.last - s.first)) return c - l + s.first;
  }
  for (const auto& p : paired)
    if (c > p.first && c <= p.last && (c - p.first) % 2 == 1) return c - 1;
  if (c == 0x131) return 'I';  // ı
  return c;
}

bool is_upper(char32_t c) { return lower(c) != c; }
bool is_lower(char32_t c) { return upper(c) != c; }
bool cased(char32_t c) { return is_upper(c) || is_lower(c); }

// Whether c separates the words of a name.
bool blank(char32_t c) { return c == ' ' || c == '\t' || c == 0xA0; }

// Whether a letter after c goes on with a word: c is a letter or a digit
// (or a character this file does not know, or a stray byte), not a blank,
// a mark or a sign.
bool in_word(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;  // Latin-1's controls, signs and marks
  if (c == 0x2BC) return false;                           // the apostrophe of ʼ
  if ((c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F)) return false;  // punctuation: ’ ‐ – “
  return true;
}

std::vector<char32_t> characters(std::string_view s) {
  std::vector<char32_t> cs;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* const end = p + s.size();
  while (p < end) {
    std::size_t length;
    const char32_t c = utf8::decode(p, end, length);
    cs.push_back(c == 0xFFFD && length == 1 ? stray_byte + *p : c);
    p += length;
  }
  return cs;
}

void put(std::string& out, char32_t c) {
  if (c >= stray_byte) out += static_cast<char>(c - stray_byte);
  else put_utf8(out, c);
}

// Whether the word is, in any case, one of those that stay lower case after
// a name's first word.
bool particle(const char32_t* w, std::size_t n) {
  static constexpr std::string_view particles[] = {"de", "la", "del", "van", "von", "der", "den", "du", "des", "da", "di"};
  for (const std::string_view p : particles) {
    if (p.size() != n) continue;
    std::size_t k = 0;
    while (k < n && lower(w[k]) == static_cast<char32_t>(p[k])) ++k;
    if (k == n) return true;
  }
  return false;
}

// Whether the word is the numeral of a son or grandson (II, III, IV).
bool numeral(const char32_t* w, std::size_t n) {
  const std::u32string_view word(w, n);
  return word == U"II" || word == U"III" || word == U"IV";
}

// The word w[0, n) in title case.
void case_word(std::string& out, const char32_t* w, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    const char32_t c = w[k];
    if (!cased(c)) {
      put(out, c);
    } else if (k == 0 || !in_word(w[k - 1])) {
      put(out, upper(c));
      if ((c == 'M' || c == 'm') && k + 2 < n && lower(w[k + 1]) == 'c' && cased(w[k + 2])) {
        put(out, 'c');
        put(out, upper(w[k + 2]));
        k += 2;
      }
    } else {
      char32_t l = lower(c);
      if (l == sigma && (k + 1 == n || !in_word(w[k + 1]))) l = final_sigma;
      put(out, l);
    }
  }
}

}  // namespace

bool in_capitals(std::string_view name) {
  bool capital = false;
  for (const char32_t c : characters(name)) {
    if (is_lower(c)) return false;
    capital = capital || is_upper(c);
  }
  return capital;
}

std::string title_case(std::string_view name) {
  if (!in_capitals(name)) return std::string(name);
  const std::vector<char32_t> cs = characters(name);
  std::string out;
  out.reserve(name.size());
  bool first = true;
  for (std::size_t i = 0; i < cs.size();) {
    if (blank(cs[i])) {
      put(out, cs[i++]);
      continue;
    }
    std::size_t j = i;
    while (j < cs.size() && !blank(cs[j])) ++j;
    const char32_t* w = cs.data() + i;
    const std::size_t n = j - i;
    if (!first && particle(w, n)) {
      for (std::size_t k = 0; k < n; ++k) put(out, lower(w[k]));
    } else if (!first && numeral(w, n)) {
      for (std::size_t k = 0; k < n; ++k) put(out, w[k]);
    } else {
      case_word(out, w, n);
    }
    first = false;
    i = j;
  }
  return out;
}

}  // namespace pewrol
