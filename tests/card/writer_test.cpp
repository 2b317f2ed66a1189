// cardfile_test.cpp - the card file's bytes, and what one card file can hold.
#include "card/writer.h"

#include <cstring>
#include <map>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "cardcheck.h"
#include "card/index.h"
#include "fixture.h"
#include "platform/memory.h"

using namespace pewrol;

namespace {
using strings = std::vector<std::string>;
using bytes = std::vector<unsigned char>;

// Writes the households as the card file `name`; its name, for reading back.
std::string write_card_file(const std::string& name, const std::vector<household>& households, std::ostream& con) {
  unmapped_count unmapped;
  console_notes notes(con);
  cardfile_writer w(native(), name, notes, unmapped);
  EXPECT_TRUE(w.open().ok());
  for (const household& h : households) EXPECT_TRUE(w.add(h).ok());
  EXPECT_EQ(households.size(), w.cards());
  EXPECT_TRUE(w.finish().ok());
  return name;
}

bytes entry(uint32_t data_offset, const std::string& text) {
  bytes e(52, 0);
  for (int i = 0; i < 4; ++i) e[6 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(data_offset >> (8 * i));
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
  EXPECT_EQ((bytes{0x4D, 0x47, 0x43, 0x00, 0x00}), file_bytes(write_card_file(s / "none.crd", {}, con)))
      << "a file without cards";

  // Card 0: rows of 30, 25 and 12 characters; card 1: rows of 20 and 18.
  household adams;
  adams.card().set_surname("ADAMS");
  adams.card().set_head("John");
  adams.card().set_spouse("Mary");
  for (const char* a : {"12 Elm", "Apt 3", "Northtown NY"}) adams.card().add_address(a);
  for (const char* k : {"Matthew", "Al"}) adams.card().add_child(k);
  household bell;
  bell.card().set_surname("BELL");
  bell.card().set_head("Sue");
  bell.card().add_address("77 Cedar Street West");
  bell.card().add_address("Southtown ME 04101");
  const std::string two = write_card_file(s / "two.crd", {adams, bell}, con);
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
  EXPECT_EQ(want, file_bytes(two));
  EXPECT_EQ("", con.str());
}

TEST(finish, card_without_rows_is_four_zero_bytes) {
  scratch s;
  std::ostringstream con;
  household bare, next;
  bare.card().set_surname("BARE");
  bare.card().set_head("Al");
  next.card().set_surname("NEXT");
  next.card().set_head("Bo");
  next.add_child("Kit");
  bytes b = file_bytes(write_card_file(s / "out.crd", {bare, next}, con));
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

TEST(finish, no_card_file_past_the_size_limit) {
  // Six households, and a limit a byte short of their card file: one file
  // cannot hold them, with --max-cards or without, and two parts of three
  // can; a part a byte too large cannot.
  const std::string text = one_line_households(6);
  std::size_t whole = 0, part = 0;
  {
    scratch s;
    converted r = expect_run(s, text, 0, "Done!\n");
    whole = std::filesystem::file_size(s / "out.crd");
    ASSERT_EQ(0, convert_text(s, text, {"--max-cards", "3"}).status);
    part = std::max(std::filesystem::file_size(s / "out-1.crd"), std::filesystem::file_size(s / "out-2.crd"));
  }
  conversion_settings short_of_whole;
  short_of_whole.card_file_limit = whole - 1;
  conversion_settings short_of_part;
  short_of_part.card_file_limit = part - 1;
  const struct {
    const char* why;
    strings opts;
    conversion_settings how;
    int status;
    std::string out;  // NAME/ for the scratch folder
    std::size_t files;  // in the folder after the run
  } cases[] = {
      {"one file, without --max-cards", {}, short_of_whole, 2, "Directory too large for one card file.\n", 1},
      {"one file, as all the cards fit it by their count", {"--max-cards", "6"}, short_of_whole, 2,
       "NAME/out.crd would be larger than 2 GB, the most one card file can hold: give --max-cards a smaller "
       "number.\n",
       1},
      {"two parts that fit", {"--max-cards", "3"}, short_of_whole, 0,
       "NAME/out-1.crd: 3 cards, F0 to F2\nNAME/out-2.crd: 3 cards, F3 to F5\nDone!\n", 3},
      {"two parts, one too large", {"--max-cards", "3"}, short_of_part, 2,
       "NAME/out-1.crd would be larger than 2 GB, the most one card file can hold: give --max-cards a smaller "
       "number.\n",
       1},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    scratch s;
    converted r = convert_text(s, text, t.opts, t.how);
    EXPECT_EQ(t.status, r.status);
    std::string want = t.out;
    for (const char* f : {"out.crd", "out-1.crd", "out-2.crd"})
      for (std::size_t at; (at = want.find(std::string("NAME/") + f)) != std::string::npos;)
        want.replace(at, 5 + std::strlen(f), s / f);
    EXPECT_EQ(want, r.out);
    EXPECT_EQ(t.files, files_in(s)) << "no card file made but the parts of a run that succeeded";
  }
}

TEST(cardfile_writer, needs_no_writable_current_folder) {
  // Card data wait in the system's temporary folder, never in the current one:
  // /proc takes no new files, not even from root. Every card goes through a
  // spool file here.
  scratch s;
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path("/proc");
  converted r = expect_run(s, dirpage({cols({{0, "KANE"}, {31, "Otto"}}), sep}), 0, "Done!\n", {0});
  std::filesystem::current_path(here);
  ASSERT_EQ(1u, r.cards.size());
  EXPECT_EQ("KANE, Otto", r.cards[0].index);
}
TEST(card_index, entries_come_back_whole_and_in_order_across_its_blocks) {
  // Entries packed without their zero fill, in blocks of 16 KiB, 32 KiB, ...
  // and huge pages: entry i is numbered i and titled by its number, of a
  // length that changes from entry to entry (none, all 41 bytes, bytes after
  // the NUL that are not zero), and each stretch comes back whole, in order,
  // also one that begins or ends where a block does or with the last entry.
  memory_platform sys;
  card_index index(sys);
  const std::size_t n = 180005;
  auto title_of = [](std::size_t i, char* t) {
    std::memset(t, 0, sizeof(index_entry::title));
    const std::string s = "T" + std::to_string(i) + std::string(i % 29, '-');
    switch (i % 7) {
      case 0: break;                                                                // no title at all
      case 1: std::memset(t, 'x', sizeof(index_entry::title)); break;               // no NUL
      case 2: std::memcpy(t, s.data(), s.size()); t[s.size() + 2] = 'z'; break;    // a byte after the NUL
      default: std::memcpy(t, s.data(), s.size());
    }
  };
  auto expect_entry = [&](std::size_t i, const index_entry& e, uint32_t shift = 0) {
    index_entry want{};
    put32(want.data_offset, static_cast<uint32_t>(i * 3) + shift);
    title_of(i, want.title);
    ASSERT_EQ(0, std::memcmp(&want, &e, sizeof e)) << "entry " << i;
  };
  for (std::size_t i = 0; i < n; ++i) {
    // The title written in the room the index gives, with what lies past it
    // in that room, which no entry keeps; its bytes up to the last that is
    // not zero are kept.
    char* t = index.next_title();
    std::memset(t, '#', card_index::title_room);
    title_of(i, t);
    std::size_t kept = sizeof(index_entry::title);
    while (kept > 0 && t[kept - 1] == '\0') --kept;
    index.add(static_cast<uint32_t>(i * 3), kept);
    if (i % 1000 == 0 || i + 1 == n) {  // read while the entries come, the last one just added
      ASSERT_EQ(i * 3, index.offset(i));
      index.entries(i, 1, 0, [&](const index_entry* got, std::size_t) { expect_entry(i, *got); });
    }
  }
  ASSERT_EQ(n, index.size());
  for (std::size_t i : {0u, 1u, 2u, 63u, 64u, 65u, 1259u, 1260u, 99999u, 179999u, 180004u}) {
    EXPECT_EQ(i * 3, index.offset(i)) << "entry " << i;
    index_entry want{};
    title_of(i, want.title);
    EXPECT_EQ(std::string_view(want.title, strnlen(want.title, sizeof want.title)), index.line(i)) << "entry " << i;
  }
  // A shift moves every offset, past 2^32 too.
  const struct {
    std::size_t from, n;
    uint32_t shift;
  } stretches[] = {{0, 0, 0},       {0, 1, 0},       {0, n, 0},         {63, 2, 0},         {64, 1260, 7},
                   {100, 2521, 0},  {1259, 2, 0},    {99990, 40000, 0}, {n - 1, 1, 0xFFFFFFF0u}, {n - 9, 9, 0xFFFFFFF0u},
                   {n, 0, 0}};
  for (const auto& t : stretches) {
    SCOPED_TRACE(std::to_string(t.from) + " + " + std::to_string(t.n));
    std::size_t next = t.from;
    index.entries(t.from, t.n, t.shift, [&](const index_entry* e, std::size_t m) {
      EXPECT_GT(m, 0u);
      for (std::size_t k = 0; k < m; ++k, ++next) expect_entry(next, e[k], t.shift);
    });
    EXPECT_EQ(t.from + t.n, next);
  }
}

// Files in memory, and the bulk room the run takes counted.
struct counting_bulk : memory_platform {
  std::size_t held = 0, most = 0;  // bytes of bulk room now, and at most
  std::vector<std::size_t> asked;  // each room asked for, in order
  void* bulk(std::size_t n) override {
    held += n;
    most = std::max(most, held);
    asked.push_back(n);
    return platform::bulk(n);
  }
  void unbulk(void* p, std::size_t n) noexcept override {
    held -= n;
    platform::unbulk(p, n);
  }
};

TEST(cardfile_writer, takes_memory_in_proportion_to_the_cards) {
  // The index and the card data grow with the directory: a few cards take a
  // few kilobytes, 65,535 cards not much more than their bytes.
  const struct {
    std::size_t households;
    std::size_t most;  // bulk room at most
  } cases[] = {{1, 32 << 10}, {300, 64 << 10}, {65535, 2 * 65535 * (52 + 4 + 8)}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.households);
    counting_bulk sys;
    sys.files["dir.txt"] = one_line_households(t.households);
    options opt;
    opt.operands = {"dir.txt", "out.crd"};
    std::ostringstream con;
    ASSERT_EQ(0, convert_printing(opt, sys, con)) << con.str();
    EXPECT_LE(sys.most, t.most);
    EXPECT_EQ(0u, sys.held) << "all given back";
    std::vector<card_read> cards;
    ASSERT_EQ("", check_cardfile(sys.files["out.crd"], &cards));
    ASSERT_EQ(t.households, cards.size());
    EXPECT_EQ("F" + std::to_string(t.households - 1) + ", Al", cards.back().index);
  }
}

TEST(cardfile_writer, a_large_directory_file_takes_its_room_a_huge_page_at_a_time_from_the_start) {
  // The directory file's size says what is to come: one of 8 MiB or more
  // gets its card data and index in blocks of a huge page from the first,
  // not after thousands of small pages; a smaller one, or standard input,
  // whose size is not known before it is read, starts small.
  auto households = [](std::size_t n) {
    std::string text = heading();
    for (std::size_t i = 0; i < n; ++i) {
      text += cols({{0, "F" + std::to_string(i)}, {31, "Al"}}) + "\n";
      for (int k = 0; k < 5; ++k) text += cols({{2, "Line " + std::to_string(k) + " of a long address, Northtown"}}) + "\n";
      text += sep + "\n";
    }
    return text;
  };
  const std::string large = households(32000), small = households(20);
  ASSERT_GE(large.size(), std::size_t(8) << 20);
  const std::size_t huge = std::size_t(2) << 20;
  const struct {
    const char* why;
    const std::string& text;
    const char* name;
    bool huge_first;
  } cases[] = {
      {"a large file", large, "dir.txt", true},
      {"a small file", small, "dir.txt", false},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    counting_bulk sys;
    sys.files[t.name] = t.text;
    options opt;
    opt.operands = {t.name, "out.crd"};
    std::ostringstream con;
    ASSERT_EQ(0, convert_printing(opt, sys, con)) << con.str();
    ASSERT_GE(sys.asked.size(), 2u);
    for (std::size_t k : {0, 1}) {  // the card data's first block and the index's, in either order
      if (t.huge_first)
        EXPECT_GE(sys.asked[k], huge);
      else
        EXPECT_LE(sys.asked[k], std::size_t(16) << 10);
    }
    std::vector<card_read> cards;
    ASSERT_EQ("", check_cardfile(sys.files["out.crd"], &cards));
    EXPECT_EQ(t.text == large ? 32000u : 20u, cards.size());
  }
}
}  // namespace
