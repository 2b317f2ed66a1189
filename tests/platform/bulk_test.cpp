// bulk_test.cpp - the POSIX platform's room for large buffers in huge pages, against its plain twin, the
// platform's own: the same card file comes of either, and the room is what it says.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cardcheck.h"
#include "fixture.h"
#include "platform/memory.h"
#include "platform/platform.h"

using namespace pewrol;

namespace {
// The system's platform, its large room taken as it gives it (huge pages) or as the plain twin does, and the
// largest room asked for noted.
struct room_platform : platform {
  bool plain = false;
  std::size_t largest = 0;
  opened<input> open(const std::string& name) override { return native().open(name); }
  opened<input> standard_input() override { return native().standard_input(); }
  opened<output> create(const std::string& name) override { return native().create(name); }
  opened<spool> scratch() override { return native().scratch(); }
  std::string identity(const std::string& name) override { return native().identity(name); }
  bool exists(const std::string& name) override { return native().exists(name); }
  void* bulk(std::size_t n) override {
    largest = std::max(largest, n);
    return plain ? platform::bulk(n) : native().bulk(n);
  }
  void unbulk(void* p, std::size_t n) noexcept override { plain ? platform::unbulk(p, n) : native().unbulk(p, n); }
};

TEST(bulk, huge_pages_give_the_card_file_the_plain_room_gives) {
  // Households enough for card data of several huge pages.
  std::string text = heading();
  for (int h = 0; h < 40000; ++h) {
    text += cols({{0, "SURNAME" + std::to_string(h)}, {31, "Head"}}) + "\n" + cols({{2, "12 Long Street"}, {31, "Spouse"}}) +
            "\n" + cols({{2, "Northtown, OH 45011"}, {33, "Child one"}}) + "\n" + cols({{33, "Child two"}}) + "\n" + sep + "\n";
    if (h % 50 == 49) text += "Church use only\n" + heading();
  }
  scratch s;
  { std::ofstream(s / "dir.txt", std::ios::binary) << text; }
  std::string cards[2];
  for (bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "plain room" : "huge pages");
    room_platform sys;
    sys.plain = plain;
    std::ostringstream con;
    auto parsed = parse_options({s / "dir.txt", s / (plain ? "plain.crd" : "huge.crd")});
    ASSERT_EQ(0, convert_printing(std::get<options>(parsed), sys, con)) << con.str();
    EXPECT_GE(sys.largest, std::size_t(2) << 20) << "room of a huge page at least was asked for";
    cards[plain] = read_file(s / (plain ? "plain.crd" : "huge.crd"));
    EXPECT_EQ("", check_cardfile(cards[plain], nullptr));
  }
  EXPECT_GT(cards[0].size(), std::size_t(4) << 20);
  EXPECT_TRUE(cards[0] == cards[1]) << "the same card file";
}

TEST(bulk, room_in_huge_pages_is_aligned_to_them_and_holds_what_is_written) {
  for (std::size_t n : {std::size_t(1) << 12, (std::size_t(2) << 20) - 1, std::size_t(2) << 20, (std::size_t(5) << 20) + 3}) {
    SCOPED_TRACE(n);
    auto* p = static_cast<unsigned char*>(native().bulk(n));
    ASSERT_NE(nullptr, p);
    if (n >= (std::size_t(2) << 20)) {
      EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(p) % (std::size_t(2) << 20));
    }
    std::memset(p, 0xA5, n);
    EXPECT_EQ(0xA5, p[0]);
    EXPECT_EQ(0xA5, p[n - 1]);
    native().unbulk(p, n);
  }
}

// The ranges of this process's memory the kernel has advised for huge pages
// ("hg" among the flags of /proc/self/smaps), each as [first, end).
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> advised_ranges() {
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> out;
  std::ifstream maps("/proc/self/smaps");
  std::string line;
  std::uintptr_t first = 0, end = 0;
  while (std::getline(maps, line)) {
    if (line.rfind("VmFlags:", 0) == 0) {
      if ((" " + line.substr(8) + " ").find(" hg ") != std::string::npos) out.emplace_back(first, end);
      continue;
    }
    const std::size_t dash = line.find('-');
    if (dash == std::string::npos || dash == 0 || line.find(':') < dash) continue;  // a field line, not a mapping's
    std::istringstream in(line);
    char sep;
    in >> std::hex >> first >> sep >> end;
  }
  return out;
}

TEST(bulk, room_in_huge_pages_is_advised_for_them_to_its_last_huge_page) {
  // A huge page is given only for a range the advice covers whole: room that
  // does not fill its last huge page (an index block of 40,329 entries of 52
  // bytes; 5 MiB and 3 bytes) must still have that page advised, or the end
  // of the room comes in small pages, a fault each.
  if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage")) GTEST_SKIP() << "no huge pages here";
  const std::size_t huge = std::size_t(2) << 20;
  for (std::size_t n : {std::size_t(40329) * 52, (std::size_t(5) << 20) + 3}) {
    SCOPED_TRACE(n);
    auto* p = static_cast<unsigned char*>(native().bulk(n));
    const auto from = reinterpret_cast<std::uintptr_t>(p), to = from + (n + huge - 1) / huge * huge;
    std::uintptr_t covered = from;  // advised from `from` up to here
    for (bool grew = true; grew && covered < to;) {
      grew = false;
      for (const auto& r : advised_ranges())
        if (r.first <= covered && covered < r.second) covered = r.second, grew = true;
    }
    EXPECT_GE(covered, to) << "advised up to " << (covered - from) << " of " << (to - from) << " bytes";
    native().unbulk(p, n);
  }
}
}  // namespace
