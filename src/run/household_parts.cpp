// run/ - one run of the program: the reader's households to the writer the command line asks for.
//
// household_parts.cpp - a household's label, directory entry and workbook row.
#include "run/household_parts.h"

#include <array>

#include "household/title_case.h"
#include "platform/utf8.h"

namespace pewrol {

namespace {
constexpr std::string_view header[] = {"Household", "Surname",     "Head",  "Spouse", "Children", "Street",
                                       "City",      "Region",      "Postal code", "Phone",  "E-mail",   "Address"};

bool is_postal(line_part p) { return p == line_part::street || p == line_part::city; }
}  // namespace

std::span<const std::string_view> household_parts::workbook_header() { return header; }

std::string household_parts::utf8(std::string_view text) const {
  std::string s;
  set.append_utf8(s, text);
  return s;
}

std::string household_parts::first_names(const household& h) const {
  std::string names = utf8(h.head());
  if (h.has_spouse()) {
    if (!names.empty()) names += " & ";
    set.append_utf8(names, h.spouse());
  }
  return names;
}

void household_parts::postal_lines(const household& h, std::vector<std::string>& lines) {
  lines.clear();
  for (std::size_t i = 0; i < a.parts.size(); ++i)
    if (is_postal(a.parts[i])) lines.push_back(utf8(address::text(h, i)));
}

bool household_parts::label_of(const household& h, print::label& l) {
  read_address(h, a);
  l.household = std::string(h.surname());  // as the messages quote it
  postal_lines(h, l.lines);
  l.name = first_names(h);
  if (!l.name.empty() && h.surname().size() > 0) l.name += ' ';
  set.append_utf8(l.name, h.surname());
  return !l.lines.empty();
}

void household_parts::entry_of(const household& h, print::directory_entry& e) {
  read_address(h, a);
  e.surname = utf8(h.surname());
  e.names = first_names(h);
  postal_lines(h, e.postal_lines);
  e.phones.clear();
  e.emails.clear();
  for (std::size_t i = 0; i < a.parts.size(); ++i) {
    const std::string_view text = address::text(h, i);
    const line_part p = a.parts[i];
    if (p == line_part::phone || (p == line_part::extra && is_phone(text))) e.phones.push_back(utf8(text));
    else if (p == line_part::email || p == line_part::extra) e.emails.push_back(utf8(text));
  }
  e.children.clear();
  for (std::size_t i = 0; i < h.child_count(); ++i) e.children.push_back(utf8(h.child(i)));
}

void household_parts::row_of(const household& h, std::size_t number, std::vector<std::string>& cells) {
  read_address(h, a);
  cells.assign(std::size(header), std::string());
  cells[0] = std::to_string(number);
  cells[1] = utf8(h.surname());
  cells[2] = utf8(h.head());
  if (h.has_spouse()) cells[3] = utf8(h.spouse());
  for (std::size_t i = 0; i < h.child_count(); ++i) {
    if (i) cells[4] += "; ";
    set.append_utf8(cells[4], h.child(i));
  }
  // Street: every line that is neither the city line, the phone nor the
  // e-mail, one a line in the cell; Address: the lines as printed.
  for (std::size_t i = 0; i < a.parts.size(); ++i) {
    if (a.parts[i] == line_part::street || a.parts[i] == line_part::extra) {
      if (!cells[5].empty()) cells[5] += '\n';
      set.append_utf8(cells[5], address::text(h, i));
    }
    if (i) cells[11] += '\n';
    set.append_utf8(cells[11], h.address(i));
  }
  cells[6] = utf8(a.city);
  cells[7] = utf8(a.region);
  cells[8] = utf8(a.postal_code);
  if (a.phone != address::none) cells[9] = utf8(address::text(h, a.phone));
  if (a.email != address::none) cells[10] = utf8(address::text(h, a.email));
}

namespace {
// A name of `cs` in title case, back in `cs`.
std::string titled(std::string_view name, const character_set& cs) {
  std::string u;
  cs.append_utf8(u, name);
  if (!in_capitals(u)) return std::string(name);
  const std::string t = title_case(u);
  // Back to the set's bytes: each character by the byte that stands for it.
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(t.data());
  const auto* const end = p + t.size();
  const auto* q = reinterpret_cast<const unsigned char*>(name.data());
  const auto* const name_end = q + name.size();
  while (p < end && q < name_end) {
    std::size_t n = 1;
    const char32_t c = utf8::decode(p, end, n);
    int byte = c < 0x80 ? static_cast<int>(c) : -1;
    for (int b = 0x80; byte < 0 && b < 0x100; ++b)
      if (cs.unicode(static_cast<unsigned char>(b)) == c) byte = b;
    // A character the set has no byte for keeps the byte it was printed as.
    out += static_cast<char>(byte >= 0 ? byte : *q);
    p += n;
    ++q;
  }
  return out;
}
}  // namespace

void names_in_title_case(const household& h, household& out, const character_set& cs) {
  out.clear();
  out.set_surname(titled(h.surname(), cs));
  out.set_head(titled(h.head(), cs));
  out.set_spouse(titled(h.spouse(), cs));
  for (std::size_t i = 0; i < h.address_count(); ++i) out.add_address(h.address(i));
  for (std::size_t i = 0; i < h.child_count(); ++i) out.add_child(titled(h.child(i), cs));
}

}  // namespace pewrol
