// cardlist_test.cpp - listing a card file: the text shown, and the files refused.
#include "cardlist.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace pewrol;

namespace {
struct card {
  std::string index;
  std::string text;
  std::string picture;  // the bitmap's bytes; a picture when not empty
};

void le(std::string& b, std::size_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b += static_cast<char>(v >> (8 * i) & 0xFF);
}

// A card file of `cards`, laid out as the card program writes one.
std::string card_file(const std::vector<card>& cards) {
  std::string head = "MGC", data;
  le(head, cards.size(), 2);
  const std::size_t H = 5 + 52 * cards.size();
  for (const card& c : cards) {
    head.append(6, '\0');
    le(head, H + data.size(), 4);
    head += '\0';
    std::string text = c.index;
    text.resize(41, '\0');
    head += text;
    le(data, c.picture.size(), 2);
    if (!c.picture.empty()) {
      le(data, 64, 2);  // width, height, x, y
      le(data, 32, 2);
      le(data, 1, 2);
      le(data, 2, 2);
      data += c.picture;
    }
    le(data, c.text.size(), 2);
    data += c.text;
  }
  return head + data;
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

TEST(cardlist, lists_every_card_in_file_order) {
  const std::string file = card_file({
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
  EXPECT_EQ(list(card_file({})).out, "0 cards\n");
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
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    const listed l = list(card_file({{"A\x1B]0;x\x07\xE9", t.text, ""}}));
    EXPECT_EQ(0, l.status);
    EXPECT_EQ("1. A" + bad + "]0;x" + bad + "\xC3\xA9\n" + t.want + "\n1 cards\n", l.out);
  }
}

TEST(cardlist, a_picture_is_named_and_stepped_over) {
  const listed l = list(card_file({{"PIC", "below\r\n", std::string(10, '\x1B')}, {"NEXT", "", ""}}));
  EXPECT_EQ(0, l.status);
  EXPECT_EQ("1. PIC\n    [picture]\n    below\n\n2. NEXT\n\n2 cards\n", l.out);
}

TEST(cardlist, a_damaged_file_is_refused_and_nothing_else_printed) {
  const std::string good = card_file({{"A", "one\r\n", ""}, {"B", "two\r\n", "bits"}});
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
      {with(3, std::string("\x03\x00", 2)), "its index of 3 cards runs past the end of the file"},
      {good.substr(0, H - 1), "its index of 2 cards runs past the end of the file"},
      {with(5 + 6, std::string("\x10\x00\x00\x00", 4)), "the data of card 1 begin inside the index"},
      {with(5 + 52 + 6, std::string("\xFF\xFF\xFF\xFF", 4)), "the data of card 2 begin past the end of the file"},
      {good.substr(0, good.size() - 10), "the picture on card 2 runs past the end of the file"},
      {with(H, std::string("\x00\x00\xFF\xFF", 4)), "the text of card 1 runs past the end of the file"},
      {good.substr(0, good.size() - 1), "the text of card 2 runs past the end of the file"},
      {good.substr(0, good.size() - 7), "the text of card 2 runs past the end of the file"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.fault);
    const listed l = list(t.bytes);
    EXPECT_EQ(2, l.status);
    EXPECT_EQ("x.crd is not a card file: " + t.fault + ".\n", l.out);
  }
  EXPECT_EQ(0, list(good).status);
}
}  // namespace
