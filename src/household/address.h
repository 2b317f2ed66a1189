// household/ - a household as the directory printed it, its text in the outputs' forms, and what a run notes.
//
// address.h - a household's address lines understood as street, city, region,
// postal code, phone and e-mail, for the writers that want them apart.
//
// The reading is conservative: a line is taken for a part only when it reads
// as that part whole, and every line that reads as nothing stays street, so
// nothing is dropped. The lines as printed stay in the household record; the
// writers that show an address whole use those.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "household/blank.h"
#include "household/bytes16.h"
#include "household/household.h"

namespace pewrol {

// What one address line was understood to be.
enum class line_part : unsigned char {
  street,  // a line of the street (and any line that reads as nothing else)
  city,    // LOCALITY, XX 99999: the city line
  phone,   // the household's phone number
  email,   // the household's e-mail address
  extra,   // a further phone number or e-mail address: known for what it is, but not whose
};

struct address {
  address() = default;
  // The city line's parts are in the address's own copy of the line.
  address(const address&) = delete;
  address& operator=(const address&) = delete;

  std::vector<line_part> parts;  // one per address line of the household, in order
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::size_t city_line = none, phone = none, email = none;  // the line of each part, or none
  std::size_t streets = 0;                                   // lines that are street
  std::size_t extras = 0;                                    // lines that are extra
  // The city line's three parts; empty without one. They point into a copy
  // of the line with field::room bytes to spare after each (for the writers
  // that read a word at a time), good until the next read_address.
  std::string_view city, region, postal_code;
  std::array<char, 2 * field::room> city_copy{};

  // Address line i without its leading blanks (a field keeps its first
  // character even when it is blank), as each part is written. Like the
  // household record it points into, it holds while the record does.
  static std::string_view text(const household& f, std::size_t i) {
    const field& line = f.address(i);
    const std::size_t from = lead(line);
    return {line.data() + from, line.size() - from};
  }
  // How many blanks the line begins with.
  static std::size_t lead(const field& line) {
    std::size_t from = 0;
    while (from < line.size() && isblk(line.data()[from])) ++from;
    return from;
  }
};

// Reads the address lines of f into a, reusing a's storage:
// - a line that is one phone number is the phone: only digits, blanks and
//   ( ) - . + /, with 7 to 15 digits, then perhaps an extension of digits after
//   "x" or "ext" (any case, a dot allowed after it);
// - a line that is one e-mail address (one '@', no blanks, a domain of two or
//   more labels ending in letters) is the e-mail;
// - a further phone or e-mail line is an extra;
// - the last line that is none of these is the city line when it reads
//   LOCALITY, XX 99999 (or 99999-9999, or a Canadian A9A 9A9 postal code); the
//   comma may be missing, XX is two capital letters and the locality has
//   letters, blanks, dots, apostrophes and hyphens only, beginning with a letter;
// - every other line is street, in order.
void read_address(const household& f, address& a);

// The place of the first byte of p[from, to) that cannot be in a phone number
// (none of the digits, blanks and ( ) - . + /), or `to`, and in `digits` how
// many digits come before it; p[from, to) is a line without blanks at either
// end, of which the bytes up to the next multiple of sixteen of `to` may be
// read (a field's room, or a copy as wide). fast_ takes sixteen bytes at a
// time, plain_ one, and defines it; phone_run is whichever the host does best.
std::size_t plain_phone_run(const char* p, std::size_t from, std::size_t to, std::size_t& digits);
std::size_t fast_phone_run(const char* p, std::size_t from, std::size_t to, std::size_t& digits);
inline std::size_t phone_run(const char* p, std::size_t from, std::size_t to, std::size_t& digits) {
  return bytes16::native_vectors ? fast_phone_run(p, from, to, digits) : plain_phone_run(p, from, to, digits);
}
// True when p[from, to) holds an '@'; read as phone_run reads, and twinned so.
bool plain_has_at(const char* p, std::size_t from, std::size_t to);
bool fast_has_at(const char* p, std::size_t from, std::size_t to);
inline bool has_at(const char* p, std::size_t from, std::size_t to) {
  return bytes16::native_vectors ? fast_has_at(p, from, to) : plain_has_at(p, from, to);
}

// Each rule by itself, on one line (leading and trailing blanks allowed).
bool is_phone(std::string_view line);
bool is_email(std::string_view line);
// True when `line` is a city line; its parts then go to the three views.
bool read_city_line(std::string_view line, std::string_view& city, std::string_view& region,
                    std::string_view& postal_code);

}  // namespace pewrol
