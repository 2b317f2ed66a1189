// export_households.h - households made through the record's setters, and
// the text a card file's cards come out as in an export format: for the
// export tests and for the samples the outside readers check.
#pragma once

#include <string>
#include <vector>

#include "card/lister.h"
#include "export/formats.h"
#include "household/household.h"

namespace export_test {

// A household as printed, its text in UTF-8.
struct printed {
  std::string surname, head, spouse;
  std::vector<std::string> address, children;
};

// The household as the reader makes it of a printout, its address read.
inline pewrol::household household_of(const printed& p) {
  pewrol::household f;
  f.set_surname(p.surname);
  f.set_head(p.head);
  if (!p.spouse.empty()) f.set_spouse(p.spouse);
  for (const std::string& a : p.address) f.add_address_line(a);
  for (const std::string& c : p.children) f.add_child(c);
  f.read_address();
  return f;
}

// The rows of a card's text, as the card file holds it.
inline std::vector<std::string_view> rows_of(std::string_view text) {
  std::vector<std::string_view> rows;
  pewrol::for_each_row(text, [&](std::string_view row) { rows.push_back(row); });
  return rows;
}

// A card of a card file: its index line and its text, Windows-1252.
struct card_bytes {
  std::string index, text;
};

inline std::string exported_cards(pewrol::export_kind kind, const std::vector<card_bytes>& cards) {
  const auto format = make_card_export(kind);
  std::string text;
  format->begin(text);
  std::size_t number = 0;
  for (const card_bytes& c : cards) format->card(text, c.index, rows_of(c.text), ++number);
  format->end(text);
  return text;
}

}  // namespace export_test
