// as_printed_test.cpp - a run's exports take each household whole as the
// directory printed it: names longer than a card's fields, e-mail addresses
// however far they run, and every letter of a UTF-8 or UTF-16 directory,
// while the card file keeps its own reading.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/kinds.h"
#include "fixture.h"
#include "platform/memory.h"

using namespace pewrol;

namespace {
// '#' stands for Ł and '%' for ł: one character each, so that the columns hold.
const std::string page = dirpage({
    cols({{0, "#UKASIEWICZ"}, {31, "Wa%%sa"}}),
    cols({{2, "anne-marie.harris@stmarks-church.org"}}),
    cols({{2, "12 Rue Saint-Denis"}, {33, "Zofia"}}),
    cols({{2, "Montr\xC3\xA9" "al (Qu\xC3\xA9" "bec) H2X 1Y4"}, {33, "Christopher (Chris)"}}),
    cols({{2, "Home: (514) 555-0111"}, {33, "Bartholomew-Alexander"}}),
    cols({{2, "bob.smith@example.org"}, {33, "Jo"}}),
    sep,
});

std::string utf8_directory() {
  std::string s;
  for (const char c : page) s += c == '#' ? "\xC5\x81" : c == '%' ? "\xC5\x82" : std::string(1, c);
  return s;
}

// The UTF-8 text as UTF-16 LE with its mark (its characters all of two bytes in UTF-8 at most).
std::string utf16le(const std::string& u) {
  std::string r = "\xFF\xFE";
  for (std::size_t i = 0; i < u.size(); ++i) {
    unsigned c = static_cast<unsigned char>(u[i]);
    if (c >= 0xC0) c = ((c & 0x1F) << 6) | (static_cast<unsigned char>(u[++i]) & 0x3F);
    r += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  }
  return r;
}

std::string run_export(const std::string& directory, const char* format, std::string* console = nullptr) {
  memory_platform mem;
  mem.files["dir.txt"] = directory;
  options opt;
  opt.operands = {"dir.txt", "out"};
  export_kind kind;
  if (format && export_kind_named(format, kind)) opt.format = kind;
  std::ostringstream con;
  EXPECT_EQ(0, convert_printing(opt, mem, con)) << con.str();
  if (console) *console = con.str();
  return mem.files["out"];
}

TEST(as_printed, every_export_holds_whole_names_whole_e_mails_and_every_letter) {
  const std::string text = utf8_directory();
  const struct {
    const char* why;
    std::string directory;
  } forms[] = {{"UTF-8 with its mark", "\xEF\xBB\xBF" + text}, {"UTF-16 LE", utf16le(text)}};
  const struct {
    const char* format;
    std::vector<std::string> holds;
  } formats[] = {
      {"json",
       {"\"surname\": \"\xC5\x81UKASIEWICZ\"", "\"head\": \"Wa\xC5\x82\xC5\x82sa\"", "\"spouse\": \"\"",
        "\"Christopher (Chris)\"", "\"Bartholomew-Alexander\"", "\"Jo\"",
        "\"emails\": [\"anne-marie.harris@stmarks-church.org\", \"bob.smith@example.org\"]",
        "{\"number\": \"(514) 555-0111\", \"kind\": \"Home\"}", "\"city\": \"Montr\xC3\xA9" "al\"",
        "\"region\": \"Qu\xC3\xA9" "bec\"", "\"postal_code\": \"H2X 1Y4\""}},
      {"csv",
       {"1,\xC5\x81UKASIEWICZ,Wa\xC5\x82\xC5\x82sa,,Zofia; Christopher (Chris); Bartholomew-Alexander; Jo,12 Rue Saint-Denis,",
        "anne-marie.harris@stmarks-church.org,bob.smith@example.org,"}},
      {"people-csv", {"1,Child,Bartholomew-Alexander,\xC5\x81UKASIEWICZ,", "anne-marie.harris@stmarks-church.org"}},
      {"vcard",
       {"N:\xC5\x81UKASIEWICZ;Wa\xC5\x82\xC5\x82sa;;;", "EMAIL;TYPE=INTERNET:anne-marie.harris@stmarks-church.org",
        "TEL;TYPE=HOME:(514) 555-0111", "ADR;TYPE=HOME:;;12 Rue Saint-Denis;Montr\xC3\xA9" "al;Qu\xC3\xA9" "bec;H2X 1Y4;"}},
  };
  for (const auto& d : forms)
    for (const auto& f : formats) {
      SCOPED_TRACE(std::string(d.why) + ", " + f.format);
      std::string console;
      const std::string out = run_export(d.directory, f.format, &console);
      // A vCard folds its lines: unfolded, its properties are found whole.
      std::string unfolded = out;
      for (std::size_t at; (at = unfolded.find("\r\n ")) != std::string::npos;) unfolded.erase(at, 3);
      for (const std::string& h : f.holds) EXPECT_NE(std::string::npos, unfolded.find(h)) << h << "\n" << out;
      EXPECT_EQ(std::string::npos, unfolded.find("?UKASIEWICZ")) << out;
    }
}

// Lines whose text runs past a column: an e-mail address is whole and no
// name; any other such line is read with no word split, and named.
TEST(as_printed, text_across_a_column_is_read_as_the_printout_meant) {
  const struct {
    const char* why;
    std::initializer_list<std::string> lines;
    std::vector<std::string> holds;
    bool named;  // a "runs across a column" message
  } cases[] = {
      {"an e-mail with nothing to its right",
       {cols({{0, "HARRIS"}, {31, "Anne"}}), cols({{2, "12 Elm St"}}), cols({{2, "Millbrook, OH 45011"}}),
        cols({{2, "anne-marie.harris@stmarks-church.org"}})},
       {"\"emails\": [\"anne-marie.harris@stmarks-church.org\"]", "\"children\": []",
        "\"city\": \"Millbrook\""},
       false},
      {"an e-mail on the spouse's line: its tail is no spouse",
       {cols({{0, "HARRIS"}, {31, "Anne"}}), cols({{2, "anne-marie.harris@stmarks-church.org"}}),
        cols({{2, "Millbrook, OH 45011"}})},
       {"\"spouse\": \"\"", "\"emails\": [\"anne-marie.harris@stmarks-church.org\"]"},
       false},
      {"an e-mail that runs into a child's column: the child after it",
       {cols({{0, "HARRIS"}, {31, "Anne"}}), cols({{2, "1 Elm St"}, {31, "Bob"}}),
        cols({{2, "anne-marie.harris@stmarks-church.org"}, {39, "Jo"}})},
       {"\"emails\": [\"anne-marie.harris@stmarks-church.org\"]", "\"children\": [\"Jo\"]",
        "\"spouse\": \"Bob\""},
       false},
      {"a surname past its column: whole, the head after it",
       {cols({{0, "CHRISTODOULOPOULOS-WHITTAKERSON"}, {33, "Mark"}}), cols({{2, "1 Elm St"}})},
       {"\"surname\": \"CHRISTODOULOPOULOS-WHITTAKERSON\"", "\"head\": \"Mark\""},
       true},
      {"an address line past its column with nothing to its right",
       {cols({{0, "WIDE"}, {31, "Al"}}), cols({{2, "4471 Old Country Road Apartment 12B"}})},
       {"\"address_lines\": [\"4471 Old Country Road Apartment 12B\"]", "\"children\": []"},
       true},
      {"a head printed past the card's field for it: the card has none of it",
       {cols({{0, "MUNOZ"}, {56, "Jose"}}), cols({{2, "1 Elm St"}, {31, "Maria"}})},
       {"\"head\": \"Jose\"", "\"spouse\": \"Maria\""},
       true},
      {"a child a line below where the card looks for one",
       {cols({{0, "MULLER"}, {31, "Jurgen"}}), cols({{2, "12 Elm St"}}),
        cols({{2, "Boston, Massachusetts 02118"}, {33, "Zoe"}})},
       {"\"children\": [\"Zoe\"]", "\"city\": \"Boston\"", "\"region\": \"Massachusetts\""},
       true},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    std::vector<std::string> body(t.lines);
    body.push_back(sep);
    std::string page = heading();
    for (const std::string& l : body) page += l + "\n";
    page += "Church use only: ____ checked\n";
    std::string console;
    const std::string out = run_export(page, "json", &console);
    for (const std::string& h : t.holds) EXPECT_NE(std::string::npos, out.find(h)) << h << "\n" << out;
    EXPECT_EQ(t.named, console.find("runs across a column") != std::string::npos) << console;
  }
}

// A block's lines are looked at all at once for letters beyond ASCII: a
// letter on any one of them, the last too, comes out in UTF-8, and the
// plain lines around it as they are. 8-bit Windows-1252: 0xE9 is é.
TEST(as_printed, a_letter_beyond_ascii_on_any_one_line_of_a_block) {
  const std::vector<std::string> plain = {
      cols({{0, "GREEN"}, {31, "Mark"}}), cols({{2, "12 Hill St"}, {31, "Ruth"}}),
      cols({{2, "Millbrook, OH 45011"}, {33, "Amy"}}), cols({{2, "(555) 201-7711"}, {33, "Zoe"}})};
  const struct {
    std::size_t line;       // the line given the letter
    std::string_view with;  // the text whose byte `at` it takes the place of, and how json holds it then
    std::size_t at;
    std::string_view held;
  } cases[] = {
      {0, "GREEN", 2, "\"surname\": \"GR\xC3\xA9" "EN\""},
      {1, "Ruth", 1, "\"spouse\": \"R\xC3\xA9th\""},
      {2, "Millbrook", 6, "\"city\": \"Millbr\xC3\xA9ok\""},
      {3, "Zoe", 1, "\"Z\xC3\xA9" "e\"]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.with);
    std::string page = heading();
    for (std::size_t i = 0; i < plain.size(); ++i) {
      std::string l = plain[i];
      if (i == c.line) l[l.find(c.with) + c.at] = '\xE9';
      page += l + "\n";
    }
    page += sep + "\nChurch use only: ____ checked\n";
    const std::string out = run_export(page, "json");
    EXPECT_NE(std::string::npos, out.find(c.held)) << out;
    for (const std::string_view other : {"\"head\": \"Mark\"", "\"Amy\"", "\"(555) 201-7711\""})
      EXPECT_NE(std::string::npos, out.find(other)) << out;
  }
}

TEST(as_printed, the_card_file_keeps_its_own_reading) {
  // The same directory to a card file, before and after: the cards cut the
  // names to their widths and write '?' for what Windows-1252 lacks.
  const std::string cards = run_export("\xEF\xBB\xBF" + utf8_directory(), nullptr);
  EXPECT_NE(std::string::npos, cards.find("?UKASIEWICZ, Wa??sa")) << cards;
  EXPECT_EQ(std::string::npos, cards.find("Christopher (Chris)")) << cards;
}
}  // namespace
