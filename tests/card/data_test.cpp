// carddata_test.cpp - card data held in memory, and spilled to a spool file past the cap.
#include "card/data.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/platform.h"

using namespace pewrol;

namespace {
// An output that keeps what is written to it.
struct captured : output {
  std::string bytes;
  status write(const void* p, std::size_t n) override {
    bytes.append(static_cast<const char*>(p), n);
    return {};
  }
  status sync() override { return {}; }
  status commit() override { return {}; }
  status settle() override { return {}; }
  status discard() override { return {}; }
};

TEST(card_data, same_bytes_whether_held_or_spilled) {
  const std::size_t mib = std::size_t(1) << 20;
  std::string data;
  for (std::size_t i = 0; data.size() < 3 * mib + 7; ++i) data += "card " + std::to_string(i * 7919) + "\r\n";
  const struct {
    std::size_t cap;
    bool spills;
  } cases[] = {
      {0, true}, {5, true}, {mib - 1, true}, {mib, true}, {mib + 1, true}, {2 * mib + 3, true},
      {data.size() - 1, true}, {data.size(), false}, {card_data::default_cap, false},
  };
  for (const auto& t : cases)
    for (const bool in_place : {false, true}) {
      SCOPED_TRACE(testing::Message() << t.cap << (in_place ? ", written in place" : ", appended"));
      card_data d(native(), t.cap);
      // Pieces of odd sizes, so that they straddle the chunks and the cap. Written in place, each piece asks
      // for more room than it takes, and every third room is given up, written over with other bytes.
      std::size_t k = 0;
      for (std::size_t at = 0, step = 1; at < data.size(); at += step, step = step * 3 % 4099 + 1, ++k) {
        const std::size_t n = std::min(step, data.size() - at);
        if (!in_place) {
          ASSERT_TRUE(d.append(data.data() + at, n));
          continue;
        }
        if (k % 3 == 0) std::memset(d.room(n + 100), 'x', n + 100);
        char* room = d.room(n + k % 50);
        std::memcpy(room, data.data() + at, n);
        std::memset(room + n, 'y', k % 50);
        ASSERT_TRUE(d.take(n));
      }
      EXPECT_EQ(t.spills, d.spilled());
      EXPECT_EQ(data.size(), d.size());
      captured out;
      ASSERT_TRUE(d.copy_next(out, d.size()));
      EXPECT_TRUE(out.bytes == data) << "the bytes differ";
    }
}

#ifndef _WIN32  // Windows takes the user's temporary folder: platform_win32_test checks it
TEST(card_data, spool_goes_to_the_folder_tmpdir_names) {
  const char* old = std::getenv("TMPDIR");
  const std::string keep = old ? old : "";
  setenv("TMPDIR", "/nonexistent-pewrol-folder", 1);
  card_data d(native(), 0);
  EXPECT_FALSE(d.append("x", 1));
  EXPECT_EQ(card_data::fault::create, d.failure());
  EXPECT_EQ(ENOENT, d.failure_status().errno_value()) << "the system's reason is kept";
  if (old)
    setenv("TMPDIR", keep.c_str(), 1);
  else
    unsetenv("TMPDIR");
  card_data e(native(), 0);
  EXPECT_TRUE(e.append("x", 1)) << "without TMPDIR the spool goes to /tmp";
}
#endif
}  // namespace
