// family_test.cpp - the household record, the card layout and the card file bytes.
#include "family.h"

#include <cstring>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "cardcheck.h"
#include "fixture.h"

using namespace pewrol;

namespace {
using strings = std::vector<std::string>;
using bytes = std::vector<unsigned char>;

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
    scratch s;
    std::ostringstream con;
    family f(native(), s / "out.crd", con);
    f.famname(t.line);
    EXPECT_EQ(t.want, f.surname());
  }
}

// Runs one household through dump and finish; the card read back.
struct one_card {
  std::string out;
  card_read card;
};
one_card lay_out(const std::string& surname, const std::string& head, const std::string& spouse, const strings& addrs,
                 const strings& kids) {
  scratch s;
  std::ostringstream con;
  one_card r;
  {
    family f(native(), s / "out.crd", con);
    f.famname(surname);
    f.dadname(head);
    if (!spouse.empty()) f.momname(spouse);
    for (const auto& a : addrs) f.addrline(a);
    for (const auto& k : kids) f.childline(k);
    f.dump();
    EXPECT_FALSE(f.held());
    f.dump();  // nothing held: nothing written
    EXPECT_EQ(1u, f.crdcnt());
    EXPECT_EQ(0, f.finish());
  }
  r.out = con.str();
  std::vector<card_read> cards;
  EXPECT_EQ("", check_cardfile(read_file(s / "out.crd"), &cards));
  if (cards.size() == 1) r.card = cards[0];
  return r;
}

TEST(dump, lays_out_the_card) {
  const std::string riverside = "218 North Riverside Drive";
  const std::string addr29 = "4471 Old Country Road Apt 12B";
  ASSERT_EQ(29u, addr29.size());
  const struct {
    const char* why;
    std::string surname, head, spouse;
    strings addrs, kids;
    std::string index;
    strings rows;
    std::string out;
  } cases[] = {
      {"children centred beside the address", "BAKER", "Thomas", "Ellen", {"402 Maple Terrace", "Lakeview Ridge"},
       {"Anna", "Robert (Bob)", "Margaret"}, "BAKER, Thomas & Ellen",
       {"402 Maple Terrace      Anna", "Lakeview Ridge         Robert (Bob)", "                       Margaret"}, ""},
      {"measured without the notes in parentheses", "HALE", "Sam", "", {riverside}, {"Elizabeth (Beth)", "Jonathan"},
       "HALE, Sam", {riverside + "   Elizabeth (B", std::string(28, ' ') + "Jonathan"}, ""},
      {"too wide: reported, and the row cut at 40", "WIDE", "Al", "", {addr29}, {"Christopher"}, "WIDE, Al",
       {addr29 + " Christophe"}, "Detail line too long. WIDE\n    Christopher\n"},
      {"the report names the first of the widest", "WIDE", "Al", "", {addr29}, {"Ann (x)", "Christopher", "Christophes"},
       "WIDE, Al", {addr29 + " Ann (x)", std::string(30, ' ') + "Christophe", std::string(30, ' ') + "Christophe"},
       "Detail line too long. WIDE\n    Christopher\n"},
      {"a combined width of 39 is not trimmed, and a row of 40 is whole", "FIT", "Al", "", {addr29}, {"Sam (Sami)"},
       "FIT, Al", {addr29 + " Sam (Sami)"}, ""},
      {"a combined width of 40 is trimmed", "FIT", "Al", "", {addr29}, {"Sam (Samue)"}, "FIT, Al",
       {addr29 + "    Sam (Sa"}, ""},
      {"more address lines than children", "MORE", "Al", "", {"1 Elm", "Northtown", "555-0101"}, {"Kit"}, "MORE, Al",
       {"1 Elm" + std::string(18, ' ') + "Kit", "Northtown", "555-0101"}, ""},
      {"no address lines and no children", "BARE", "Al", "", {}, {}, "BARE, Al", {}, ""},
      {"a one-character spouse is no spouse", "ONE", "Al", "Z", {}, {}, "ONE, Al", {}, ""},
      {"an index line of 41 characters is cut to 40", std::string(20, 'S'), std::string(10, 'h'), std::string(6, 'm'),
       {}, {}, std::string(20, 'S') + ", " + std::string(10, 'h') + " & " + std::string(5, 'm'), {}, ""},
      {"an index line of exactly 40 stays whole", std::string(20, 'S'), std::string(10, 'h'), std::string(5, 'm'), {},
       {}, std::string(20, 'S') + ", " + std::string(10, 'h') + " & " + std::string(5, 'm'), {}, ""},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    one_card r = lay_out(t.surname, t.head, t.spouse, t.addrs, t.kids);
    EXPECT_EQ(t.index, r.card.index);
    EXPECT_EQ(t.rows, r.card.rows);
    EXPECT_EQ(t.out, r.out);
  }
}

TEST(dump, a_household_keeps_nothing_of_the_one_before) {
  // The record's fields and the card buffer are reused: a short field after a
  // long one, fewer rows after more, must leave no trace of the longer ones.
  scratch s;
  std::ostringstream con;
  {
    family f(native(), s / "out.crd", con);
    f.famname(std::string(30, 'L'));
    f.dadname(std::string(19, 'h'));
    f.momname(std::string(19, 'm'));
    for (int i = 0; i < 4; ++i) f.addrline(std::string(29, char('a' + i)));
    for (int i = 0; i < 6; ++i) f.childline(std::string(17, char('A' + i)));
    f.dump();
    f.famname("KO");
    f.dadname("Al");
    f.addrline("1 Elm");
    f.childline("Kit");
    f.childline("Bo");
    f.dump();
    EXPECT_EQ(0, f.finish());
  }
  std::vector<card_read> cards;
  ASSERT_EQ("", check_cardfile(read_file(s / "out.crd"), &cards));
  ASSERT_EQ(2u, cards.size());
  EXPECT_EQ("KO, Al", cards[1].index);
  // The children at column (5 - 3 + 39) / 2 + 1 = 21.
  EXPECT_EQ((strings{"1 Elm" + std::string(16, ' ') + "Kit", std::string(21, ' ') + "Bo"}), cards[1].rows);
}

TEST(dump, empties_the_record) {
  scratch s;
  std::ostringstream con;
  family f(native(), s / "out.crd", con);
  f.famname("GREEN");
  f.dadname("Mark");
  f.momname("Ruth");
  f.addrline("12 Hill Street");
  f.childline("Amy");
  f.dump();
  EXPECT_FALSE(f.held());
  EXPECT_EQ("", f.head());
  EXPECT_EQ(std::string(stdblank), f.spouse());
  EXPECT_TRUE(f.addresses().empty());
  EXPECT_TRUE(f.kids().empty());
  f.famname("KANE");
  f.dadname("Otto");
  f.dump();
  ASSERT_EQ(0, f.finish());
  std::vector<card_read> cards;
  ASSERT_EQ("", check_cardfile(read_file(s / "out.crd"), &cards));
  ASSERT_EQ(2u, cards.size());
  EXPECT_EQ("KANE, Otto", cards[1].index) << "the spouse of the card before is gone";
}

bytes entry(uint32_t loffset, const std::string& text) {
  bytes e(52, 0);
  for (int i = 0; i < 4; ++i) e[6 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(loffset >> (8 * i));
  std::memcpy(e.data() + 11, text.data(), text.size());
  return e;
}

bytes file_bytes(const std::string& path) {
  std::string b = read_file(path);
  return bytes(b.begin(), b.end());
}

TEST(finish, card_file_bytes) {
  scratch s;
  std::ostringstream con;
  {
    family f(native(), s / "none.crd", con);
    ASSERT_EQ(0, f.finish());
  }
  EXPECT_EQ((bytes{0x4D, 0x47, 0x43, 0x00, 0x00}), file_bytes(s / "none.crd")) << "a file without cards";

  // Card 0: rows of 30, 25 and 12 characters; card 1: rows of 20 and 18.
  {
    family f(native(), s / "two.crd", con);
    f.famname("ADAMS");
    f.dadname("John");
    f.momname("Mary");
    for (const char* a : {"12 Elm", "Apt 3", "Northtown NY"}) f.addrline(a);
    for (const char* k : {"Matthew", "Al"}) f.childline(k);
    f.dump();
    f.famname("BELL");
    f.dadname("Sue");
    f.addrline("77 Cedar Street West");
    f.addrline("Southtown ME 04101");
    f.dump();
    ASSERT_EQ(0, f.finish());
  }
  bytes want = {0x4D, 0x47, 0x43, 0x02, 0x00};  // signature, 2 cards
  for (const bytes& e : {entry(109, "ADAMS, John & Mary"), entry(186, "BELL, Sue")}) want.insert(want.end(), e.begin(), e.end());
  auto block = [&](uint16_t len, const strings& rows) {
    bytes b = {0, 0, static_cast<unsigned char>(len), static_cast<unsigned char>(len >> 8)};  // no bitmap; length
    for (const auto& r : rows) {
      b.insert(b.end(), r.begin(), r.end());
      b.push_back('\r');
      b.push_back('\n');
    }
    want.insert(want.end(), b.begin(), b.end());
  };
  block(73, {"12 Elm" + std::string(17, ' ') + "Matthew", "Apt 3" + std::string(18, ' ') + "Al", "Northtown NY"});
  block(42, {"77 Cedar Street West", "Southtown ME 04101"});
  ASSERT_EQ(232u, want.size());
  EXPECT_EQ(want, file_bytes(s / "two.crd"));
  EXPECT_EQ("", con.str());
}

TEST(finish, card_without_rows_is_four_zero_bytes) {
  scratch s;
  std::ostringstream con;
  {
    family f(native(), s / "out.crd", con);
    f.famname("BARE");
    f.dadname("Al");
    f.dump();
    f.famname("NEXT");
    f.dadname("Bo");
    f.childline("Kit");
    f.dump();
    ASSERT_EQ(0, f.finish());
  }
  bytes b = file_bytes(s / "out.crd");
  ASSERT_GE(b.size(), 5u + 104u + 4u);
  EXPECT_EQ(109u, get32(b.data() + 5 + 6));
  EXPECT_EQ(113u, get32(b.data() + 57 + 6)) << "the next block follows at once";
  EXPECT_EQ((bytes{0, 0, 0, 0}), bytes(b.begin() + 109, b.begin() + 113));
}

std::string one_line_households(std::size_t n) {
  std::string text = heading();
  for (std::size_t i = 0; i < n; ++i) text += cols({{0, "F" + std::to_string(i)}, {31, "Al"}}) + "\n" + sep + "\n";
  return text;
}

TEST(finish, what_one_card_file_can_hold) {
  const std::string addr29 = "4471 Old Country Road Apt 12B";
  std::string big = heading() + cols({{0, "BIG"}, {31, "Al"}}) + "\n";
  for (int i = 0; i < 2200; ++i) big += cols({{2, i == 0 ? addr29 : ""}, {33, "Christopher"}}) + "\n";
  big += sep + "\n";

  const struct {
    const char* why;
    std::string text;
    int status;
    std::string out;
    std::size_t cards;
  } cases[] = {
      {"65,535 cards fit", one_line_households(65535), 0,
       "Warning: 65535 cards; Cardfile may not open or save more than 599.\nDone!\n", 65535},
      {"65,536 do not", one_line_households(65536), 2, "Directory too large for one card file.\n", 0},
      {"nor does a card body over 65,535 bytes, after its own report", big, 2,
       "Detail line too long. BIG\n    Christopher\nDirectory too large for one card file.\n", 0},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    scratch s;
    converted r = expect_run(s, t.text, t.status, t.out);
    EXPECT_EQ(t.cards, r.cards.size());
  }
}

TEST(family, needs_no_writable_current_folder) {
  // Card data wait in the system's temporary folder, never in the current one:
  // /proc takes no new files, not even from root.
  scratch s;
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path("/proc");
  converted r = expect_run(s, dirpage({cols({{0, "KANE"}, {31, "Otto"}}), sep}), 0, "Done!\n");
  std::filesystem::current_path(here);
  ASSERT_EQ(1u, r.cards.size());
  EXPECT_EQ("KANE, Otto", r.cards[0].index);
}
}  // namespace
