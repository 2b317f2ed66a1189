// cardlayout_test.cpp - households laid out as cards, without any file.
#include "card/layout.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace pewrol;

namespace {
using strings = std::vector<std::string>;

household make_household(const std::string& surname, const std::string& head, const std::string& spouse,
                 const strings& addrs, const strings& kids) {
  household f;
  f.card().set_surname(surname);
  f.card().set_head(head);
  if (!spouse.empty()) f.card().set_spouse(spouse);
  for (const auto& a : addrs) f.card().add_address(a);
  for (const auto& k : kids) f.card().add_child(k);
  return f;
}

// The rows of a card's text, each without its CR LF; checks that every row ends in one.
strings rows_of(const card& c) {
  strings rows;
  const std::string text(c.text(), c.text_size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t crlf = text.find("\r\n", at);
    EXPECT_NE(std::string::npos, crlf) << "a row without its CR LF";
    if (crlf == std::string::npos) break;
    rows.push_back(text.substr(at, crlf - at));
    at = crlf + 2;
  }
  return rows;
}

TEST(card_layout, lays_out_the_card) {
  const std::string riverside = "218 North Riverside Drive";
  const std::string addr29 = "4471 Old Country Road Apt 12B";
  ASSERT_EQ(29u, addr29.size());
  const struct {
    const char* why;
    std::string surname, head, spouse;
    strings addrs, kids;
    std::string index;
    strings rows;
    const char* too_wide;  // the child the report names, or null
  } cases[] = {
      {"children centred beside the address", "BAKER", "Thomas", "Ellen", {"402 Maple Terrace", "Lakeview Ridge"},
       {"Anna", "Robert (Bob)", "Margaret"}, "BAKER, Thomas & Ellen",
       {"402 Maple Terrace      Anna", "Lakeview Ridge         Robert (Bob)", "                       Margaret"}, nullptr},
      {"measured without the notes in parentheses", "HALE", "Sam", "", {riverside}, {"Elizabeth (Beth)", "Jonathan"},
       "HALE, Sam", {riverside + "   Elizabeth (B", std::string(28, ' ') + "Jonathan"}, nullptr},
      {"too wide: reported, and the row cut at 40", "WIDE", "Al", "", {addr29}, {"Christopher"}, "WIDE, Al",
       {addr29 + " Christophe"}, "Christopher"},
      {"the report names the first of the widest", "WIDE", "Al", "", {addr29}, {"Ann (x)", "Christopher", "Christophes"},
       "WIDE, Al", {addr29 + " Ann (x)", std::string(30, ' ') + "Christophe", std::string(30, ' ') + "Christophe"},
       "Christopher"},
      {"a combined width of 39 is not trimmed, and a row of 40 is whole", "FIT", "Al", "", {addr29}, {"Sam (Sami)"},
       "FIT, Al", {addr29 + " Sam (Sami)"}, nullptr},
      {"a combined width of 40 is trimmed", "FIT", "Al", "", {addr29}, {"Sam (Samue)"}, "FIT, Al",
       {addr29 + "    Sam (Sa"}, nullptr},
      {"more address lines than children", "MORE", "Al", "", {"1 Elm", "Northtown", "555-0101"}, {"Kit"}, "MORE, Al",
       {"1 Elm" + std::string(18, ' ') + "Kit", "Northtown", "555-0101"}, nullptr},
      {"no address lines and no children", "BARE", "Al", "", {}, {}, "BARE, Al", {}, nullptr},
      {"a one-character spouse is no spouse", "ONE", "Al", "Z", {}, {}, "ONE, Al", {}, nullptr},
      {"an index line of 41 characters is cut to 40", std::string(20, 'S'), std::string(10, 'h'), std::string(6, 'm'),
       {}, {}, std::string(20, 'S') + ", " + std::string(10, 'h') + " & " + std::string(5, 'm'), {}, nullptr},
      {"an index line of exactly 40 stays whole", std::string(20, 'S'), std::string(10, 'h'), std::string(5, 'm'), {},
       {}, std::string(20, 'S') + ", " + std::string(10, 'h') + " & " + std::string(5, 'm'), {}, nullptr},
  };
  card_layout layout;
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    const household h = make_household(t.surname, t.head, t.spouse, t.addrs, t.kids);
    const card& c = layout.lay_out(h);
    EXPECT_EQ(t.index, std::string(c.index));
    EXPECT_EQ(t.rows, rows_of(c));
    EXPECT_EQ(t.too_wide != nullptr, c.too_wide);
    if (t.too_wide) {
      EXPECT_EQ(t.too_wide, std::string_view(h.card().child(c.widest_child)));
    }
    // The block's head: no bitmap, then the text's length.
    const auto* b = reinterpret_cast<const unsigned char*>(c.block);
    EXPECT_EQ(0, b[0] | b[1]);
    EXPECT_EQ(c.text_size(), get16(b + 2));
    for (std::size_t i = std::string(c.index).size(); i < sizeof(index_entry::title); ++i) EXPECT_EQ('\0', c.index[i]) << i;
  }
}

TEST(card_layout, a_household_keeps_nothing_of_the_one_before) {
  // The record's fields and the card's storage are reused: a short field after
  // a long one, fewer rows after more, must leave no trace of the longer ones.
  card_layout layout;
  household f;
  f.card().set_surname(std::string(30, 'L'));
  f.card().set_head(std::string(19, 'h'));
  f.card().set_spouse(std::string(19, 'm'));
  for (int i = 0; i < 4; ++i) f.card().add_address(std::string(29, char('a' + i)));
  for (int i = 0; i < 6; ++i) f.card().add_child(std::string(17, char('A' + i)));
  layout.lay_out(f);
  f.clear();
  f.card().set_surname("KO");
  f.card().set_head("Al");
  f.card().add_address("1 Elm");
  f.card().add_child("Kit");
  f.card().add_child("Bo");
  const card& c = layout.lay_out(f);
  EXPECT_EQ("KO, Al", std::string(c.index));
  // The children at column (5 - 3 + 39) / 2 + 1 = 21.
  EXPECT_EQ((strings{"1 Elm" + std::string(16, ' ') + "Kit", std::string(21, ' ') + "Bo"}), rows_of(c));
}
}  // namespace
