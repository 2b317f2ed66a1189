// cardlist_test.cpp - reading and listing card files: the text shown, pictures
// and objects stepped over, and the files refused.
#include "card/lister.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/driver.h"
#include "cli/messages.h"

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

// OLE 1 objects and their parts, as an RRG card holds them.
const std::string ole_1_0 = le32(0x0001);  // version 1.0
const std::string ole_1_5 = le32(0x0501);  // version 1.5, as some writers put it
std::string name(const std::string& s) { return le32(s.size() + 1) + s + '\0'; }  // length, bytes, NUL
std::string blob(const std::string& d) { return le32(d.size()) + d; }

// The picture an embedded or linked object shows: a standard one (METAFILEPICT,
// BITMAP or DIB), or one of a clipboard format given by number or, for 0, by name.
std::string shows(const std::string& kind, const std::string& bits) {
  return ole_1_0 + le32(5) + name(kind) + le32(2540) + le32(1270) + blob(bits);
}
std::string shows_format(std::uint32_t format, const std::string& format_name, const std::string& bits) {
  return ole_1_0 + le32(5) + name("Native") + le32(format) + (format == 0 ? name(format_name) : "") + blob(bits);
}
std::string embedded(const std::string& native, const std::string& picture, const std::string& version = ole_1_0) {
  return version + le32(2) + name("PBrush") + name("") + name("") + blob(native) + picture;
}
std::string linked(const std::string& file, const std::string& picture) {
  return ole_1_0 + le32(1) + name("PBrush") + name(file) + name("") + name("\\\\OFFICE\\C") + le32(0) + le32(0) +
         picture;
}
std::string static_object(const std::string& bits) {
  return ole_1_0 + le32(3) + name("DIB") + le32(2540) + le32(1270) + blob(bits);
}

struct rrg_card {
  std::string index;
  std::string text;
  std::string object;  // the OLE object's bytes; an object when not empty
};

// An RRG card file of `cards`: each object numbered in turn, with the
// character size, rectangle and object type the card program puts after it.
std::string rrg_file(const std::vector<rrg_card>& cards) {
  std::string data, index;
  const std::size_t H = 9 + 52 * cards.size();
  std::uint32_t id = 0;
  for (const rrg_card& c : cards) {
    index += entry(c.index, H + data.size());
    data += le16(c.object.empty() ? 0 : 1);
    if (!c.object.empty()) {
      const int format = c.object[4];  // 1 linked, 2 embedded, 3 static: types 1, 0 and 2
      data += le32(++id) + c.object + le16(8) + le16(16) + le16(10) + le16(20) + le16(110) + le16(70) +
              le16(format == 2 ? 0 : format == 1 ? 1 : 2);
    }
    data += le16(c.text.size()) + c.text;
  }
  return "RRG" + le32(id) + le16(cards.size()) + index + data;
}

// `file` with card k's (from 0) data placed at `at`; head is 5 for MGC, 9 for RRG.
std::string placed(std::string file, std::size_t head, std::size_t k, std::size_t at) {
  file.replace(head + 52 * k + 6, 4, le32(at));
  return file;
}

struct listed {
  int status;
  std::string out;
};
listed list(const std::string& bytes) {
  std::ostringstream out;
  console_notes notes(out);
  const card_deck deck = read_card_file(bytes);
  const outcome o = refuse(deck, "x.crd", notes);
  if (o.ok()) out << listing_of(deck);
  return {exit_status(o), out.str()};
}
std::string refusal(const std::string& what) { return "x.crd is not a card file: " + what + ".\n"; }
std::string unreadable(const std::string& what) { return "x.crd is not a card file pewrol can read: " + what + ".\n"; }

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
  EXPECT_EQ(list(rrg_file({})).out, "0 cards\n");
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
    for (const std::string& file : {mgc_file({{index, t.text, ""}}), rrg_file({{index, t.text, ""}})}) {
      const listed l = list(file);
      EXPECT_EQ(0, l.status);
      EXPECT_EQ(want, l.out);
    }
  }
}

TEST(cardlist, a_picture_is_named_and_stepped_over) {
  const listed l = list(mgc_file({{"PIC", "below\r\n", std::string(10, '\x1B')}, {"NEXT", "", ""}}));
  EXPECT_EQ(0, l.status);
  EXPECT_EQ("1. PIC\n    [picture]\n    below\n\n2. NEXT\n\n2 cards\n", l.out);
}

// Every kind of object the format describes, each followed by a card whose
// text is read right only when the object was stepped over to its last byte.
TEST(cardlist, an_object_of_every_kind_is_named_and_stepped_over) {
  const std::string bits = "\x01\x00\x0D\x0A\xFF";  // bytes that look like a length and a row end
  const struct {
    const char* why;
    std::string object;
  } cases[] = {
      {"embedded, shown as a metafile", embedded("BM" + bits, shows("METAFILEPICT", bits))},
      {"embedded, shown as a bitmap", embedded(bits, shows("BITMAP", bits))},
      {"embedded, shown as a DIB, version 1.5", embedded(bits, shows("DIB", bits), ole_1_5)},
      {"embedded, shown in a clipboard format by number", embedded(bits, shows_format(8, "", bits))},
      {"embedded, shown in a clipboard format by name", embedded(bits, shows_format(0, "Rich Text Format", bits))},
      {"linked", linked("C:\\PARISH\\LOGO.BMP", shows("METAFILEPICT", bits))},
      {"static", static_object(bits)},
      {"embedded, no data at all", embedded("", shows("DIB", ""))},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    const std::string file = rrg_file({{"PARISH HALL", "Kept in the office\r\n", t.object}, {"NEXT", "row\r\n", ""}});
    const listed l = list(file);
    EXPECT_EQ(0, l.status);
    EXPECT_EQ("1. PARISH HALL\n    [object]\n    Kept in the office\n\n2. NEXT\n    row\n\n2 cards\n", l.out);

    // Cut short anywhere inside the object, the file is damaged there.
    const std::size_t object = 9 + 52 * 2 + 2;  // after the first card's object flag
    for (std::size_t size = object; size < object + 4 + t.object.size() + 14; ++size)
      ASSERT_EQ(refusal("the object on card 1 runs past the end of the file"), list(file.substr(0, size)).out)
          << "cut at " << size;
  }
}

TEST(cardlist, reading_gives_each_card_its_index_text_and_picture_or_object) {
  const std::string mgc = mgc_file({{"A", "one\r\ntwo\r\n", "bits"}, {"B", "", ""}});
  const card_deck m = read_card_file(mgc);
  ASSERT_EQ(card_fault::none, m.fault);
  ASSERT_EQ(2u, m.cards.size());
  EXPECT_EQ("A", m.cards[0].index);
  EXPECT_EQ("one\r\ntwo\r\n", m.cards[0].text);
  EXPECT_EQ(card_art::picture, m.cards[0].art);
  EXPECT_EQ(card_art::none, m.cards[1].art);
  EXPECT_EQ("", m.cards[1].text);

  const std::string full(40, 'W');  // an index line of the full 40 characters
  const std::string rrg = rrg_file({{full, "", static_object("x")}, {"\xC9MILE", "caf\xE9\r\n", ""}});
  const card_deck r = read_card_file(rrg);
  ASSERT_EQ(card_fault::none, r.fault);
  ASSERT_EQ(2u, r.cards.size());
  EXPECT_EQ(full, r.cards[0].index);
  EXPECT_EQ(card_art::object, r.cards[0].art);
  EXPECT_EQ("\xC9MILE", r.cards[1].index);
  EXPECT_EQ("caf\xE9\r\n", r.cards[1].text);  // the bytes as stored
  EXPECT_EQ(card_art::none, r.cards[1].art);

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
  const std::string rrg = rrg_file({{"A", "one\r\n", ""}, {"B", "two\r\n", static_object("bits")}});
  const struct {
    std::string bytes;
    std::string fault;
  } cases[] = {
      {"", "it does not begin with MGC or RRG"},
      {"MGD" + good.substr(3), "it does not begin with MGC or RRG"},
      {"MGC\x01", "it ends inside its header"},
      {rrg.substr(0, 8), "it ends inside its header"},
      {with(3, le16(3)), "its index of 3 cards runs past the end of the file"},
      {good.substr(0, H - 1), "its index of 2 cards runs past the end of the file"},
      {rrg.substr(0, 9 + 52 * 2 - 1), "its index of 2 cards runs past the end of the file"},
      {with(5 + 6, le32(0x10)), "the data of card 1 begin inside the index"},
      {with(5 + 52 + 6, le32(0xFFFFFFFF)), "the data of card 2 begin past the end of the file"},
      {with(5 + 52 + 6, le32(good.size() - 1)), "the data of card 2 begin past the end of the file"},
      {good.substr(0, good.size() - 10), "the picture on card 2 runs past the end of the file"},
      {with(H, std::string("\x00\x00\xFF\xFF", 4)), "the text of card 1 runs past the end of the file"},
      {good.substr(0, good.size() - 1), "the text of card 2 runs past the end of the file"},
      {good.substr(0, good.size() - 7), "the text of card 2 runs past the end of the file"},
      {rrg.substr(0, rrg.size() - 1), "the text of card 2 runs past the end of the file"},
      {rrg.substr(0, rrg.size() - 7), "the text of card 2 runs past the end of the file"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.fault);
    const listed l = list(t.bytes);
    EXPECT_EQ(2, l.status);
    EXPECT_EQ(refusal(t.fault), l.out);
  }
  EXPECT_EQ(0, list(good).status);
  EXPECT_EQ(0, list(rrg).status);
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
  const std::string rrg = rrg_file({{"A", "one\r\n", static_object("bits")}, {"B", "two\r\n", ""}});
  const std::size_t r1 = 9 + 52 * 2;
  const struct {
    const char* why;
    std::string bytes;
    std::string fault;
  } cases[] = {
      {"inside the picture before", placed(mgc, 5, 1, m1 + 12), "the data of card 2 begin inside those of card 1"},
      {"inside the text before", placed(mgc, 5, 1, m2 - 1), "the data of card 2 begin inside those of card 1"},
      {"at the same place", placed(mgc, 5, 2, m2), "the data of card 3 begin inside those of card 2"},
      {"out of card order", placed(placed(mgc, 5, 0, m2), 5, 1, m1), "the data of card 2 come before those of card 1"},
      {"at a card two before", placed(mgc, 5, 2, m1), "the data of card 3 come before those of card 2"},
      {"inside the object before", placed(rrg, 9, 1, r1 + 20), "the data of card 2 begin inside those of card 1"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    EXPECT_EQ(refusal(t.fault), list(t.bytes).out);
  }
  ASSERT_EQ(0, list(mgc).status);
  ASSERT_EQ(m3 + 2 + 2 + 7, mgc.size());

  // Bytes between the cards and after the last one hold no card: they are let be.
  std::string gaps = mgc.substr(0, m2) + "gap" + mgc.substr(m2, m3 - m2) + "gap" + mgc.substr(m3) + "tail";
  gaps = placed(placed(gaps, 5, 1, m2 + 3), 5, 2, m3 + 6);
  EXPECT_EQ(list(mgc).out, list(gaps).out);
}

TEST(cardlist, a_card_file_of_a_kind_pewrol_cannot_read_says_so) {
  const std::string bits = "bits";
  const struct {
    std::string bytes;
    std::string what;
  } cases[] = {
      {"DKO" + std::string(6, '\0'), "its cards are in Unicode (signature DKO)"},
      {"DKO", "its cards are in Unicode (signature DKO)"},
      {rrg_file({{"A", "", embedded(bits, shows("DIB", bits), le32(0x0002))}}),
       "the object on card 1 is of OLE version 2.0"},
      {rrg_file({{"A", "", le32(0x0002) + le32(2)}}).substr(0, 9 + 52 + 2 + 4 + 8),  // ends after an unknown head
       "the object on card 1 is of OLE version 2.0"},
      {rrg_file({{"A", "", embedded(bits, shows("DIB", bits)).replace(4, 4, le32(7))}}),
       "the object on card 1 is of kind 7, neither embedded, linked nor static"},
      {rrg_file({{"A", "", ""}, {"B", "", embedded(bits, le32(0x0102) + shows("DIB", bits).substr(4))}}),
       "the object on card 2 shows a picture of OLE version 2.1"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    const listed l = list(t.bytes);
    EXPECT_EQ(2, l.status);
    EXPECT_EQ(unreadable(t.what), l.out);
    EXPECT_EQ(card_fault::unsupported, read_card_file(t.bytes).fault);
  }
  // Cut short before its version can be read, an object is damaged, not unknown.
  const std::string file = rrg_file({{"A", "", static_object(bits)}});
  EXPECT_EQ(refusal("the object on card 1 runs past the end of the file"),
            list(file.substr(0, 9 + 52 + 2 + 4 + 3)).out);
}
}  // namespace
