// export_csv_test.cpp - the CSV forms: one row per household, one per person,
// and a card file's cards; quoting, formulas, character sets.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export_fixture.h"

namespace {
const std::string bom = "\xEF\xBB\xBF";
const std::string header =
    bom + "Household,Surname,Head,Spouse,Children,Street,City,Region,Postal code,Phone,E-mail,Address\r\n";
const std::string people_header =
    bom + "Household,Role,First name,Last name,Street,City,Region,Postal code,Phone,E-mail\r\n";

TEST(csv, one_row_per_household) {
  const printed calloway = {"CALLOWAY", "Marcus", "",
                            {"77 Harrow Street", "Apt 3C", "Millbrook, OH 45011", "cal@example.org"},
                            {"Tyler", "Brooke"}};
  EXPECT_EQ(header +
                "1,ABERNATHY,Walter,Ruth,,418 Larkspur Lane,Millbrook,OH,45011,(555) 201-4471,,"
                "\"418 Larkspur Lane\nMillbrook, OH 45011\n(555) 201-4471\"\r\n"
                "2,CALLOWAY,Marcus,,Tyler; Brooke,\"77 Harrow Street\nApt 3C\",Millbrook,OH,45011,,cal@example.org,"
                "\"77 Harrow Street\nApt 3C\nMillbrook, OH 45011\ncal@example.org\"\r\n",
            exported(export_kind::csv, {abernathy, calloway}));
  EXPECT_EQ(header, exported(export_kind::csv, {}));
}

TEST(csv, nothing_not_understood_is_lost) {
  // A line that reads as nothing stays street; a second phone too; the
  // Address cell holds every line as printed.
  const printed h = {"DUNMORE", "", "P", {"Rural Route 2", "Millbrook, OH 45011", "555-201-1111", "555-201-2222"}, {}};
  EXPECT_EQ(header + "1,DUNMORE,,,,\"Rural Route 2\n555-201-2222\",Millbrook,OH,45011,555-201-1111,,"
                     "\"Rural Route 2\nMillbrook, OH 45011\n555-201-1111\n555-201-2222\"\r\n",
            exported(export_kind::csv, {h}));
}

TEST(csv, cells_are_quoted_where_needed_and_formulas_written_as_text) {
  const struct {
    const char* why;
    std::string surname;  // bytes of the field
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
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    EXPECT_EQ(header + "1," + t.cell + ",,,,,,,,,,\r\n", exported(export_kind::csv, {{t.surname, "", "", {}, {}}}));
  }
}

TEST(csv, a_phone_cell_is_never_taken_for_a_formula) {
  const printed h = {"PAGE", "Ann", "", {"+1 555 201 4471", "-Box 9"}, {"-Bo", "Al"}};
  EXPECT_EQ(header + "1,PAGE,Ann,,\"'-Bo; Al\",\"'-Box 9\",,,,+1 555 201 4471,,\"'+1 555 201 4471\n-Box 9\"\r\n",
            exported(export_kind::csv, {h}));
  EXPECT_EQ(people_header + "1,Head,Ann,PAGE,\"'-Box 9\",,,,+1 555 201 4471,\r\n"
                            "1,Child,\"'-Bo\",PAGE,\"'-Box 9\",,,,+1 555 201 4471,\r\n"
                            "1,Child,Al,PAGE,\"'-Box 9\",,,,+1 555 201 4471,\r\n",
            exported(export_kind::people_csv, {h}));
}

TEST(csv, text_is_utf8_from_the_households_character_set) {
  const struct {
    const char* why;
    charset cs;
    std::string surname;
    std::string cell;
  } cases[] = {
      {"Windows-1252", charset::windows1252, "G\xD3MEZ \x80", "G\xC3\x93MEZ \xE2\x82\xAC"},
      {"undefined in Windows-1252", charset::windows1252, "A\x81" "B", "A\xEF\xBF\xBD" "B"},
      {"code page 437", charset::cp437, "G\xA2mez \xC4", "G\xC3\xB3mez \xE2\x94\x80"},
      {"code page 850", charset::cp850, "\x9D" "RSTED", "\xC3\x98RSTED"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    EXPECT_EQ(header + "1," + t.cell + ",,,,,,,,,,\r\n",
              exported(export_kind::csv, {{t.surname, "", "", {}, {}}}, t.cs));
  }
}

// A CSV cell of `bytes`, one byte at a time.
std::string csv_cell(const character_set& cs, std::string_view bytes) {
  std::string text;
  for (const char c : bytes) put_utf8(text, cs.unicode(static_cast<unsigned char>(c)));
  const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
  if (!formula && text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string cell = formula ? "\"'" : "\"";
  for (const char c : text) cell += c == '"' ? "\"\"" : std::string(1, c);
  return cell + "\"";
}

TEST(csv, every_byte_anywhere_in_a_field_is_written_as_by_itself) {
  const character_set& cs = character_set::of(charset::windows1252);
  const auto format = make_export(export_kind::csv, cs);
  for_each_placed_byte([&](const std::string& s) {
    const household f = household_of({s, "", "", {}, {}});
    const std::string want = "1," + csv_cell(cs, f.surname()) + ",,,,,,,,,,\r\n", got = household_text(*format, f);
    EXPECT_EQ(want, got) << "surname " << testing::PrintToString(s);
    return want == got;
  });
}

TEST(people_csv, one_row_per_person_with_the_households_address) {
  const printed aldridge = {
      "ALDRIDGE", "Thomas", "Karen", {"2207 Quarry Hill Road", "Millbrook, OH 45011"}, {"Emily", "Robert (Bob)"}};
  const printed carmichael = {"CARMICHAEL", "", "R", {}, {}};  // no first name, and one letter is no spouse
  EXPECT_EQ(people_header +
                "1,Head,Walter,ABERNATHY,418 Larkspur Lane,Millbrook,OH,45011,(555) 201-4471,\r\n"
                "1,Spouse,Ruth,ABERNATHY,418 Larkspur Lane,Millbrook,OH,45011,(555) 201-4471,\r\n"
                "2,Head,Thomas,ALDRIDGE,2207 Quarry Hill Road,Millbrook,OH,45011,,\r\n"
                "2,Spouse,Karen,ALDRIDGE,2207 Quarry Hill Road,Millbrook,OH,45011,,\r\n"
                "2,Child,Emily,ALDRIDGE,2207 Quarry Hill Road,Millbrook,OH,45011,,\r\n"
                "2,Child,Robert (Bob),ALDRIDGE,2207 Quarry Hill Road,Millbrook,OH,45011,,\r\n"
                "3,Head,,CARMICHAEL,,,,,,\r\n",
            exported(export_kind::people_csv, {abernathy, aldridge, carmichael}));
}

TEST(people_csv, every_row_quotes_as_the_household_needs) {
  const printed h = {"SMITH, JR", "Al", "", {"1 Elm St, Unit 2", "\"The Manse\""}, {"Bo"}};
  const std::string rest = ",\"SMITH, JR\",\"1 Elm St, Unit 2\n\"\"The Manse\"\"\",,,,,\r\n";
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
