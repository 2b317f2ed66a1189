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
                         "Cell: (555) 201-9999", "r@example.org"},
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
      {"no spouse", {"HALE", "Jo", "", {"1 Elm Row"}, {}}, true, "Jo HALE", {"1 Elm Row"}},
      {"no head", {"HALE", "", "", {"Boston, MA 02118"}, {}}, true, "HALE", {"Boston, MA 02118"}},
      {"phone and e-mail alone: no postal line", {"CARR", "Al", "", {"(555) 201-4471", "a@example.org"}, {}}, false,
       "Al CARR", {}},
      {"no address at all", {"CARR", "Al", "", {}, {}}, false, "Al CARR", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    household h = household_of(c.p);
    h.card().set_surname(c.p.surname);
    print::label l;
    EXPECT_EQ(c.labelled, label_of(h, l));
    EXPECT_EQ(c.name, l.name);
    EXPECT_EQ(c.lines, l.lines);
    EXPECT_EQ(c.p.surname, l.household);
  }
}

TEST(household_parts, a_directory_entry_keeps_every_phone_and_e_mail_in_order) {
  print::directory_entry e;
  entry_of(household_of(abernathy), e);
  EXPECT_EQ("ABERNATHY", e.surname);
  EXPECT_EQ("Walter & Ruth", e.names);
  EXPECT_EQ((strings{"418 Larkspur Lane", "Apt 2", "Millbrook, OH 02118"}), e.postal_lines);
  EXPECT_EQ((strings{"(555) 201-4471", "Cell: (555) 201-9999"}), e.phones);
  EXPECT_EQ((strings{"w@example.org", "r@example.org"}), e.emails);
  EXPECT_EQ((strings{"Amy", "Bo"}), e.children);
  // The storage of one household is not the next one's.
  entry_of(household_of({"CARR", "Al", "", {}, {}}), e);
  EXPECT_TRUE(e.postal_lines.empty() && e.phones.empty() && e.emails.empty() && e.children.empty());
}

TEST(household_parts, a_workbook_row_is_the_csv_row_as_text) {
  strings cells;
  row_of(household_of(abernathy), 7, cells);
  const strings want = {"7",
                        "ABERNATHY",
                        "Walter",
                        "Ruth",
                        "Amy; Bo",
                        "418 Larkspur Lane\nApt 2",
                        "Millbrook",
                        "OH",
                        "02118",
                        "(555) 201-4471",
                        "Cell: (555) 201-9999",
                        "w@example.org",
                        "r@example.org",
                        "",
                        "418 Larkspur Lane\nApt 2\nMillbrook, OH 02118"};
  EXPECT_EQ(want, cells);
  EXPECT_EQ(cells.size(), workbook_header().size());
  // A row's cells are its own: nothing of the household before stays.
  row_of(household_of({"CARR", "", "", {}, {}}), 8, cells);
  EXPECT_EQ((strings{"8", "CARR", "", "", "", "", "", "", "", "", "", "", "", "", ""}), cells);
}

TEST(names_in_title_case, every_name_in_capitals_and_nothing_else) {
  const struct {
    const char* why;
    printed in, out;
  } cases[] = {
      {"each name", {"DE LA CRUZ", "ANA", "JOSÉ", {"12 MAIN ST"}, {"MIGUEL", "O'NEIL", "Amy"}},
       {"De la Cruz", "Ana", "José", {"12 MAIN ST"}, {"Miguel", "O'Neil", "Amy"}}},
      {"mixed case stays", {"McALLISTER", "Ian", "", {}, {}}, {"McALLISTER", "Ian", "", {}, {}}},
      {"letters beyond ASCII", {"MUÑOZ", "ÉLISE", "", {}, {"ÆLFRED"}}, {"Muñoz", "Élise", "", {}, {"Ælfred"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    household in = household_of(c.in);
    in.card().set_surname(c.in.surname);
    household out;
    names_in_title_case(in, out);
    const household want = household_of(c.out);
    EXPECT_EQ(want.surname().text, out.surname().text);
    EXPECT_EQ(want.head().text, out.head().text);
    EXPECT_EQ(want.spouse().text, out.spouse().text);
    EXPECT_EQ(want.has_spouse(), out.has_spouse());
    EXPECT_EQ(want.address_lines(), out.address_lines());
    EXPECT_EQ(want.children(), out.children());
    EXPECT_EQ(want.parts().postal_lines, out.parts().postal_lines);
    EXPECT_EQ(std::string_view(in.card().surname()), std::string_view(out.card().surname())) << "the card as it was";
  }
}
}  // namespace
