// household/ - a household as the directory printed it, its text in the outputs' forms, and what a run notes.
//
// address.cpp - the rules that read an address line as a part of the address.
#include "household/address.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "household/blank.h"
#include "household/bytes16.h"

namespace pewrol {

namespace {
// What each byte may be in a line of each kind, one bit a kind.
enum : unsigned char {
  digit_ = 1,     // 0-9
  upper_ = 2,     // A-Z
  lower_ = 4,     // a-z
  phone_ = 8,     // besides the digits in a phone number: blanks ( ) - . + /
  atext_ = 16,    // besides letters and digits in an e-mail's local part (RFC 5322's atext)
  place_ = 32,    // in a locality: its letters, blanks . ' -
  blank_ = 64,    // a blank inside a line
  letter_ = 128,  // a letter of a locality: ASCII, or any byte above it (the accented
                  // letters of each code page the directory may be in)
};
constexpr std::array<unsigned char, 256> kinds = [] {
  std::array<unsigned char, 256> k{};
  for (int c = '0'; c <= '9'; ++c) k[c] |= digit_;
  for (int c = 'A'; c <= 'Z'; ++c) k[c] |= upper_ | letter_ | place_;
  for (int c = 'a'; c <= 'z'; ++c) k[c] |= lower_ | letter_ | place_;
  for (int c = 0x80; c <= 0xFF; ++c) k[c] |= letter_ | place_;
  for (const char c : std::string_view(" \t()-.+/")) k[static_cast<unsigned char>(c)] |= phone_;
  for (const char c : std::string_view("!#$%&'*+-/=?^_`{|}~")) k[static_cast<unsigned char>(c)] |= atext_;
  for (const char c : std::string_view(" \t.'-")) k[static_cast<unsigned char>(c)] |= place_;
  k[' '] |= blank_;
  k['\t'] |= blank_;
  return k;
}();
bool is(char c, unsigned char kind) { return kinds[static_cast<unsigned char>(c)] & kind; }
bool digit(char c) { return is(c, digit_); }
bool upper(char c) { return is(c, upper_); }
bool space(char c) { return is(c, blank_); }
char lower(char c) { return upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// The length of the postal code at the end of s, after a blank: 99999,
// 99999-9999, or A9A 9A9 (A9A9A9 too); 0 when there is none.
std::size_t postal_code_size(std::string_view s) {
  const std::size_t n = s.size();
  auto d = [&](std::size_t k) { return digit(s[n - k]); };  // the k-th byte from the end
  auto u = [&](std::size_t k) { return upper(s[n - k]); };
  auto after_blank = [&](std::size_t size) { return n > size && space(s[n - size - 1]) ? size : 0; };
  if (n < 6 || !d(1)) return 0;
  if (d(2)) {  // a ZIP code
    if (!d(3) || !d(4)) return 0;
    if (d(5)) return after_blank(5);
    return n > 10 && s[n - 5] == '-' && d(6) && d(7) && d(8) && d(9) && d(10) ? after_blank(10) : 0;
  }
  if (!u(2) || !d(3)) return 0;  // a Canadian code ends in 9A9
  if (s[n - 4] == ' ') return n > 7 && u(5) && d(6) && u(7) ? after_blank(7) : 0;
  return u(4) && d(5) && u(6) ? after_blank(6) : 0;
}

// The rules on a line without blanks at either end, the bytes p[from, to),
// of which up to the next multiple of sixteen of `to` may be read: the room of
// a field, or a copy as wide.

// 0xFF in the bytes of the sixteen at p + k that are among p[from, to).
bytes16::vec within(std::size_t k, std::size_t from, std::size_t to) {
  auto clip = [k](std::size_t at) { return at <= k ? 0 : std::min<std::size_t>(at - k, 16); };
  return bytes16::first(clip(to)) & ~bytes16::first(clip(from));
}

// A phone number's bytes: the digits, blanks and ( ) - . + /.
bool phone_byte(char c) { return is(c, digit_ | phone_); }

bool phone_line(const char* p, std::size_t from, std::size_t to) {
  // A phone number, and its extension, end in a digit: most streets do not.
  if (from == to || !digit(p[to - 1])) return false;
  std::size_t digits = 0;
  std::size_t i = phone_run(p, from, to, digits);
  const std::string_view s(p + from, to - from);
  i -= from;
  if (digits < 7 || digits > 15) return false;
  if (i == s.size()) return true;
  // An extension: "x" or "ext", perhaps a dot and blanks, then digits to the end.
  if (lower(s[i]) == 'x')
    i += 1;
  else if (s.size() - i >= 3 && lower(s[i]) == 'e' && lower(s[i + 1]) == 'x' && lower(s[i + 2]) == 't')
    i += 3;
  else
    return false;
  if (i < s.size() && s[i] == '.') ++i;
  while (i < s.size() && space(s[i])) ++i;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (!digit(s[i])) return false;
  return true;
}

bool email_line(std::string_view s) {
  // The domain ends in a letter; in the local part, atext and dots, no dot
  // first, last or twice. A blank, which most lines have early, ends the look
  // at once.
  if (s.empty() || !is(s.back(), upper_ | lower_)) return false;
  std::size_t at = 0;
  char prev = '.';
  for (; at < s.size() && s[at] != '@'; ++at) {
    const char c = s[at];
    if (c == '.' ? prev == '.' : !is(c, digit_ | upper_ | lower_ | atext_)) return false;
    prev = c;
  }
  if (at == s.size() || prev == '.') return false;
  // The domain: two or more labels of letters, digits and inner hyphens; the
  // last one letters only, at least two.
  std::size_t labels = 0, label_len = 0;
  bool letters_only = true;
  prev = '.';
  for (const char c : s.substr(at + 1)) {
    if (c == '.') {
      if (label_len == 0 || prev == '-') return false;
      ++labels;
      label_len = 0;
      letters_only = true;
    } else if (is(c, digit_ | upper_ | lower_) || (c == '-' && label_len > 0)) {
      ++label_len;
      letters_only = letters_only && !digit(c) && c != '-';
    } else {
      return false;
    }
    prev = c;
  }
  return labels >= 1 && label_len >= 2 && letters_only;
}

bool city_line(const char* p, std::size_t from, std::size_t to, std::string_view& city, std::string_view& region,
               std::string_view& postal_code) {
  std::string_view s(p + from, to - from);
  const std::size_t size = postal_code_size(s);
  if (size == 0) return false;
  const std::string_view postal = s.substr(s.size() - size);
  s.remove_suffix(size);
  auto drop_blanks = [&s] {
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
  };
  drop_blanks();
  // Two capital letters, after a blank or the comma.
  if (s.size() < 3 || !upper(s[s.size() - 1]) || !upper(s[s.size() - 2])) return false;
  const std::string_view reg = s.substr(s.size() - 2);
  s.remove_suffix(2);
  if (!space(s.back()) && s.back() != ',') return false;
  drop_blanks();
  if (!s.empty() && s.back() == ',') s.remove_suffix(1);
  drop_blanks();
  // The locality, beginning with a letter.
  if (s.empty() || !is(s.front(), letter_)) return false;
  for (const char c : s)
    if (!is(c, place_)) return false;
  city = s;
  region = reg;
  postal_code = postal;
  return true;
}
}  // namespace

std::size_t plain_phone_run(const char* p, std::size_t from, std::size_t to, std::size_t& digits) {
  digits = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (!phone_byte(p[i])) return i;
    digits += digit(p[i]);
  }
  return to;
}

std::size_t fast_phone_run(const char* p, std::size_t from, std::size_t to, std::size_t& digits) {
  // Sixteen bytes at a time, from the multiple of sixteen at or below `from`.
  digits = 0;
  namespace b = bytes16;
  for (std::size_t k = from & ~std::size_t{15}; k < to; k += 16) {
    const b::vec v = b::load(p + k), in_line = within(k, from, to);
    const b::vec digits_in = b::in(v, '0', 10) & in_line;
    // ( ) + - . / and the digits lie in 0x28-0x39, with * and , among them.
    const b::vec phone = (b::in(v, '(', 0x12) & ~b::is(v, '*') & ~b::is(v, ',')) | b::is(v, ' ') | b::is(v, '\t');
    if (const b::vec other = ~phone & in_line; b::any(other)) {
      const std::size_t at = b::first_set(other);
      digits += b::count(digits_in & b::first(at));
      return k + at;
    }
    digits += b::count(digits_in);
  }
  return to;
}

bool plain_has_at(const char* p, std::size_t from, std::size_t to) {
  return std::find(p + from, p + to, '@') != p + to;
}

bool fast_has_at(const char* p, std::size_t from, std::size_t to) {
  for (std::size_t k = from & ~std::size_t{15}; k < to; k += 16)
    if (bytes16::any(bytes16::is(bytes16::load(p + k), '@') & within(k, from, to))) return true;
  return false;
}

// A copy of `line` with room to read sixteen bytes at a time, and the line in it
// without the blanks at either end.
struct roomy {
  explicit roomy(std::string_view line) : bytes(line) {
    bytes.resize(line.size() + 16);
    const std::string_view t = trimmed(line);
    from = static_cast<std::size_t>(t.data() - line.data());
    to = from + t.size();
  }
  std::string bytes;
  std::size_t from, to;
};

bool is_phone(std::string_view line) {
  const roomy r(line);
  return phone_line(r.bytes.data(), r.from, r.to);
}
bool is_email(std::string_view line) { return email_line(trimmed(line)); }
bool read_city_line(std::string_view line, std::string_view& city, std::string_view& region,
                    std::string_view& postal_code) {
  const roomy r(line);
  if (!city_line(r.bytes.data(), r.from, r.to, city, region, postal_code)) return false;
  // The parts as views of `line` itself.
  auto of_line = [&](std::string_view& part) { part = line.substr(static_cast<std::size_t>(part.data() - r.bytes.data()), part.size()); };
  of_line(city);
  of_line(region);
  of_line(postal_code);
  return true;
}

void read_address(const household& f, address& a) {
  const std::size_t n = f.address_count();
  a.parts.resize(n);
  a.city_line = address::none;
  a.phone = address::none;
  a.email = address::none;
  a.streets = n;
  a.extras = 0;
  // One at a time: a chain would copy each from the one before, reading back
  // what was only just stored.
  a.city = {};
  a.region = {};
  a.postal_code = {};
  std::size_t last_other = address::none;
  for (std::size_t i = 0; i < n; ++i) {
    // A field has no blanks at its end (its first character aside): the
    // line without its leading ones is trimmed at both ends.
    const field& line = f.address(i);
    const char* p = line.data();
    const std::size_t to = line.size(), from = address::lead(line);
    // Most lines are streets and city lines, which begin with a letter or end
    // in one, and hold no '@': the rules that would turn them down are not
    // called for them.
    const bool may_be_phone = from < to && digit(p[to - 1]) && is(p[from], digit_ | phone_);
    const bool may_be_email = from < to && is(p[to - 1], upper_ | lower_) && has_at(p, from, to);
    std::size_t* first = may_be_phone && phone_line(p, from, to)                             ? &a.phone
                         : may_be_email && email_line(std::string_view(p + from, to - from)) ? &a.email
                                                                                             : nullptr;
    a.parts[i] = line_part::street;
    if (!first) {
      last_other = i;
      continue;
    }
    a.parts[i] = *first != address::none ? line_part::extra : first == &a.phone ? line_part::phone : line_part::email;
    if (*first == address::none) *first = i;
    a.extras += a.parts[i] == line_part::extra;
    --a.streets;
  }
  if (last_other == address::none) return;
  const field& line = f.address(last_other);
  std::memcpy(a.city_copy.data(), line.data(), field::room);
  if (city_line(a.city_copy.data(), address::lead(line), line.size(), a.city, a.region, a.postal_code)) {
    a.parts[last_other] = line_part::city;
    a.city_line = last_other;
    --a.streets;
  }
}

}  // namespace pewrol
