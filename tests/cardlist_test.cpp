// cardlist_test.cpp - reading and listing card files: the text shown, pictures
// stepped over, and the files refused.
#include "cardlist.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace pewrol;

namespace {
std::string le(std::uint64_t v, int bytes) {
  std::string b;
  for (int i = 0; i < bytes; ++i) b += static_cast<char>(v >> (8 * i) & 0xFF);
  return b;
}
std::string le16(std::uint64_t v) { return le(v, 2); }
std::string le32(std::uint64_t v) { return le(v, 4); }

// One index entry: reserved bytes, the place of the card's data, flag, index line.
std::string entry(const std::string& index, std::size_t at) {
  std::string line = index;
  line.resize(41, '\0');
  return std::string(6, '\0') + le32(at) + '\0' + line;
}

struct mgc_card {
  std::string index;
  std::string text;
  std::string bits;  // the picture's bitmap; a picture when not empty
};

// An MGC card file of `cards`, laid out as the card program writes one.
std::string mgc_file(const std::vector<mgc_card>& cards) {
  std::string head = "MGC" + le16(cards.size()), data;
  const std::size_t H = 5 + 52 * cards.size();
  for (const mgc_card& c : cards) {
    head += entry(c.index, H + data.size());
    data += le16(c.bits.size());
    if (!c.bits.empty()) data += le16(64) + le16(32) + le16(1) + le16(2) + c.bits;  // width, height, x, y
    data += le16(c.text.size()) + c.text;
  }
  return head + data;
}

// `file` with card k's (from 0) data placed at `at`.
std::string placed(std::string file, std::size_t k, std::size_t at) {
  file.replace(5 + 52 * k + 6, 4, le32(at));
  return file;
}

struct listed {
  int status;
  std::string out;
};
listed list(const std::string& bytes) {
  std::ostringstream out;
  const int status = list_cards(bytes, "x.crd", out);
  return {status, out.str()};
}
std::string refusal(const std::string& what) { return "x.crd is not a card file: " + what + ".\n"; }

TEST(cardlist, lists_every_card_in_file_order) {
  const std::string file = mgc_file({
      {"ALDRIDGE, Thomas & Karen", "2207 Quarry Hill Road        Emily\r\nMillbrook, OH 45011\r\n", ""},
      {"BARTLETT, Eleanor", "", ""},
      {"COLE, Ann", "one\r\n\r\nthree\r\n", ""},
  });
  const listed l = list(file);
  EXPECT_EQ(0, l.status);
  EXPECT_EQ("1. ALDRIDGE, Thomas & Karen\n"
            "    2207 Quarry Hill Road        Emily\n"
            "    Millbrook, OH 45011\n"
            "\n"
            "2. BARTLETT, Eleanor\n"
            "\n"
            "3. COLE, Ann\n"
            "    one\n"
            "    \n"
            "    three\n"
            "\n"
            "3 cards\n",
            l.out);
  EXPECT_EQ(list(mgc_file({})).out, "0 cards\n");
}

TEST(cardlist, text_is_shown_as_utf8_without_control_characters) {
  const std::string bad = "\xEF\xBF\xBD";  // U+FFFD
  const struct {
    const char* why;
    std::string text;  // the card's text
    std::string want;  // its lines as listed
  } cases[] = {
      {"Latin-1 letters", "Ren\xE9 G\xF3mez\r\n", "    Ren\xC3\xA9 G\xC3\xB3mez\n"},
      {"Windows-1252's own", "\x80 \x96 \x9F\r\n", "    \xE2\x82\xAC \xE2\x80\x93 \xC5\xB8\n"},
      {"undefined bytes", "\x81\x8D\x8F\x90\x9D\r\n", "    " + bad + bad + bad + bad + bad + "\n"},
      {"an escape sequence", "\x1B[2J\x07\x7F\r\n", "    " + bad + "[2J" + bad + bad + "\n"},
      {"a lone CR and a lone LF", "a\rb\nc", "    a" + bad + "b" + bad + "c\n"},
      {"text without its last CR LF", "a\r\nb", "    a\n    b\n"},
      {"NUL inside a row", std::string("a\0b\r\n", 5), "    a" + bad + "b\n"},
  };
  const std::string index = "A\x1B]0;x\x07\xE9";
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    const std::string want = "1. A" + bad + "]0;x" + bad + "\xC3\xA9\n" + t.want + "\n1 cards\n";
    const listed l = list(mgc_file({{index, t.text, ""}}));
    EXPECT_EQ(0, l.status);
    EXPECT_EQ(want, l.out);
  }
}

TEST(cardlist, a_picture_is_named_and_stepped_over) {
  const listed l = list(mgc_file({{"PIC", "below\r\n", std::string(10, '\x1B')}, {"NEXT", "", ""}}));
  EXPECT_EQ(0, l.status);
  EXPECT_EQ("1. PIC\n    [picture]\n    below\n\n2. NEXT\n\n2 cards\n", l.out);
}

TEST(cardlist, reading_gives_each_card_its_index_text_and_picture) {
  const std::string mgc = mgc_file({{"A", "one\r\ntwo\r\n", "bits"}, {"B", "", ""}});
  const card_deck m = read_card_file(mgc);
  ASSERT_EQ(card_fault::none, m.fault);
  ASSERT_EQ(2u, m.cards.size());
  EXPECT_EQ("A", m.cards[0].index);
  EXPECT_EQ("one\r\ntwo\r\n", m.cards[0].text);
  EXPECT_EQ(card_art::picture, m.cards[0].art);
  EXPECT_EQ(card_art::none, m.cards[1].art);
  EXPECT_EQ("", m.cards[1].text);

  const card_deck bad = read_card_file(mgc.substr(0, mgc.size() - 1));
  EXPECT_EQ(card_fault::damaged, bad.fault);
  EXPECT_TRUE(bad.cards.empty());
  EXPECT_EQ("the text of card 2 runs past the end of the file", bad.what);
}

TEST(cardlist, a_damaged_file_is_refused_and_nothing_else_printed) {
  const std::string good = mgc_file({{"A", "one\r\n", ""}, {"B", "two\r\n", "bits"}});
  const std::size_t H = 5 + 52 * 2;
  auto with = [&](std::size_t at, std::string bytes) {
    std::string b = good;
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  const struct {
    std::string bytes;
    std::string fault;
  } cases[] = {
      {"", "it does not begin with MGC"},
      {"RRG" + good.substr(3), "it does not begin with MGC"},
      {"MGC\x01", "it ends inside its header"},
      {with(3, le16(3)), "its index of 3 cards runs past the end of the file"},
      {good.substr(0, H - 1), "its index of 2 cards runs past the end of the file"},
      {with(5 + 6, le32(0x10)), "the data of card 1 begin inside the index"},
      {with(5 + 52 + 6, le32(0xFFFFFFFF)), "the data of card 2 begin past the end of the file"},
      {with(5 + 52 + 6, le32(good.size() - 1)), "the data of card 2 begin past the end of the file"},
      {good.substr(0, good.size() - 10), "the picture on card 2 runs past the end of the file"},
      {with(H, std::string("\x00\x00\xFF\xFF", 4)), "the text of card 1 runs past the end of the file"},
      {good.substr(0, good.size() - 1), "the text of card 2 runs past the end of the file"},
      {good.substr(0, good.size() - 7), "the text of card 2 runs past the end of the file"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.fault);
    const listed l = list(t.bytes);
    EXPECT_EQ(2, l.status);
    EXPECT_EQ(refusal(t.fault), l.out);
  }
  EXPECT_EQ(0, list(good).status);
}

// The card program never writes cards that share or overlap their data; such
// a file could print far more than it holds.
TEST(cardlist, cards_that_share_overlap_or_reorder_their_data_are_refused) {
  // 1,000 index entries, all at one text of 60,000 euro signs: 112 KB that would print 180 MB.
  std::string shared = "MGC" + le16(1000);
  const std::size_t H = 5 + 52 * 1000;
  for (int i = 0; i < 1000; ++i) shared += entry("SAME", H);
  shared += le16(0) + le16(60000) + std::string(60000, '\x80');
  ASSERT_EQ(112009u, shared.size());
  const listed l = list(shared);
  EXPECT_EQ(2, l.status);
  EXPECT_EQ(refusal("the data of card 2 begin inside those of card 1"), l.out);

  const std::string mgc = mgc_file({{"A", "one\r\n", "bits"}, {"B", "two\r\n", ""}, {"C", "three\r\n", ""}});
  const std::size_t m1 = 5 + 52 * 3, m2 = m1 + 2 + 8 + 4 + 2 + 5, m3 = m2 + 2 + 2 + 5;
  const struct {
    const char* why;
    std::string bytes;
    std::string fault;
  } cases[] = {
      {"inside the picture before", placed(mgc, 1, m1 + 12), "the data of card 2 begin inside those of card 1"},
      {"inside the text before", placed(mgc, 1, m2 - 1), "the data of card 2 begin inside those of card 1"},
      {"at the same place", placed(mgc, 2, m2), "the data of card 3 begin inside those of card 2"},
      {"out of card order", placed(placed(mgc, 0, m2), 1, m1), "the data of card 2 come before those of card 1"},
      {"at a card two before", placed(mgc, 2, m1), "the data of card 3 come before those of card 2"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    EXPECT_EQ(refusal(t.fault), list(t.bytes).out);
  }
  ASSERT_EQ(0, list(mgc).status);
  ASSERT_EQ(m3 + 2 + 2 + 7, mgc.size());

  // Bytes between the cards and after the last one hold no card: they are let be.
  std::string gaps = mgc.substr(0, m2) + "gap" + mgc.substr(m2, m3 - m2) + "gap" + mgc.substr(m3) + "tail";
  gaps = placed(placed(gaps, 1, m2 + 3), 2, m3 + 6);
  EXPECT_EQ(list(mgc).out, list(gaps).out);
}

}  // namespace
