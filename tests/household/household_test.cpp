// household_test.cpp - the household record: the card's fields, each cut from its column, and the household as
// printed beside them.
#include "household/household.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace pewrol;

namespace {
// Each row goes through set_surname(), whose width is 30. The cut comes before the trim: 28
// letters, two blanks and a B are 31 bytes, so the B falls off and the blanks, now trailing, go
// too. A field of nothing but blanks still keeps one.
TEST(card_fields, cut_a_field) {
  const struct {
    const char* why;
    std::string line;
    std::string want;
  } cases[] = {
      {"trailing blanks go", "SMITH" + std::string(25, ' ') + "John", "SMITH"},
      {"cut at the width first", std::string(35, 'A'), std::string(30, 'A')},
      {"then its trailing blanks", std::string(28, 'A') + "  B", std::string(28, 'A')},
      {"blanks only keep the first character", std::string(40, ' '), " "},
      {"leading blanks stay", " MACK", " MACK"},
      {"blanks inside stay", "VAN  DER BERG", "VAN  DER BERG"},
      {"the end of the line ends the field", "LEE\t\x01", "LEE"},
      {"an empty field", "", ""},
      {"bytes from 0x80 up are letters", "REN\xc9", "REN\xc9"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    card_fields f;
    f.set_surname(t.line);
    EXPECT_EQ(t.want, std::string_view(f.surname()));
    // Cut from a padded line, whose bytes past its end are read but are text of no field: the same field.
    // The spouse's and the children's narrower slots too.
    for (const char after : {'Z', ' ', '\0'}) {
      // The filler starts right after the line's last byte, so a cut that took it for text would
      // show: " MACK" would come out with Zs behind it.
      std::string room = t.line + std::string(field::room, after);
      // The view ends at the line's own length and leaves the filler outside it.
      const padded_line line{std::string_view(room).substr(0, t.line.size())};
      card_fields g;
      g.set_surname(line);
      g.set_spouse(line);
      g.add_child(line);
      // As a number, because a blank or a NUL would not show in the message.
      EXPECT_EQ(t.want, std::string_view(g.surname())) << "padded with " << int(after);
      // `want` holds for 30 columns only, so the narrower slots are held against the same text set
      // without padding: 35 letters leave 19 for a spouse and 17 for a child.
      card_fields plain;
      plain.set_spouse(t.line);
      plain.add_child(t.line);
      EXPECT_EQ(std::string_view(plain.spouse()), std::string_view(g.spouse()));
      EXPECT_EQ(std::string_view(plain.child(0)), std::string_view(g.child(0)));
    }
  }
}

TEST(card_fields, each_field_takes_its_own_width) {
  // Longer than the widest field and without a blank or control byte, so only the width can end a
  // cut.
  const std::string long_line(60, 'x');
  card_fields f;
  f.set_surname(long_line);
  f.set_head(long_line);
  f.set_spouse(long_line);
  f.add_address(long_line);
  f.add_child(long_line);
  EXPECT_EQ(30u, f.surname().size());
  EXPECT_EQ(19u, f.head().size());
  EXPECT_EQ(19u, f.spouse().size());
  EXPECT_EQ(29u, f.address(0).size());
  EXPECT_EQ(17u, f.child(0).size());
  // A fresh card, since addresses and children are appended: index 0 must be the one cut from the
  // padded line.
  card_fields g;
  const padded_line padded{long_line};
  g.set_surname(padded);
  g.set_head(padded);
  g.set_spouse(padded);
  g.add_address(padded);
  g.add_child(padded);
  EXPECT_EQ(30u, g.surname().size());
  EXPECT_EQ(19u, g.head().size());
  EXPECT_EQ(19u, g.spouse().size());
  EXPECT_EQ(29u, g.address(0).size());
  EXPECT_EQ(17u, g.child(0).size());
}

TEST(household, cleared_it_holds_nothing_of_the_household_before) {
  household f;
  EXPECT_FALSE(f.held());
  f.hold();
  f.card().set_surname("GREEN");
  f.card().set_head("Mark");
  f.card().set_spouse("Ruth");
  f.card().add_address("12 Hill Street");
  f.card().add_child("Amy");
  f.set_surname("GREEN", 7);
  f.set_spouse("Ruth", 8);
  f.add_address_line("12 Hill Street", 8);
  f.add_child("Christopher (Chris)", 9);
  f.add_unread(why_unread::crosses, 9, "  a line");
  // Run before clear(), so that parts() is checked after an address has been read.
  f.read_address();
  EXPECT_TRUE(f.held());
  // True here, so that the false after clear() means something.
  EXPECT_TRUE(f.card().has_spouse());
  f.clear();
  EXPECT_FALSE(f.held());
  // An empty household has one form, whether the record is new or cleared.
  for (const household& g : {f, household()}) {
    // The braced list copies f, so a copy of the cleared record is checked, and f itself is free
    // for reuse below.
    EXPECT_EQ("", std::string_view(g.card().head()));
    EXPECT_EQ("", std::string_view(g.card().spouse()));
    EXPECT_FALSE(g.card().has_spouse());
    EXPECT_EQ(0u, g.card().address_count());
    EXPECT_EQ(0u, g.card().child_count());
    EXPECT_EQ("", g.surname().text);
    EXPECT_FALSE(g.has_spouse());
    EXPECT_EQ(0u, g.address_line_count());
    EXPECT_EQ(0u, g.child_count());
    EXPECT_EQ(0u, g.unread_count());
    EXPECT_TRUE(g.parts().postal_lines.empty());
  }
  f.card().set_spouse("Z");
  EXPECT_FALSE(f.card().has_spouse()) << "a spouse of one character counts as none on a card";
  f.set_spouse("Z");
  EXPECT_TRUE(f.has_spouse()) << "the household as printed keeps it";
}

TEST(household, parts_as_printed_keep_their_text_and_line_however_many) {
  // Many parts, so that the household's texts grow under the ones set first.
  household h;
  // 35 letters, and a head of 21: both longer than the card's 30 and 19, yet kept whole here.
  h.set_surname("VANDERBILT-WORTHINGTON-SMYTHE-JONES", 40);
  h.set_head("Christopher Alexander", 40);
  std::vector<std::string> kids;
  for (int i = 0; i < 300; ++i) {
    kids.push_back("Child number " + std::to_string(i) + " (nickname)");
    h.add_child(kids.back(), 41 + i);
  }
  // Read back only after all 300 children are in.
  EXPECT_EQ("VANDERBILT-WORTHINGTON-SMYTHE-JONES", h.surname().text);
  EXPECT_EQ(40u, h.surname().line);
  EXPECT_EQ("Christopher Alexander", h.head().text);
  EXPECT_EQ(kids, h.children());
  EXPECT_EQ(340u, h.child(299).line);
  EXPECT_FALSE(h.has_spouse());
}
}  // namespace
