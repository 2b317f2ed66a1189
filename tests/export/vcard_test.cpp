// export_vcard_test.cpp - vCard 3.0: the properties of a household and of a
// card, escaped values, and lines folded at 75 octets.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export_fixture.h"

namespace {
// Puts the lines between the fixed first two lines and the last one. Each line passed in must end
// with its own CR LF, since END:VCARD follows it directly. The result is compared with a whole
// export, so a property too many fails as surely as one missing.
std::string card(const std::string& lines) { return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "END:VCARD\r\n"; }

// The cards without their UID lines (the UIDs have a test of their own).
std::string without_uids(std::string text) {
  // The CR LF before UID: stays and the one after it goes: in "X\r\nUID:1\r\nY" at is 1, the next
  // CR is at 8, and the 7 bytes "UID:1\r\n" go from 3 on. The search resumes at the CR LF that was
  // kept, which may itself come before another UID line.
  for (std::size_t at = text.find("\r\nUID:"); at != std::string::npos; at = text.find("\r\nUID:", at))
    text.erase(at + 2, text.find("\r\n", at + 2) - at);
  return text;
}

// A property with nothing to say is left out rather than written empty: Harold has neither address
// nor children, so his card ends after FN. The street lines share one part of ADR, joined by an
// escaped line feed, while LABEL repeats the city line as printed, with its comma escaped.
TEST(vcard, one_card_per_household) {
  const printed calloway = {"CALLOWAY", "Marcus", "",
                            {"77 Harrow Street", "Apt 3C", "Millbrook, OH 45011", "cal@example.org"},
                            {"Tyler", "Brooke"}};
  const printed carmichael = {"CARMICHAEL", "Harold", "", {}, {}};
  EXPECT_EQ(card("N:ABERNATHY;Walter & Ruth;;;\r\n"
                 "FN:Walter & Ruth ABERNATHY\r\n"
                 "ADR;TYPE=HOME:;;418 Larkspur Lane;Millbrook;OH;45011;\r\n"
                 "LABEL;TYPE=HOME:418 Larkspur Lane\\nMillbrook\\, OH 45011\r\n"
                 "TEL;TYPE=HOME:(555) 201-4471\r\n") +
                card("N:CALLOWAY;Marcus;;;\r\n"
                     "FN:Marcus CALLOWAY\r\n"
                     "ADR;TYPE=HOME:;;77 Harrow Street\\nApt 3C;Millbrook;OH;45011;\r\n"
                     "LABEL;TYPE=HOME:77 Harrow Street\\nApt 3C\\nMillbrook\\, OH 45011\r\n"
                     "EMAIL;TYPE=INTERNET:cal@example.org\r\n"
                     "NOTE:Children: Tyler\\, Brooke\r\n") +
                card("N:CARMICHAEL;Harold;;;\r\nFN:Harold CARMICHAEL\r\n"),
            without_uids(exported(export_kind::vcard, {abernathy, calloway, carmichael})));
  // No households give no bytes at all, not an empty card.
  EXPECT_EQ("", exported(export_kind::vcard, {}));
}

// N takes the surname first and FN takes it last; two given names are joined by " & ", and a
// spouse alone fills the given name's place. The number that stands in for a missing name goes
// into FN only, while N keeps its four separators.
TEST(vcard, names_and_addresses_in_their_forms) {
  const struct {
    const char* why;
    printed h;
    std::string lines;
  } cases[] = {
      {"the spouse alone", {"HALE", "", "Ruth", {}, {}}, "N:HALE;Ruth;;;\r\nFN:Ruth HALE\r\n"},
      {"no name at all: the number stands in", {"", "", "", {}, {}}, "N:;;;;\r\nFN:Household 1\r\n"},
      {"street without a city line",
       {"HALE", "Jo", "", {"Rural Route 2", "Box 14"}, {}},
       "N:HALE;Jo;;;\r\nFN:Jo HALE\r\nADR;TYPE=HOME:;;Rural Route 2\\nBox 14;;;;\r\n"
       "LABEL;TYPE=HOME:Rural Route 2\\nBox 14\r\n"},
      {"a city line alone",
       {"HALE", "Jo", "", {"Ottawa, ON K1A 0B1"}, {}},
       "N:HALE;Jo;;;\r\nFN:Jo HALE\r\nADR;TYPE=HOME:;;;Ottawa;ON;K1A 0B1;\r\nLABEL;TYPE=HOME:Ottawa\\, ON K1A 0B1\r\n"},
      {"every phone with its kind and every e-mail; the note holds the children and the notes",
       {"HALE", "Jo", "",
        {"12 Elm St", "Hale, OH 45011", "Spring gate", "555-201-1111", "a@example.org", "Cell: 555-201-2222",
         "Work 555-201-3333", "E-mail: b@example.org", "Fax 555-201-4444"},
        {"Al"}},
       "N:HALE;Jo;;;\r\nFN:Jo HALE\r\nADR;TYPE=HOME:;;12 Elm St;Hale;OH;45011;\r\n"
       "LABEL;TYPE=HOME:12 Elm St\\nHale\\, OH 45011\r\n"
       "TEL;TYPE=HOME:555-201-1111\r\nTEL;TYPE=CELL:555-201-2222\r\nTEL;TYPE=WORK:555-201-3333\r\n"
       "TEL;TYPE=FAX:555-201-4444\r\n"
       "EMAIL;TYPE=INTERNET:a@example.org\r\nEMAIL;TYPE=INTERNET:b@example.org\r\n"
       "NOTE:Children: Al\\nSpring gate\r\n"},
      {"escaped values",
       {"O'NEIL; SMITH", "A,B", "C\\D", {"1 Elm St; Rear"}, {"E,F"}},
       "N:O'NEIL\\; SMITH;A\\,B & C\\\\D;;;\r\nFN:A\\,B & C\\\\D O'NEIL\\; SMITH\r\n"
       "ADR;TYPE=HOME:;;1 Elm St\\; Rear;;;;\r\nLABEL;TYPE=HOME:1 Elm St\\; Rear\r\nNOTE:Children: E\\,F\r\n"},
      {"control characters, which a value may not hold; a tab may stay",
       {"A\x01" "B", "C\tD", "\x7F" "E", {}, {}},
       "N:A\xEF\xBF\xBD" "B;C\tD & \xEF\xBF\xBD" "E;;;\r\nFN:C\tD & \xEF\xBF\xBD" "E A\xEF\xBF\xBD" "B\r\n"},
  };
  // Each case is exported by itself, so its household is the first one; hence "Household 1" for
  // the one without a name.
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    EXPECT_EQ(card(t.lines), without_uids(exported(export_kind::vcard, {t.h})));
  }
}

TEST(vcard, each_card_has_the_households_uid_and_the_json_the_same) {
  // The UID is spelled out here, not taken from the program, so a change in how it is derived
  // fails even when both formats still agree with each other.
  const std::string uid = "urn:uuid:7d40b334-a303-5ddb-b61b-0fdb9de67663";  // of ABERNATHY, Walter, 418 Larkspur Lane
  // The CR LF on both sides shows that the UID stands on one unfolded line: 4 octets of name and
  // 45 of value, under the 75. without_uids counts on that, for it erases up to the first CR LF
  // only.
  EXPECT_NE(std::string::npos, exported(export_kind::vcard, {abernathy}).find("\r\nUID:" + uid + "\r\n"));
  EXPECT_NE(std::string::npos, exported(export_kind::json, {abernathy}).find("\"uid\": \"" + uid + "\""));
}

TEST(vcard, letters_beyond_ascii_pass_as_they_are) {
  EXPECT_EQ(card("N:G\xC3\xB3mez;Ren\xC3\xA9 \xE2\x94\x80;;;\r\nFN:Ren\xC3\xA9 \xE2\x94\x80 G\xC3\xB3mez\r\n"),
            without_uids(exported(export_kind::vcard, {{"G\xC3\xB3mez", "Ren\xC3\xA9 \xE2\x94\x80", "", {}, {}}})));
}

// True when s holds whole UTF-8 characters only.
bool whole_characters(const std::string& s) {
  // The loop has no step of its own: i moves on by a whole character at the end of each round, so
  // it stands on a first byte every time unless the text was cut.
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The length comes from the first byte; 0 means a continuation byte, 0x80 to 0xBF, where a
    // character should begin. If a fold parted C3 from A9, the first line would fail for want of a
    // byte and the next one here, on A9.
    const std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// The content lines of `text`, each unfolded, after checking each physical
// line: at most 75 octets, valid UTF-8 by itself, not ending inside an escape,
// a continuation beginning with one blank.
std::vector<std::string> unfolded(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text after the last CR LF";
      break;
    }
    const std::string physical = text.substr(at, end - at);
    // Moved on before the checks, so that the continue for a stray continuation cannot meet the
    // same line again.
    at = end + 2;
    EXPECT_LE(physical.size(), 75u) << physical;
    // The line was cut at a CR LF pair, so a CR or LF still in it stands alone.
    EXPECT_EQ(std::string::npos, physical.find_first_of("\r\n")) << "a lone CR or LF";
    std::size_t slashes = 0;
    // Backslashes at the end pair off as escaped backslashes. An odd count leaves one over, whose
    // second character went to the next line: two are one whole escape, three are one and a half.
    for (std::size_t i = physical.size(); i > 0 && physical[i - 1] == '\\'; --i) ++slashes;
    EXPECT_EQ(0u, slashes % 2) << "an escape split: " << physical;
    EXPECT_TRUE(whole_characters(physical)) << "a UTF-8 character split: " << physical;
    if (!physical.empty() && physical[0] == ' ') {
      if (lines.empty()) {
        ADD_FAILURE() << "a continuation first";
        continue;
      }
      // Just one blank goes, the one the fold put in; a second blank belongs to the value. The 75
      // octets were checked with the fold's blank counted.
      lines.back() += physical.substr(1);
    } else {
      lines.push_back(physical);
    }
  }
  return lines;
}

// Each of the twelve later children adds 21 octets as written, so with k = 1 the note has 15 + 1 +
// 252 = 268 and needs at least four physical lines: 75 octets, then 74 of the value after each
// blank.
TEST(vcard, long_lines_fold_at_75_octets_between_characters) {
  // The first child's length moves every later character over the folds, so
  // each of the two-octet letters and escapes lands on one somewhere.
  for (std::size_t k = 1; k <= 17; ++k) {
    SCOPED_TRACE("first child of " + std::to_string(k));
    std::vector<std::string> children = {std::string(k, 'x')};
    std::string note = "NOTE:Children: " + children[0];
    for (int i = 0; i < 12; ++i) {
      children.push_back("\xC3\x89lise,\xC3\xA9t\xC3\xA9;\xE2\x82\xAC");
      note += "\\, \xC3\x89lise\\,\xC3\xA9t\xC3\xA9\\;\xE2\x82\xAC";
    }
    const std::string text = exported(export_kind::vcard, {{"HALE", "Jo", "", {}, children}});
    const std::vector<std::string> lines = unfolded(text);
    // BEGIN, VERSION and UID come ahead of N and FN, which makes the note the sixth line and END
    // the seventh. A count that differs would mean a fold was not undone, and the check stops
    // before lines[5] is read.
    ASSERT_EQ(7u, lines.size());
    EXPECT_EQ(note, lines[5]);
  }
}

TEST(vcard, an_escape_is_moved_whole_to_the_next_line) {
  // 15 + 13 + 3 + 13 + 3 + 12 + 3 + 12 = 74 octets, then "\, " whose
  // backslash would be the 75th octet and its comma the 76th.
  const std::vector<std::string> children = {"Aaaaaaaaaaaaa", "Bbbbbbbbbbbbb", "Cccccccccccc", "Dddddddddddd", "Eeeee",
                                             "Ffff"};
  const std::string text = exported(export_kind::vcard, {{"HALE", "Jo", "", {}, children}});
  // The first line ends at 74 octets, one short of the limit, because the backslash may not stay
  // behind without its comma. The blank before the backslash is the fold's; the one after the
  // comma is the value's.
  const std::string note =
      "NOTE:Children: Aaaaaaaaaaaaa\\, Bbbbbbbbbbbbb\\, Cccccccccccc\\, Dddddddddddd\r\n \\, Eeeee\\, Ffff\r\n";
  EXPECT_NE(std::string::npos, text.find(note)) << text;
}

// A vCard text value of UTF-8 `text`, one byte at a time: its bytes from
// 0x80 up as they are.
std::string vcard_value(std::string_view text) {
  // The plain twin of the writer's escaping, for one piece of text. A line feed becomes U+FFFD
  // here like other control characters, so tests with several street lines join the pieces with an
  // escaped line feed themselves.
  std::string s;
  for (const char c : text) {
    // Where char is signed, a byte from 0x80 up would be negative and pass for a control character
    // below 0x20.
    const auto b = static_cast<unsigned char>(c);
    if (b == '\\' || b == ',' || b == ';')
      s += {'\\', c};
    else if ((b < 0x20 && b != '\t') || b == 0x7F)
      s += "\xEF\xBF\xBD";
    else
      s += c;
  }
  return s;
}

TEST(vcard, every_byte_anywhere_in_a_field_is_written_as_by_itself) {
  const auto format = make_export(export_kind::vcard, character_set::of(charset::cp850));
  for_each_placed_byte([&](const std::string& bytes) {
    // The household's text is UTF-8: a byte from 0x80 up stands for the letter of its value.
    std::string s;
    for (const char c : bytes) {
      // 0xE9 becomes C3 A9: its top two bits go into the first octet and its low six into the
      // second. The shift needs the unsigned value, the mask does not.
      if (static_cast<unsigned char>(c) < 0x80) s += c;
      else s += {static_cast<char>(0xC0 | (static_cast<unsigned char>(c) >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    const household f = household_of({s, "", "", {}, {}});
    const std::vector<std::string> lines = unfolded(household_text(*format, f));
    // Built from the surname the household holds, not from s, so that the test judges the writing
    // and not what household_of makes of the text.
    const std::string want = "N:" + vcard_value(f.surname().text) + ";;;;";
    // Too few lines give an empty string, which fails the comparison instead of reading past the
    // end.
    const std::string got = lines.size() > 3 ? lines[3] : "";
    EXPECT_EQ(want, got) << "surname " << testing::PrintToString(s);
    return want == got;
  });
}

// The city, region, postal code, phones and e-mails are written as the
// address reading gives them: a line holding a byte a value escapes, where
// one of those parts would be, is either not read as that part or has the
// byte escaped; never a bare separator in ADR, TEL or EMAIL.
// The label's street lines are those of ADR, however long: lines that make
// the room grow while ADR is written, and an escape in each.
TEST(vcard, the_label_holds_the_street_lines_of_the_address) {
  // Each street line is 3002 bytes and 3003 once escaped, so the street alone takes 3003 + 2 +
  // 3003 = 6008 octets in ADR and again in LABEL.
  const std::string first = std::string(3000, 'a') + ";1", second = std::string(3000, 'b') + ",2";
  for (const bool city : {true, false}) {
    SCOPED_TRACE(city ? "with a city line" : "without one");
    std::vector<std::string> address = {first, second};
    if (city) address.push_back("Millbrook, OH 45011");
    const std::vector<std::string> lines = unfolded(exported(export_kind::vcard, {{"HALE", "Jo", "", address, {}}}));
    const std::string street = vcard_value(first) + "\\n" + vcard_value(second);
    ASSERT_EQ(8u, lines.size());
    // Six separators stand in ADR either way. Without a city line the three postal parts are empty
    // but keep their places, so four follow the street at once.
    EXPECT_EQ("ADR;TYPE=HOME:;;" + street + (city ? ";Millbrook;OH;45011;" : ";;;;"), lines[5]);
    EXPECT_EQ("LABEL;TYPE=HOME:" + street + (city ? "\\nMillbrook\\, OH 45011" : ""), lines[6]);
  }
}

// What to expect is taken from the household's own parts, so the test does not decide whether a
// line is read as a city, a phone or an e-mail; it holds the writer to escaping whatever was read.
TEST(vcard, a_byte_to_escape_near_the_parts_of_an_address_stays_escaped) {
  const char* lines[] = {
      "Spring;field, IL 62704", "Back\\slash, IL 62704", "Mill,brook, OH 45011", "Millbrook, O;H 45011",
      "Millbrook (O,H) 45011",  "Millbrook, OH 450;11",  "Millbrook, OH; 45011", "Mill\x01" "brook, OH 45011",
      "Mill\tbrook, OH 45011",  "555;201;0000",          "555,201,0000",         "555\\201\\0000",
      "Cell; 555-201-0000",     "555-201-0000 x1;2",     "a;b@example.org",      "a,b@example.org",
      "a\\b@example.org",       "E-mail; a@example.org", "Sault Ste. Marie, ON P6A 1A1",
  };
  const auto format = make_export(export_kind::vcard, character_set::of(charset::cp850));
  for (const char* line : lines) {
    SCOPED_TRACE(testing::PrintToString(line));
    const household h = household_of({"HALE", "Jo", "", {"1 Main St", line}, {}});
    const address& a = h.parts();
    std::vector<std::string> want;
    std::string street;
    for (const std::string_view s : a.street()) street += (street.empty() ? "" : "\\n") + vcard_value(s);
    if (!a.postal_lines.empty())
      want.push_back("ADR;TYPE=HOME:;;" + street + ";" + vcard_value(a.city) + ";" + vcard_value(a.region) + ";" +
                     vcard_value(a.postal_code) + ";");
    // HOME is expected for each phone, so a line with a kind that is written otherwise, such as
    // "Cell: 555-201-2222", does not fit the list above.
    for (const phone_number& p : a.phones) want.push_back("TEL;TYPE=HOME:" + vcard_value(p.number));
    for (const std::string_view e : a.emails) want.push_back("EMAIL;TYPE=INTERNET:" + vcard_value(e));
    std::vector<std::string> got;
    // The order counts too: ADR, then phones, then e-mails. LABEL and NOTE are passed over.
    for (const std::string& l : unfolded(household_text(*format, h)))
      if (l.starts_with("ADR;") || l.starts_with("TEL;") || l.starts_with("EMAIL;")) got.push_back(l);
    EXPECT_EQ(want, got);
  }
}

// The title is FN as it stands, and N is split at its comma when it has one. The last line end of
// the text is dropped: two line ends alone leave one escaped line feed, and an empty text gives no
// NOTE. The bytes given are not UTF-8 here: E9 comes out as C3 A9.
TEST(vcard, cards_of_a_card_file) {
  EXPECT_EQ(card("N:ABERNATHY;Walter & Ruth;;;\r\nFN:ABERNATHY\\, Walter & Ruth\r\n"
                 "NOTE:418 Larkspur Lane\\nMillbrook\\, OH 45011\r\n") +
                card("N:Church office;;;;\r\nFN:Church office\r\n") + card("N:;;;;\r\nFN:Card 3\r\nNOTE:\\n\r\n") +
                card("N:Ren\xC3\xA9;;;;\r\nFN:Ren\xC3\xA9\r\nNOTE:a\xEF\xBF\xBD" "b\\n\\nc\r\n"),
            without_uids(exported_cards(export_kind::vcard,
                           {{"ABERNATHY, Walter & Ruth", "418 Larkspur Lane\r\nMillbrook, OH 45011\r\n"},
                            {"Church office", ""},
                            {"", "\r\n\r\n"},
                            {"Ren\xE9", "a\x1B" "b\r\n\r\nc"}})));
}
}  // namespace
