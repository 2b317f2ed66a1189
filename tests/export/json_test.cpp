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
  const printed carmichael = {"CARMICHAEL", "", "", {}, {"Al", "Christopher (Chris)"}};
  EXPECT_EQ(document("    {\"surname\": \"ABERNATHY\", \"head\": \"Walter\", \"spouse\": \"Ruth\", \"children\": [], "
                     "\"address_lines\": [\"418 Larkspur Lane\", \"Millbrook, OH 45011\", \"(555) 201-4471\"], "
                     "\"street\": \"418 Larkspur Lane\", \"city\": \"Millbrook\", \"region\": \"OH\", \"postal_code\": "
                     "\"45011\", \"phone\": \"(555) 201-4471\", \"email\": null, "
                     "\"uid\": \"urn:uuid:7d40b334-a303-5ddb-b61b-0fdb9de67663\", "
                     "\"postal_lines\": [\"418 Larkspur Lane\", \"Millbrook, OH 45011\"], "
                     "\"phones\": [{\"number\": \"(555) 201-4471\", \"kind\": null}], \"emails\": [], \"notes\": []},\n"
                     "    {\"surname\": \"CARMICHAEL\", \"head\": \"\", \"spouse\": \"\", "
                     "\"children\": [\"Al\", \"Christopher (Chris)\"], \"address_lines\": [], \"street\": null, "
                     "\"city\": null, \"region\": null, \"postal_code\": null, \"phone\": null, \"email\": null, "
                     "\"uid\": \"urn:uuid:86508487-2b36-5f32-8842-561d8bb36433\", \"postal_lines\": [], \"phones\": [], "
                     "\"emails\": [], \"notes\": []}"),
            exported(export_kind::json, {abernathy, carmichael}));
  EXPECT_EQ(document(""), exported(export_kind::json, {}));
}

TEST(json, every_phone_email_and_note_beside_the_first_phone_and_email) {
  const printed h = {"HALE", "Jo", "",
                     {"Rural Route 2", "Box 14", "Home: 555-201-1111", "a@example.org", "555-201-2222", "b@example.org"},
                     {}};
  EXPECT_EQ(document("    {\"surname\": \"HALE\", \"head\": \"Jo\", \"spouse\": \"\", \"children\": [], "
                     "\"address_lines\": [\"Rural Route 2\", \"Box 14\", \"Home: 555-201-1111\", \"a@example.org\", "
                     "\"555-201-2222\", \"b@example.org\"], "
                     "\"street\": \"Rural Route 2\\nBox 14\", \"city\": null, \"region\": null, "
                     "\"postal_code\": null, \"phone\": \"555-201-1111\", \"email\": \"a@example.org\", "
                     "\"uid\": \"urn:uuid:7d0fad39-e5b8-5a8f-af7d-42865549791b\", "
                     "\"postal_lines\": [\"Rural Route 2\", \"Box 14\"], "
                     "\"phones\": [{\"number\": \"555-201-1111\", \"kind\": \"Home\"}, "
                     "{\"number\": \"555-201-2222\", \"kind\": null}], "
                     "\"emails\": [\"a@example.org\", \"b@example.org\"], \"notes\": []}"),
            exported(export_kind::json, {h}));
}

TEST(json, strings_are_escaped_and_utf8_passes_as_it_is) {
  const struct {
    const char* why;
    std::string surname;
    std::string json;
  } cases[] = {
      {"quote and backslash", "A\"B\\C/D", "\"A\\\"B\\\\C/D\""},
      {"control characters", "A\tB\rC\x01" "D\x1F" "E\x7F" "F\bG\fH", "\"A\\tB\\rC\\u0001D\\u001fE\\u007fF\\bG\\fH\""},
      {"letters beyond ASCII", "\xC5\x81UKASIEWICZ \xE2\x82\xAC", "\"\xC5\x81UKASIEWICZ \xE2\x82\xAC\""},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    const std::string got = exported(export_kind::json, {{t.surname, "", "", {}, {}}});
    EXPECT_NE(std::string::npos, got.find("[\n    {\"surname\": " + t.json + ", \"head\": \"\"")) << got;
  }
}

// The inside of a JSON string of `bytes`, one byte at a time, the bytes read in `cs`.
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

// The same of UTF-8 text: its bytes from 0x80 up as they are.
std::string json_chars(std::string_view text) {
  std::string s;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80)
      s += c;
    else
      s += json_chars(character_set::of(charset::windows1252), std::string_view(&c, 1));
  }
  return s;
}

TEST(json, every_byte_anywhere_in_a_field_is_written_as_by_itself) {
  const auto format = make_export(export_kind::json, character_set::of(charset::windows1252));
  for_each_placed_byte(
      [&](const std::string& s) {
        // In the surname alone, and beside a part with nothing to escape, which the household's other text
        // may make plain.
        for (const std::string& child : {std::string(), std::string("Al")}) {
          const household f = household_of({s, "", "", {}, child.empty() ? std::vector<std::string>() : std::vector{child}});
          const std::string out = household_text(*format, f);
          const std::size_t from = out.find("{\"surname\": \"") + 13, to = out.find("\", \"head\": ");
          const std::string want = json_chars(s), got = out.substr(from, to - from);
          EXPECT_EQ(want, got) << "surname " << testing::PrintToString(s);
          if (want != got) return false;
        }
        return true;
      },
      true);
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
