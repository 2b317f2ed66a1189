// household/ - a household as the directory printed it, its text in the outputs' forms, and what a run notes.
//
// address.h - a household's address lines read once into the parts every
// writer uses: the postal lines (the street lines and the city line, as
// printed), the phones, the e-mail addresses, and the lines that are none of
// these (notes).
//
// The reading is conservative: a line is taken for a part only when it reads
// as that part whole. Of the lines that are no phone and no e-mail, the city
// line is the last that reads as one; those before it are street lines and
// those after it notes. A household without a city line keeps all of them as
// its postal lines, so that a label still gets them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace pewrol {

// An address line as the reader gives it: UTF-8, and its line in the directory file.
struct address_line_text {
  std::string_view text;
  std::uint64_t line = 0;
};

// What an address line was read as.
enum class line_kind : unsigned char {
  postal,  // a street line (or, without a city line, any line that is no phone and no e-mail)
  city,    // the city line: CITY, REGION POSTAL-CODE
  phone,
  email,
  note,  // after the city line, and no phone and no e-mail
};

struct phone_number {
  std::string_view number;  // as printed, without its label
  std::string_view kind;    // the label as printed ("Cell"), without its colon; empty when there is none
  std::uint64_t line = 0;
};

// The parts of a household's address. Each is a view of the address line it
// comes from, without the blanks at either end, valid while those are.
struct address {
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  std::vector<line_kind> kinds;  // one per address line, in order
  // The street lines and then the city line, in order; without a city line,
  // every line that is no phone and no e-mail.
  std::vector<std::string_view> postal_lines;
  std::size_t city_line = none;     // which address line is the city line, or none
  std::size_t first_postal = none;  // which address line is the first postal line, or none
  std::string_view city, region, postal_code;  // the city line's parts, as printed; empty without one
  std::vector<phone_number> phones;
  std::vector<std::string_view> emails;
  std::vector<std::string_view> notes;

  bool has_city() const { return city_line != none; }
  // The street lines: the postal lines but the city line.
  std::span<const std::string_view> street() const {
    return {postal_lines.data(), postal_lines.size() - (has_city() ? 1 : 0)};
  }
  void clear() {
    kinds.clear();
    postal_lines.clear();
    phones.clear();
    emails.clear();
    notes.clear();
    city_line = first_postal = none;
    city = region = postal_code = {};
  }
};

// Reads `lines` into `a`, reusing a's storage:
// - a phone: a number of 7 to 15 digits of only digits, blanks and
//   ( ) - . + /, perhaps an extension of digits after "x" or "ext" (a dot
//   allowed after it), perhaps after a label (Home, Cell, Mobile, Work, Fax,
//   Office, Business, Pager, Phone, Tel: any case, a colon or not), which is
//   the phone's kind;
// - an e-mail: one address (no blanks, one '@', a domain of two labels or
//   more whose last is letters), perhaps after "E-mail" or "Email" and a colon;
// - the city line, the last of the other lines that reads as one: the city,
//   the region and the postal code, the comma after the city there or not,
//   any blanks between them, in any case: a US state's code or name and
//   its ZIP code (12345 or 12345-6789), or a Canadian province's and its
//   postal code (A1A 1A1 or A1A1A1), the region also in brackets
//   ("Montréal (Québec) H2X 1Y4"); two capitals of no state or province stand
//   for a region too, with either kind of code;
// - the other lines: street lines before the city line, notes after it.
void address_parts(address& a, std::span<const address_line_text> lines);

// Each rule alone, on one line (blanks at either end allowed).
bool read_phone(std::string_view line, std::string_view& number, std::string_view& kind);
bool read_email(std::string_view line, std::string_view& email);
bool read_city_line(std::string_view line, std::string_view& city, std::string_view& region,
                    std::string_view& postal_code);

}  // namespace pewrol
