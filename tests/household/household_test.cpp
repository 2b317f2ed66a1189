// household_test.cpp - the household record: each field cut from its column.
#include "household/household.h"

#include <string>

#include <gtest/gtest.h>

using namespace pewrol;

namespace {
TEST(getstring, cuts_a_field) {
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
    family f;
    f.famname(t.line);
    EXPECT_EQ(t.want, std::string_view(f.surname()));
  }
}

TEST(family, each_field_takes_its_own_width) {
  const std::string long_line(60, 'x');
  family f;
  f.famname(long_line);
  f.dadname(long_line);
  f.momname(long_line);
  f.addrline(long_line);
  f.childline(long_line);
  EXPECT_EQ(30u, f.surname().size());
  EXPECT_EQ(19u, f.head().size());
  EXPECT_EQ(19u, f.spouse().size());
  EXPECT_EQ(29u, f.address(0).size());
  EXPECT_EQ(17u, f.child(0).size());
}

TEST(family, cleared_it_holds_nothing_of_the_household_before) {
  family f;
  EXPECT_FALSE(f.held());
  f.famname("GREEN");
  f.dadname("Mark");
  f.momname("Ruth");
  f.addrline("12 Hill Street");
  f.childline("Amy");
  EXPECT_TRUE(f.held());
  EXPECT_TRUE(f.has_spouse());
  f.clear();
  EXPECT_FALSE(f.held());
  // An empty spouse has one form, whether the record is new or cleared.
  for (const family& g : {f, family()}) {
    EXPECT_EQ("", std::string_view(g.head()));
    EXPECT_EQ("", std::string_view(g.spouse()));
    EXPECT_FALSE(g.has_spouse());
    EXPECT_EQ(0u, g.address_count());
    EXPECT_EQ(0u, g.child_count());
  }
  f.momname("Z");
  EXPECT_FALSE(f.has_spouse()) << "a spouse of one character counts as none";
}
}  // namespace
