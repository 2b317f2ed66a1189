// export_json_test.cpp - the JSON document: households, diagnostics, a card
// file's cards; null and "", escaped strings.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export_fixture.h"

namespace {
std::string document(const std::string& households, const std::string& diagnostics = "") {
  auto list = [](const std::string& items) { return items.empty() ? "" : "\n" + items + "\n  "; };
  return "{\n  \"households\": [" + list(households) + "],\n  \"diagnostics\": [" + list(diagnostics) + "]\n}\n";
}

TEST(json, every_household_in_directory_order) {
  const printed carmichael = {"CARMICHAEL", "", "R", {}, {"Al", "Bo"}};
  EXPECT_EQ(document("    {\"surname\": \"ABERNATHY\", \"head\": \"Walter\", \"spouse\": \"Ruth\", \"children\": [], "
                     "\"address_lines\": [\"418 Larkspur Lane\", \"Millbrook, OH 45011\", \"(555) 201-4471\"], "
                     "\"street\": \"418 Larkspur Lane\", \"city\": \"Millbrook\", \"region\": \"OH\", \"postal_code\": "
                     "\"45011\", \"phone\": \"(555) 201-4471\", \"email\": null},\n"
                     "    {\"surname\": \"CARMICHAEL\", \"head\": \"\", \"spouse\": \"\", "
                     "\"children\": [\"Al\", \"Bo\"], \"address_lines\": [], \"street\": null, \"city\": null, "
                     "\"region\": null, \"postal_code\": null, \"phone\": null, \"email\": null}"),
            exported(export_kind::json, {abernathy, carmichael}));
  EXPECT_EQ(document(""), exported(export_kind::json, {}));
}

TEST(json, parts_not_understood_are_null_and_every_line_stays) {
  const printed h = {"HALE", "Jo", "", {"  Rural Route 2", "Box 14", "a@example.org", "b@example.org"}, {}};
  EXPECT_EQ(document("    {\"surname\": \"HALE\", \"head\": \"Jo\", \"spouse\": \"\", \"children\": [], "
                     "\"address_lines\": [\"  Rural Route 2\", \"Box 14\", \"a@example.org\", \"b@example.org\"], "
                     "\"street\": \"Rural Route 2\\nBox 14\\nb@example.org\", \"city\": null, \"region\": null, "
                     "\"postal_code\": null, \"phone\": null, \"email\": \"a@example.org\"}"),
            exported(export_kind::json, {h}));
}

TEST(json, strings_are_escaped_and_utf8) {
  const struct {
    const char* why;
    charset cs;
    std::string surname;
    std::string json;
  } cases[] = {
      {"quote and backslash", charset::windows1252, "A\"B\\C/D", "\"A\\\"B\\\\C/D\""},
      {"control characters", charset::windows1252, "A\tB\rC\x01" "D\x1F" "E\x7F" "F\bG\fH",
       "\"A\\tB\\rC\\u0001D\\u001fE\\u007fF\\bG\\fH\""},
      {"Windows-1252", charset::windows1252, "G\xD3MEZ \x80\x81", "\"G\xC3\x93MEZ \xE2\x82\xAC\xEF\xBF\xBD\""},
      {"code page 437", charset::cp437, "G\xA2mez \xC4", "\"G\xC3\xB3mez \xE2\x94\x80\""},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    EXPECT_EQ(document("    {\"surname\": " + t.json +
                       ", \"head\": \"\", \"spouse\": \"\", \"children\": [], \"address_lines\": [], \"street\": null, "
                       "\"city\": null, \"region\": null, \"postal_code\": null, \"phone\": null, \"email\": null}"),
              exported(export_kind::json, {{t.surname, "", "", {}, {}}}, t.cs));
  }
}

// The inside of a JSON string of `bytes`, one byte at a time.
std::string json_chars(const character_set& cs, std::string_view bytes) {
  std::string s;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    const std::string_view named = b == '"'    ? "\\\""
                                   : b == '\\' ? "\\\\"
                                   : b == '\n' ? "\\n"
                                   : b == '\r' ? "\\r"
                                   : b == '\t' ? "\\t"
                                   : b == '\b' ? "\\b"
                                   : b == '\f' ? "\\f"
                                               : "";
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\u%04x", b);
    if (!named.empty())
      s += named;
    else if (b < 0x20 || b == 0x7F)
      s += hex;
    else
      put_utf8(s, cs.unicode(b));
  }
  return s;
}

TEST(json, every_byte_anywhere_in_a_field_is_written_as_by_itself) {
  const character_set& cs = character_set::of(charset::cp437);
  const auto format = make_export(export_kind::json, cs);
  for_each_placed_byte([&](const std::string& s) {
    const household f = household_of({s, "", "", {}, {}});
    const std::string out = household_text(*format, f);
    const std::size_t from = out.find("{\"surname\": \"") + 13, to = out.find("\", \"head\": ");
    const std::string want = json_chars(cs, f.surname()), got = out.substr(from, to - from);
    EXPECT_EQ(want, got) << "surname " << testing::PrintToString(s);
    return want == got;
  });
}

TEST(json, every_byte_anywhere_in_a_cards_text_is_written_as_by_itself) {
  const character_set& cs = character_set::of(charset::windows1252);
  const auto format = make_card_export(export_kind::json);
  for_each_placed_byte(
      [&](const std::string& s) {
        std::string out;
        format->card(out, "A", rows_of(s), 1);
        const std::size_t from = out.find("\"lines\": [\"") + 11, to = out.rfind("\"]}");
        const std::string want = json_chars(cs, s), got = out.substr(from, to - from);
        EXPECT_EQ(want, got) << "text " << testing::PrintToString(s);
        return want == got;
      },
      true);
}

TEST(json, diagnostics_after_the_households) {
  const std::vector<diagnostic> diagnostics = {
      {"Continued household has no start.", "NASH (Continued)   \x82lise", 12},
      {"Bad \xFF" "byte \xC3\xA9 \xE2\x82", "\"\x01\"", 18446744073709551615u},
  };
  EXPECT_EQ(document("", "    {\"message\": \"Continued household has no start.\", \"line\": \"NASH (Continued)   "
                         "\xC3\xA9lise\", \"line_number\": 12},\n"
                         "    {\"message\": \"Bad \xEF\xBF\xBD" "byte \xC3\xA9 \xEF\xBF\xBD\", \"line\": "
                         "\"\\\"\\u0001\\\"\", \"line_number\": 18446744073709551615}"),
            exported(export_kind::json, {}, charset::cp437, diagnostics));
}

TEST(json, cards_of_a_card_file) {
  EXPECT_EQ("{\n  \"cards\": [\n"
            "    {\"card\": 1, \"index_line\": \"ABERNATHY, Walter & Ruth\", \"lines\": [\"418 Larkspur Lane\", "
            "\"Millbrook, OH 45011\"]},\n"
            "    {\"card\": 2, \"index_line\": \"\", \"lines\": []},\n"
            "    {\"card\": 3, \"index_line\": \"Ren\xC3\xA9\", \"lines\": [\"\", \"a\\u001bb\", \"c\"]}\n"
            "  ]\n}\n",
            exported_cards(export_kind::json,
                           {{"ABERNATHY, Walter & Ruth", "418 Larkspur Lane\r\nMillbrook, OH 45011\r\n"},
                            {"", ""},
                            {"Ren\xE9", "\r\na\x1B" "b\r\nc"}}));
  EXPECT_EQ("{\n  \"cards\": []\n}\n", exported_cards(export_kind::json, {}));
}
}  // namespace
