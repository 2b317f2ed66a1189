// run/ - one run of the program: the reader's households to the writer the command line asks for.
//
// household_parts.cpp - a household's label, directory entry and workbook row.
#include "run/household_parts.h"

#include "household/title_case.h"

namespace pewrol {

namespace {
// The order is the one row_of() fills by index, 0 to 14: a column added or moved here must be
// changed there too.
constexpr std::string_view header[] = {"Household", "Surname", "Head",         "Spouse",        "Children",
                                       "Street",    "City",    "Region",       "Postal code",   "Phone",
                                       "Other phones", "E-mail", "Other e-mails", "Notes",       "Address"};

// "Head & Spouse", or whichever of the two the printout gives.
std::string first_names(const household& h) {
  std::string names(h.head().text);
  // The separator goes in only after a head: "John" and "Mary" give "John & Mary", an empty head
  // gives "Mary".
  if (h.has_spouse()) names.append(names.empty() ? "" : " & ").append(h.spouse().text);
  return names;
}

// A phone as the csv's Other phones cell and the directory give it: its kind first, where it has one.
std::string phone_text(const phone_number& p) {
  std::string s;
  if (!p.kind.empty()) s.append(p.kind).append(": ");
  return s.append(p.number);
}

// `pieces` one a line.
template <class Range>
std::string lines(const Range& pieces) {
  std::string s;
  // A flag rather than a test for empty text, so that an empty first piece still keeps its own
  // line.
  bool first = true;
  for (const std::string_view p : pieces) {
    if (!first) s += '\n';
    s.append(p);
    first = false;
  }
  return s;
}
}  // namespace

std::span<const std::string_view> workbook_header() { return header; }

// False when there is no postal line to print. `l.household` is set even then, because the labels
// export names the household left out by it. Every field is replaced, so one label can serve for
// all households.
bool label_of(const household& h, print::label& l) {
  const address& a = h.parts();
  l.household = std::string(h.card().surname());
  l.lines.assign(a.postal_lines.begin(), a.postal_lines.end());
  l.name = first_names(h);
  // A space only between two names that are both there: no first names leaves the surname alone.
  if (!l.name.empty() && !h.surname().text.empty()) l.name += ' ';
  l.name += h.surname().text;
  return !l.lines.empty();
}

// Each field is assigned or cleared before it is filled, so an entry used again carries nothing
// over from the household before.
void entry_of(const household& h, print::directory_entry& e) {
  const address& a = h.parts();
  e.surname = h.surname().text;
  e.names = first_names(h);
  e.postal_lines.assign(a.postal_lines.begin(), a.postal_lines.end());
  e.phones.clear();
  for (const phone_number& p : a.phones) e.phones.push_back(phone_text(p));
  e.emails.assign(a.emails.begin(), a.emails.end());
  e.children.clear();
  for (std::size_t i = 0; i < h.child_count(); ++i) e.children.emplace_back(h.child(i).text);
}

void row_of(const household& h, std::size_t number, std::vector<std::string>& cells) {
  const address& a = h.parts();
  cells.resize(std::size(header));
  // The cells are reused from row to row, and the children, other phones and other e-mails are
  // appended: without this they would pile up on the last row's.
  for (std::string& c : cells) c.clear();
  cells[0] = std::to_string(number);
  cells[1] = h.surname().text;
  cells[2] = h.head().text;
  cells[3] = h.spouse().text;
  for (std::size_t i = 0; i < h.child_count(); ++i) cells[4].append(i ? "; " : "").append(h.child(i).text);
  cells[5] = lines(a.street());
  cells[6] = a.city;
  cells[7] = a.region;
  cells[8] = a.postal_code;
  if (!a.phones.empty()) cells[9] = a.phones.front().number;
  // The first phone stands alone in cells[9], without its kind; the others follow here from index
  // 1, each with its kind, one a line. With none or one the cell stays empty.
  for (std::size_t i = 1; i < a.phones.size(); ++i) cells[10].append(i > 1 ? "\n" : "").append(phone_text(a.phones[i]));
  if (!a.emails.empty()) cells[11] = a.emails.front();
  for (std::size_t i = 1; i < a.emails.size(); ++i) cells[12].append(i > 1 ? "\n" : "").append(a.emails[i]);
  cells[13] = lines(a.notes);
  cells[14] = lines(a.postal_lines);
}

// `out` must be another household than `h`, since it is cleared before `h` is read.
void names_in_title_case(const household& h, household& out) {
  out.clear();
  // The card is copied unchanged, so messages that quote its surname still show it as the
  // directory has it.
  out.card() = h.card();
  out.set_surname(title_case(h.surname().text), h.surname().line);
  out.set_head(title_case(h.head().text), h.head().line);
  if (h.has_spouse()) out.set_spouse(title_case(h.spouse().text), h.spouse().line);
  for (std::size_t i = 0; i < h.child_count(); ++i) out.add_child(title_case(h.child(i).text), h.child(i).line);
  for (std::size_t i = 0; i < h.address_line_count(); ++i)
    out.add_address_line(h.address_line(i).text, h.address_line(i).line);
  // Comes after the last address line, as it works on the lines just added; the label, entry and
  // row take their address from parts().
  out.read_address();
}

}  // namespace pewrol
