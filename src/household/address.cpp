// household/ - a household as the directory printed it, its text in the outputs' forms, and what a run notes.
//
// address.cpp - the rules that read an address line as a part of the address.
#include "household/address.h"

#include <algorithm>
#include <array>
#include <string>

namespace pewrol {

namespace {
// What each byte value can be in the parts of an address, one bit a class,
// so that a rule looks a byte up once instead of comparing it with each.
enum : unsigned char {
  is_digit = 1,
  is_letter = 2,           // an ASCII letter
  is_space = 4,            // a blank or a tab
  is_phone_mark = 8,       // ( ) - . + / in a phone number
  is_city_mark = 16,       // . ' - in a city's name
  is_beyond_ascii = 32,    // a byte of a letter beyond ASCII: the UTF-8 of every such character
  is_atext_mark = 64,      // the marks an e-mail address's local part allows
};
constexpr std::array<unsigned char, 256> byte_class = [] {
  std::array<unsigned char, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] |= is_digit;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] |= is_letter;
  for (int c = 'a'; c <= 'z'; ++c) t[c] |= is_letter;
  t[' '] |= is_space;
  t['\t'] |= is_space;
  for (const char c : std::string_view("()-.+/")) t[static_cast<unsigned char>(c)] |= is_phone_mark;
  for (const char c : std::string_view(".'-")) t[static_cast<unsigned char>(c)] |= is_city_mark;
  for (int c = 0x80; c <= 0xFF; ++c) t[c] |= is_beyond_ascii;
  for (const char c : std::string_view("!#$%&'*+-/=?^_`{|}~")) t[static_cast<unsigned char>(c)] |= is_atext_mark;
  return t;
}();
bool of_class(char c, unsigned char classes) { return (byte_class[static_cast<unsigned char>(c)] & classes) != 0; }

bool digit(char c) { return of_class(c, is_digit); }
bool ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool ascii_letter(char c) { return of_class(c, is_letter); }
bool space(char c) { return of_class(c, is_space); }
char lower(char c) { return ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
bool beyond_ascii(char c) { return of_class(c, is_beyond_ascii); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}
std::string_view trim_back(std::string_view s) {
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// s and t the same but for the case of their letters: ASCII, and the
// capitals of Latin-1 (UTF-8 C3 80 to C3 9E, but for the multiplication sign),
// which are their small letters less 0x20 in the second byte.
bool same_but_case(std::string_view s, std::string_view t) {
  if (s.size() != t.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char a = lower(s[i]), b = lower(t[i]);
    if (i > 0 && s[i - 1] == '\xC3' && t[i - 1] == '\xC3') {
      auto fold = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x80 && u <= 0x9E && u != 0x97 ? static_cast<char>(u + 0x20) : c;
      };
      a = fold(a);
      b = fold(b);
    }
    if (a != b) return false;
  }
  return true;
}

// A label in front of a phone number or an e-mail address: a word that
// is_label(word in small letters) takes, and a colon or a dot after it, or
// blanks. The rest of the line in `rest`, and the label as printed in `label`.
template <class Is_label>
bool labelled(std::string_view s, Is_label is_label, std::string_view& label, std::string_view& rest) {
  constexpr std::size_t longest = 9;  // "telephone"
  char word[longest];
  std::size_t n = 0;
  while (n < s.size() && (ascii_letter(s[n]) || s[n] == '-')) {
    if (n == longest) return false;
    word[n] = lower(s[n]);
    ++n;
  }
  if (n == 0 || n == s.size() || !is_label(std::string_view(word, n))) return false;
  std::size_t i = n;
  if (s[i] == ':' || s[i] == '.') ++i;
  if (i == n && !space(s[i])) return false;
  while (i < s.size() && space(s[i])) ++i;
  if (i == s.size()) return false;
  label = s.substr(0, n);
  rest = s.substr(i);
  return true;
}

bool phone_label(std::string_view w) {
  switch (w.size()) {
    case 3: return w == "tel" || w == "fax";
    case 4: return w == "home" || w == "cell" || w == "work" || w == "main";
    case 5: return w == "pager" || w == "phone";
    case 6: return w == "mobile" || w == "office";
    case 8: return w == "cellular" || w == "business";
    case 9: return w == "telephone";
    default: return false;
  }
}
bool email_label(std::string_view w) { return w == "e-mail" || w == "email" || w == "mail"; }

// A phone number, s without blanks at either end: digits, blanks and
// ( ) - . + /, 7 to 15 digits, then perhaps an extension.
[[gnu::always_inline]] inline bool phone_number_line(std::string_view s) {
  if (s.empty() || !digit(s.back())) return false;
  std::size_t i = 0, digits = 0;
  for (; i < s.size(); ++i) {
    const unsigned char k = byte_class[static_cast<unsigned char>(s[i])];
    if (!(k & (is_digit | is_space | is_phone_mark))) break;
    digits += k & is_digit;
  }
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

// One e-mail address: in the local part atext and dots (no dot first, last or
// twice), one '@', a domain of two labels or more of letters, digits and
// inner hyphens, the last of letters only, two at least.
bool email_address(std::string_view s) {
  if (s.empty() || !ascii_letter(s.back())) return false;
  std::size_t at = 0;
  char prev = '.';
  for (; at < s.size() && s[at] != '@'; ++at) {
    const char c = s[at];
    if (c == '.' ? prev == '.' : !of_class(c, is_letter | is_digit | is_atext_mark))
      return false;
    prev = c;
  }
  if (at == 0 || at == s.size() || prev == '.') return false;
  std::size_t labels = 0, label_len = 0;
  bool letters_only = true;
  prev = '.';
  for (const char c : s.substr(at + 1)) {
    if (c == '.') {
      if (label_len == 0 || prev == '-') return false;
      ++labels;
      label_len = 0;
      letters_only = true;
    } else if (ascii_letter(c) || digit(c) || (c == '-' && label_len > 0)) {
      ++label_len;
      letters_only = letters_only && ascii_letter(c);
    } else {
      return false;
    }
    prev = c;
  }
  return labels >= 1 && label_len >= 2 && letters_only;
}

// The states of the United States (with its district, territories and the
// forces' postal regions) and the provinces and territories of Canada, by
// code and by name (Canada's in English and in French).
enum class country : unsigned char { us, canada };
struct region_name {
  std::string_view text;
  country of;
};
constexpr region_name region_codes[] = {
    {"AL", country::us}, {"AK", country::us}, {"AZ", country::us}, {"AR", country::us}, {"CA", country::us},
    {"CO", country::us}, {"CT", country::us}, {"DE", country::us}, {"DC", country::us}, {"FL", country::us},
    {"GA", country::us}, {"HI", country::us}, {"ID", country::us}, {"IL", country::us}, {"IN", country::us},
    {"IA", country::us}, {"KS", country::us}, {"KY", country::us}, {"LA", country::us}, {"ME", country::us},
    {"MD", country::us}, {"MA", country::us}, {"MI", country::us}, {"MN", country::us}, {"MS", country::us},
    {"MO", country::us}, {"MT", country::us}, {"NE", country::us}, {"NV", country::us}, {"NH", country::us},
    {"NJ", country::us}, {"NM", country::us}, {"NY", country::us}, {"NC", country::us}, {"ND", country::us},
    {"OH", country::us}, {"OK", country::us}, {"OR", country::us}, {"PA", country::us}, {"RI", country::us},
    {"SC", country::us}, {"SD", country::us}, {"TN", country::us}, {"TX", country::us}, {"UT", country::us},
    {"VT", country::us}, {"VA", country::us}, {"WA", country::us}, {"WV", country::us}, {"WI", country::us},
    {"WY", country::us}, {"PR", country::us}, {"GU", country::us}, {"VI", country::us}, {"AS", country::us},
    {"MP", country::us}, {"AA", country::us}, {"AE", country::us}, {"AP", country::us},
    {"AB", country::canada}, {"BC", country::canada}, {"MB", country::canada}, {"NB", country::canada},
    {"NL", country::canada}, {"NS", country::canada}, {"NT", country::canada}, {"NU", country::canada},
    {"ON", country::canada}, {"PE", country::canada}, {"QC", country::canada}, {"SK", country::canada},
    {"YT", country::canada}, {"PQ", country::canada}, {"NF", country::canada},
};
constexpr region_name region_names[] = {
    {"Alabama", country::us}, {"Alaska", country::us}, {"Arizona", country::us}, {"Arkansas", country::us},
    {"California", country::us}, {"Colorado", country::us}, {"Connecticut", country::us},
    {"Delaware", country::us}, {"District of Columbia", country::us}, {"Florida", country::us},
    {"Georgia", country::us}, {"Hawaii", country::us}, {"Idaho", country::us}, {"Illinois", country::us},
    {"Indiana", country::us}, {"Iowa", country::us}, {"Kansas", country::us}, {"Kentucky", country::us},
    {"Louisiana", country::us}, {"Maine", country::us}, {"Maryland", country::us},
    {"Massachusetts", country::us}, {"Michigan", country::us}, {"Minnesota", country::us},
    {"Mississippi", country::us}, {"Missouri", country::us}, {"Montana", country::us}, {"Nebraska", country::us},
    {"Nevada", country::us}, {"New Hampshire", country::us}, {"New Jersey", country::us},
    {"New Mexico", country::us}, {"New York", country::us}, {"North Carolina", country::us},
    {"North Dakota", country::us}, {"Ohio", country::us}, {"Oklahoma", country::us}, {"Oregon", country::us},
    {"Pennsylvania", country::us}, {"Rhode Island", country::us}, {"South Carolina", country::us},
    {"South Dakota", country::us}, {"Tennessee", country::us}, {"Texas", country::us}, {"Utah", country::us},
    {"Vermont", country::us}, {"Virginia", country::us}, {"Washington", country::us},
    {"West Virginia", country::us}, {"Wisconsin", country::us}, {"Wyoming", country::us},
    {"Puerto Rico", country::us}, {"Guam", country::us},
    {"Alberta", country::canada}, {"British Columbia", country::canada}, {"Manitoba", country::canada},
    {"New Brunswick", country::canada}, {"Newfoundland and Labrador", country::canada},
    {"Newfoundland", country::canada}, {"Nova Scotia", country::canada},
    {"Northwest Territories", country::canada}, {"Nunavut", country::canada}, {"Ontario", country::canada},
    {"Prince Edward Island", country::canada}, {"Quebec", country::canada}, {"Qu\xC3\xA9" "bec", country::canada},
    {"Saskatchewan", country::canada}, {"Yukon", country::canada},
    {"Colombie-Britannique", country::canada}, {"Nouveau-Brunswick", country::canada},
    {"Terre-Neuve-et-Labrador", country::canada}, {"Nouvelle-\xC3\x89" "cosse", country::canada},
    {"Territoires du Nord-Ouest", country::canada},
    {"\xC3\x8Ele-du-Prince-\xC3\x89" "douard", country::canada},
};

// The postal code at the end of s, after a blank, and the country it is of;
// its length, 0 when there is none.
std::size_t postal_code_at_end(std::string_view s, country& of) {
  const std::size_t n = s.size();
  auto d = [&](std::size_t k) { return n >= k && digit(s[n - k]); };  // the k-th byte from the end
  auto l = [&](std::size_t k) { return n >= k && ascii_letter(s[n - k]); };
  auto after_blank = [&](std::size_t size) { return n > size && space(s[n - size - 1]) ? size : 0; };
  if (d(1) && d(2) && d(3) && d(4)) {
    of = country::us;
    // ZIP+4: 12345-6789.
    if (n > 5 && s[n - 5] == '-' && d(6) && d(7) && d(8) && d(9) && d(10) && !d(11)) return after_blank(10);
    if (d(5)) return d(6) ? 0 : after_blank(5);
  }
  of = country::canada;
  if (!(d(1) && l(2) && d(3))) return 0;
  if (l(4) && d(5) && l(6)) return after_blank(6);
  if (n > 4 && s[n - 4] == ' ' && l(5) && d(6) && l(7)) return after_blank(7);
  return 0;
}

// What two letters stand for as a region's code: 0 none, else 1 + the country.
constexpr std::array<unsigned char, 26 * 26> code_table = [] {
  std::array<unsigned char, 26 * 26> t{};
  for (const region_name& r : region_codes)
    t[static_cast<std::size_t>((r.text[0] - 'A') * 26 + (r.text[1] - 'A'))] = static_cast<unsigned char>(1 + static_cast<int>(r.of));
  return t;
}();

// Whether `region` (as printed) names a region of the country `of`: a
// state's or province's code or name in any case, or two capitals of none.
[[gnu::always_inline]] inline bool region_of(std::string_view region, country of) {
  if (region.size() == 2) {
    if (!ascii_letter(region[0]) || !ascii_letter(region[1])) return false;
    const unsigned char known = code_table[static_cast<std::size_t>((lower(region[0]) - 'a') * 26 + (lower(region[1]) - 'a'))];
    if (known) return known == 1 + static_cast<int>(of);
    return ascii_upper(region[0]) && ascii_upper(region[1]);
  }
  for (const region_name& r : region_names)
    if (same_but_case(region, r.text)) return r.of == of;
  return false;
}

// A city's name: a letter first, then letters, blanks and . ' - only.
bool city_name(std::string_view s) {
  if (s.empty() || !(ascii_letter(s.front()) || beyond_ascii(s.front()))) return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return of_class(c, is_letter | is_beyond_ascii | is_space | is_city_mark); });
}

// The rules a line is tried for are inlined into address_parts(), which
// tries every address line.
[[gnu::always_inline]] inline bool city_line(std::string_view s, std::string_view& city, std::string_view& region,
                                             std::string_view& code) {
  country of;
  const std::size_t size = postal_code_at_end(s, of);
  if (size == 0) return false;
  const std::string_view postal = s.substr(s.size() - size);
  std::string_view rest = trim_back(s.substr(0, s.size() - size));
  // What stands before the region: the city, then a comma, or blanks, or both.
  auto city_before = [&](std::string_view before, bool needs_blank) {
    const bool blank = !before.empty() && space(before.back());
    before = trim_back(before);
    const bool comma = !before.empty() && before.back() == ',';
    if (comma) before = trim_back(before.substr(0, before.size() - 1));
    if (needs_blank && !blank && !comma) return false;
    if (!city_name(before)) return false;
    city = before;
    return true;
  };
  // In brackets: "Montréal (Québec)".
  if (!rest.empty() && rest.back() == ')') {
    const std::size_t open = rest.rfind('(');
    if (open == std::string_view::npos) return false;
    const std::string_view inside = trim(rest.substr(open + 1, rest.size() - open - 2));
    if (!region_of(inside, of) || !city_before(rest.substr(0, open), false)) return false;
    region = inside;
    code = postal;
    return true;
  }
  // The region: two letters of a code, or a name that may be of several
  // words, the longest that ends the rest.
  std::string_view found;
  std::size_t last_word = rest.size();
  while (last_word > 0 && ascii_letter(rest[last_word - 1])) --last_word;
  if (rest.size() - last_word == 2) {
    const std::string_view two = rest.substr(last_word);
    if (rest.size() >= 3 && region_of(two, of)) found = two;
  } else if (rest.size() - last_word > 2) {
    const char last = lower(rest.back());
    for (const region_name& r : region_names) {
      if (r.of != of || lower(r.text.back()) != last || r.text.size() <= found.size() || r.text.size() >= rest.size())
        continue;
      const std::string_view end = rest.substr(rest.size() - r.text.size());
      const char before = rest[rest.size() - r.text.size() - 1];
      if ((space(before) || before == ',') && same_but_case(end, r.text)) found = end;
    }
  }
  if (found.empty() || !city_before(rest.substr(0, rest.size() - found.size()), true)) return false;
  region = found;
  code = postal;
  return true;
}
// A phone, s without blanks at either end.
[[gnu::always_inline]] inline bool phone(std::string_view s, std::string_view& number, std::string_view& kind) {
  if (phone_number_line(s)) {
    number = s;
    kind = {};
    return true;
  }
  std::string_view label, rest;
  if (!labelled(s, phone_label, label, rest) || !phone_number_line(rest)) return false;
  number = rest;
  kind = label;
  return true;
}

// An e-mail, s without blanks at either end.
bool email(std::string_view s, std::string_view& found) {
  std::string_view label, rest;
  if (email_address(s))
    found = s;
  else if (labelled(s, email_label, label, rest) && email_address(rest))
    found = rest;
  else
    return false;
  return true;
}
}  // namespace

bool read_phone(std::string_view line, std::string_view& number, std::string_view& kind) {
  return phone(trim(line), number, kind);
}

bool read_email(std::string_view line, std::string_view& found) { return email(trim(line), found); }

bool read_city_line(std::string_view line, std::string_view& city, std::string_view& region,
                    std::string_view& postal_code) {
  return city_line(trim(line), city, region, postal_code);
}

void address_parts(address& a, std::span<const address_line_text> lines) {
  a.clear();
  // One pass: each line is a phone, an e-mail or a postal line, and the
  // last postal line that reads as a city line is the city line. An e-mail
  // ends in a letter, a phone and a postal code in a digit: a line is
  // tried only for what its last byte allows.
  std::size_t city = address::none, city_postal = 0;
  std::string_view c, r, p;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view s = trim(lines[i].text);
    if (!s.empty()) {
      const unsigned char last = byte_class[static_cast<unsigned char>(s.back())];
      if (last & is_letter) {
        std::string_view mail;
        if (s.find('@') != std::string_view::npos && email(s, mail)) {
          a.kinds.push_back(line_kind::email);
          a.emails.push_back(mail);
          continue;
        }
      } else if (last & is_digit) {
        std::string_view number, kind;
        if (phone(s, number, kind)) {
          a.kinds.push_back(line_kind::phone);
          a.phones.push_back({number, kind, lines[i].line});
          continue;
        }
        if (city_line(s, c, r, p)) {
          city = i;
          city_postal = a.postal_lines.size();
          a.city = c;
          a.region = r;
          a.postal_code = p;
        }
      }
    }
    if (a.first_postal == address::none) a.first_postal = i;
    a.kinds.push_back(line_kind::postal);
    a.postal_lines.push_back(s);
  }
  // The postal lines after the city line are notes.
  if (city != address::none) {
    a.kinds[city] = line_kind::city;
    for (std::size_t i = city + 1; i < lines.size(); ++i)
      if (a.kinds[i] == line_kind::postal) a.kinds[i] = line_kind::note;
    a.notes.assign(a.postal_lines.begin() + static_cast<std::ptrdiff_t>(city_postal) + 1, a.postal_lines.end());
    a.postal_lines.resize(city_postal + 1);
  }
  a.city_line = city;
}

}  // namespace pewrol
