// household_test.cpp - the household record: each field cut from its column.
#include "household/household.h"

#include <string>

#include <gtest/gtest.h>

using namespace pewrol;

namespace {
TEST(household, cuts_a_field) {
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
    household f;
    f.set_surname(t.line);
    EXPECT_EQ(t.want, std::string_view(f.surname()));
  }
}

TEST(household, each_field_takes_its_own_width) {
  const std::string long_line(60, 'x');
  household f;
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
}

TEST(household, cleared_it_holds_nothing_of_the_household_before) {
  household f;
  EXPECT_FALSE(f.held());
  f.set_surname("GREEN");
  f.set_head("Mark");
  f.set_spouse("Ruth");
  f.add_address("12 Hill Street");
  f.add_child("Amy");
  EXPECT_TRUE(f.held());
  EXPECT_TRUE(f.has_spouse());
  f.clear();
  EXPECT_FALSE(f.held());
  // An empty spouse has one form, whether the record is new or cleared.
  for (const household& g : {f, household()}) {
    EXPECT_EQ("", std::string_view(g.head()));
    EXPECT_EQ("", std::string_view(g.spouse()));
    EXPECT_FALSE(g.has_spouse());
    EXPECT_EQ(0u, g.address_count());
    EXPECT_EQ(0u, g.child_count());
  }
  f.set_spouse("Z");
  EXPECT_FALSE(f.has_spouse()) << "a spouse of one character counts as none";
}
}  // namespace
