// export_csv_test.cpp - the CSV forms: one row per household, one per person,
// and a card file's cards; quoting, formulas, character sets.
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/text.h"
#include "export_fixture.h"

namespace {
const std::string bom = "\xEF\xBB\xBF";
const std::string contacts =
    "Street,City,Region,Postal code,Phone,Other phones,E-mail,Other e-mails,Notes,Address\r\n";
const std::string header = bom + "Household,Surname,Head,Spouse,Children," + contacts;
const std::string people_header = bom + "Household,Role,First name,Last name," + contacts;
const std::string no_contacts = ",,,,,,,,,";  // the ten address and contact cells, empty, after the cell before them

TEST(csv, one_row_per_household) {
  const printed calloway = {"CALLOWAY", "Marcus", "",
                            {"77 Harrow Street", "Apt 3C", "Millbrook, OH 45011", "cal@example.org", "Cell: 555-201-6653",
                             "555-201-6652", "E-mail: marcus@example.com"},
                            {"Tyler", "Brooke"}};
  EXPECT_EQ(header +
                "1,ABERNATHY,Walter,Ruth,,418 Larkspur Lane,Millbrook,OH,45011,(555) 201-4471,,,,,"
                "\"418 Larkspur Lane\nMillbrook, OH 45011\"\r\n"
                "2,CALLOWAY,Marcus,,Tyler; Brooke,\"77 Harrow Street\nApt 3C\",Millbrook,OH,45011,555-201-6653,"
                "555-201-6652,cal@example.org,marcus@example.com,,\"77 Harrow Street\nApt 3C\nMillbrook, OH 45011\"\r\n",
            exported(export_kind::csv, {abernathy, calloway}));
  EXPECT_EQ(header, exported(export_kind::csv, {}));
}

TEST(csv, every_line_has_a_cell_and_the_address_is_the_postal_lines_alone) {
  // A second and a labelled phone go to Other phones, a line after the city line to Notes; the Address
  // cell, ready for a label, holds only the street and city lines.
  const printed h = {"DUNMORE", "", "P",
                     {"Rural Route 2", "Millbrook, OH 45011", "555-201-1111", "Home: 555-201-2222", "Winters away",
                      "Fax 555-201-3333"},
                     {}};
  EXPECT_EQ(header + "1,DUNMORE,,P,,Rural Route 2,Millbrook,OH,45011,555-201-1111,\"Home: 555-201-2222\n"
                     "Fax: 555-201-3333\",,,Winters away,\"Rural Route 2\nMillbrook, OH 45011\"\r\n",
            exported(export_kind::csv, {h}));
  // Without a city line the postal lines are every line that is no phone and no e-mail.
  const printed far = {"FAR", "Ada", "", {"4 Elm Street", "Somewhere Far Away", "555-201-0000"}, {}};
  EXPECT_EQ(header + "1,FAR,Ada,,,\"4 Elm Street\nSomewhere Far Away\",,,,555-201-0000,,,,,"
                     "\"4 Elm Street\nSomewhere Far Away\"\r\n",
            exported(export_kind::csv, {far}));
}

TEST(csv, cells_are_quoted_where_needed_and_formulas_written_as_text) {
  const struct {
    const char* why;
    std::string surname;  // the surname as printed
    std::string cell;     // as written
  } cases[] = {
      {"plain", "O'NEIL", "O'NEIL"},
      {"a comma", "SMITH, JR", "\"SMITH, JR\""},
      {"double quotes", "THE \"BIG\" HOUSE", "\"THE \"\"BIG\"\" HOUSE\""},
      {"equals", "=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"plus", "+SUM(A1)", "\"'+SUM(A1)\""},
      {"minus", "-2+3", "\"'-2+3\""},
      {"at", "@SUM(A1)", "\"'@SUM(A1)\""},
      {"tab", "\tTAB", "\"'\tTAB\""},
      {"carriage return", "\rCR", "\"'\rCR\""},
      {"a sign inside", "A=B-C", "A=B-C"},
      {"a blank first", " =X", " =X"},
      {"a control character inside", "A\x01" "B", "A\x01" "B"},
      {"letters beyond ASCII", "\xC5\x81UKASIEWICZ", "\xC5\x81UKASIEWICZ"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    EXPECT_EQ(header + "1," + t.cell + ",,,," + no_contacts + "\r\n",
              exported(export_kind::csv, {{t.surname, "", "", {}, {}}}));
  }
}

TEST(csv, a_phone_cell_is_never_taken_for_a_formula) {
  const printed h = {"PAGE", "Ann", "", {"+1 555 201 4471", "-Box 9", "+44 20 7946 0958"}, {"-Bo", "Al"}};
  const std::string tail = ",\"'-Box 9\",,,,+1 555 201 4471,\"'+44 20 7946 0958\",,,,\"'-Box 9\"\r\n";
  EXPECT_EQ(header + "1,PAGE,Ann,,\"'-Bo; Al\"" + tail, exported(export_kind::csv, {h}));
  EXPECT_EQ(people_header + "1,Head,Ann,PAGE" + tail + "1,Child,\"'-Bo\",PAGE" + tail + "1,Child,Al,PAGE" + tail,
            exported(export_kind::people_csv, {h}));
}

// A CSV cell of `text`, one byte at a time.
std::string csv_cell(std::string_view text) {
  const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
  if (!formula && text.find_first_of(",\"\r\n") == std::string::npos) return std::string(text);
  std::string cell = formula ? "\"'" : "\"";
  for (const char c : text) cell += c == '"' ? "\"\"" : std::string(1, c);
  return cell + "\"";
}

TEST(csv, every_byte_anywhere_in_a_field_is_written_as_by_itself) {
  const auto format = make_export(export_kind::csv, character_set::of(charset::windows1252));
  for_each_placed_byte(
      [&](const std::string& s) {
        const household f = household_of({s, "", "", {}, {}});
        const std::string want = "1," + csv_cell(s) + ",,,," + no_contacts + "\r\n", got = household_text(*format, f);
        EXPECT_EQ(want, got) << "surname " << testing::PrintToString(s);
        return want == got;
      },
      true);
}

TEST(people_csv, one_row_per_person_with_the_households_address_and_contacts) {
  const printed aldridge = {"ALDRIDGE", "Thomas", "Karen",
                            {"2207 Quarry Hill Road", "Millbrook, OH 45011", "a@example.org", "b@example.org"},
                            {"Emily", "Christopher (Chris)"}};
  const printed carmichael = {"CARMICHAEL", "", "", {}, {}};  // no first name
  const std::string abernathy_tail =
      ",ABERNATHY,418 Larkspur Lane,Millbrook,OH,45011,(555) 201-4471,,,,,\"418 Larkspur Lane\nMillbrook, OH 45011\"\r\n";
  const std::string aldridge_tail = ",ALDRIDGE,2207 Quarry Hill Road,Millbrook,OH,45011,,,a@example.org,b@example.org,,"
                                    "\"2207 Quarry Hill Road\nMillbrook, OH 45011\"\r\n";
  EXPECT_EQ(people_header + "1,Head,Walter" + abernathy_tail + "1,Spouse,Ruth" + abernathy_tail +
                "2,Head,Thomas" + aldridge_tail + "2,Spouse,Karen" + aldridge_tail + "2,Child,Emily" + aldridge_tail +
                "2,Child,Christopher (Chris)" + aldridge_tail + "3,Head,,CARMICHAEL," + no_contacts + "\r\n",
            exported(export_kind::people_csv, {abernathy, aldridge, carmichael}));
}

TEST(people_csv, every_row_quotes_as_the_household_needs) {
  const printed h = {"SMITH, JR", "Al", "", {"1 Elm St, Unit 2", "\"The Manse\""}, {"Bo"}};
  const std::string rest = ",\"SMITH, JR\",\"1 Elm St, Unit 2\n\"\"The Manse\"\"\",,,,,,,,,"
                           "\"1 Elm St, Unit 2\n\"\"The Manse\"\"\"\r\n";
  EXPECT_EQ(people_header + "1,Head,Al" + rest + "1,Child,Bo" + rest, exported(export_kind::people_csv, {h}));
}

TEST(csv, cards_of_a_card_file) {
  EXPECT_EQ(bom + "Card,Index line,Text\r\n"
                  "1,\"ABERNATHY, Walter & Ruth\",\"418 Larkspur Lane\nMillbrook, OH 45011\"\r\n"
                  "2,\"'=CMD\",\r\n"
                  "3,Ren\xC3\xA9,\"x\n\ny\"\r\n",
            exported_cards(export_kind::csv,
                           {{"ABERNATHY, Walter & Ruth", "418 Larkspur Lane\r\nMillbrook, OH 45011\r\n"},
                            {"=CMD", ""},
                            {"Ren\xE9", "x\r\n\r\ny"}}));
}

// The household numbers are counted on in place: every number as to_chars
// writes it, across each carry to a digit more, and after a number that does
// not follow the one before.
TEST(csv, household_numbers_counted_on_are_the_numbers) {
  pewrol::counted_numbers numbers;
  auto decimal = [](std::uint64_t n) {
    char d[20];
    return std::string(d, std::to_chars(d, d + sizeof d, n).ptr);
  };
  for (std::uint64_t n = 1; n <= 100'001; ++n) ASSERT_EQ(decimal(n), numbers.text(n));
  constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
  for (const std::uint64_t n : {std::uint64_t{7}, std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{999},
                                std::uint64_t{1000}, std::uint64_t{5}, top - 2, top - 1, top, std::uint64_t{9}, std::uint64_t{10}})
    EXPECT_EQ(decimal(n), numbers.text(n)) << n;
}

TEST(export, formats_by_name) {
  const struct {
    const char* name;
    bool known;
    export_kind kind;
  } cases[] = {
      {"csv", true, export_kind::csv},     {"people-csv", true, export_kind::people_csv},
      {"vcard", true, export_kind::vcard}, {"json", true, export_kind::json},
      {"CSV", false, export_kind::csv},    {"people_csv", false, export_kind::csv},
      {"", false, export_kind::csv},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    export_kind k = export_kind::csv;
    EXPECT_EQ(t.known, export_kind_named(t.name, k));
    EXPECT_EQ(t.kind, k);
  }
  EXPECT_EQ(nullptr, make_card_export(export_kind::people_csv));
}
}  // namespace
