// household_parts_test.cpp - a household as its label, its directory entry
// and its workbook row show it, and its names in title case.
#include "run/household_parts.h"

#include <gtest/gtest.h>

#include "export_households.h"

using namespace pewrol;
using export_test::household_of;
using export_test::printed;

namespace {
using strings = std::vector<std::string>;

const printed abernathy{"ABERNATHY",
                        "Walter",
                        "Ruth",
                        {"418 Larkspur Lane", "Apt 2", "Millbrook, OH 02118", "(555) 201-4471", "w@example.org",
                         "(555) 201-9999", "r@example.org"},
                        {"Amy", "Bo"}};

TEST(household_parts, a_label_is_the_name_line_over_the_postal_lines) {
  const struct {
    const char* why;
    printed p;
    bool labelled;
    std::string name;
    strings lines;
  } cases[] = {
      {"street and city; no phone, no e-mail", abernathy, true, "Walter & Ruth ABERNATHY",
       {"418 Larkspur Lane", "Apt 2", "Millbrook, OH 02118"}},
      {"a spouse of one letter is none", {"HALE", "Jo", "X", {"1 Elm Row"}, {}}, true, "Jo HALE", {"1 Elm Row"}},
      {"no head", {"HALE", "", "", {"Boston, MA 02118"}, {}}, true, "HALE", {"Boston, MA 02118"}},
      {"phone and e-mail alone: no postal line", {"CARR", "Al", "", {"(555) 201-4471", "a@example.org"}, {}}, false,
       "Al CARR", {}},
      {"no address at all", {"CARR", "Al", "", {}, {}}, false, "Al CARR", {}},
  };
  household_parts parts(character_set::of(charset::windows1252));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    print::label l;
    EXPECT_EQ(c.labelled, parts.label_of(household_of(c.p), l));
    EXPECT_EQ(c.name, l.name);
    EXPECT_EQ(c.lines, l.lines);
    EXPECT_EQ(c.p.surname, l.household);
  }
}

TEST(household_parts, a_directory_entry_keeps_every_phone_and_e_mail_in_order) {
  household_parts parts(character_set::of(charset::windows1252));
  print::directory_entry e;
  parts.entry_of(household_of(abernathy), e);
  EXPECT_EQ("ABERNATHY", e.surname);
  EXPECT_EQ("Walter & Ruth", e.names);
  EXPECT_EQ((strings{"418 Larkspur Lane", "Apt 2", "Millbrook, OH 02118"}), e.postal_lines);
  EXPECT_EQ((strings{"(555) 201-4471", "(555) 201-9999"}), e.phones);
  EXPECT_EQ((strings{"w@example.org", "r@example.org"}), e.emails);
  EXPECT_EQ((strings{"Amy", "Bo"}), e.children);
  // The storage of one household is not the next one's.
  parts.entry_of(household_of({"CARR", "Al", "", {}, {}}), e);
  EXPECT_TRUE(e.postal_lines.empty() && e.phones.empty() && e.emails.empty() && e.children.empty());
}

TEST(household_parts, a_workbook_row_is_the_csv_row_as_text) {
  household_parts parts(character_set::of(charset::cp437));
  strings cells;
  parts.row_of(household_of({"G\xA2MEZ", "Jos\x82", "", {"  1 Via Roma", "=1+1", "Boston, MA 02118"}, {"Ana", "Bo"}}),
               7, cells);
  const strings want = {"7",  "GóMEZ", "José", "", "Ana; Bo", "1 Via Roma\n=1+1", "Boston", "MA", "02118",
                        "",   "",       "  1 Via Roma\n=1+1\nBoston, MA 02118"};
  EXPECT_EQ(want, cells);
  const auto header = household_parts::workbook_header();
  EXPECT_EQ(cells.size(), header.size());
}

TEST(names_in_title_case, every_name_in_capitals_and_nothing_else) {
  const struct {
    const char* why;
    charset cs;
    printed in, out;
  } cases[] = {
      {"each name", charset::windows1252,
       {"DE LA CRUZ", "ANA", "JOS\xC9", {"12 MAIN ST"}, {"MIGUEL", "O'NEIL", "Amy"}},
       {"De la Cruz", "Ana", "Jos\xE9", {"12 MAIN ST"}, {"Miguel", "O'Neil", "Amy"}}},
      {"mixed case stays", charset::windows1252, {"McALLISTER", "Ian", "", {}, {}}, {"McALLISTER", "Ian", "", {}, {}}},
      {"a DOS letter, through its own code page", charset::cp437, {"MU\xA5OZ", "\x90LISE", "", {}, {"\x8EKE"}},
       {"Mu\xA4oz", "\x90lise", "", {}, {"\x8Eke"}}},
      {"a Greek letter of code page 437", charset::cp437, {"A\xE4" "B", "", "", {}, {}}, {"A\xE5" "b", "", "", {}, {}}},
      {"a small letter the code page lacks (omega) keeps the capital's byte", charset::cp437,
       {"A\xEA", "", "", {}, {}}, {"A\xEA", "", "", {}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    household out;
    names_in_title_case(household_of(c.in), out, character_set::of(c.cs));
    const household want = household_of(c.out);
    EXPECT_EQ(std::string_view(want.surname()), std::string_view(out.surname()));
    EXPECT_EQ(std::string_view(want.head()), std::string_view(out.head()));
    EXPECT_EQ(std::string_view(want.spouse()), std::string_view(out.spouse()));
    EXPECT_EQ(want.addresses(), out.addresses());
    EXPECT_EQ(want.children(), out.children());
  }
}
}  // namespace
