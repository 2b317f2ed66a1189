// blank_test.cpp - what a blank is, and trimming the blanks that end a field.
#include "household/blank.h"

#include <string>

#include <gtest/gtest.h>

using namespace pewrol;

namespace {
TEST(blank, unsigned_value_at_most_32) {
  const struct {
    unsigned char c;
    bool want;
    const char* why;
  } cases[] = {
      {' ', true, "space"},           {'\t', true, "tab"},         {'\r', true, "CR"},
      {0, true, "NUL"},               {'!', false, "33 is text"},  {0xE9, false, "accented letter"},
      {0x80, false, "high byte"},     {0xA0, false, "0xA0"},       {0xFF, false, "0xFF"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    EXPECT_EQ(t.want, isblk(static_cast<char>(t.c)));
  }
}

TEST(blank, trim_len_keeps_the_last_character_above_32) {
  // Every byte value at every place of fields up to 40 long, the rest blanks
  // of several kinds: the plain twin keeps to the rule, and the
  // word-at-a-time step and the 32-byte mask agree with it (the mask with
  // text after the field, in the bytes it reads but must not count).
  const std::string blanks = std::string("\t \r\x1f\x01 ", 6);
  for (std::size_t n = 1; n <= 40; ++n) {
    for (std::size_t k = 0; k < n; ++k) {
      for (int b = 0; b < 256; ++b) {
        std::string f;
        for (std::size_t i = 0; i < n; ++i) f += blanks[i % blanks.size()];
        f[k] = static_cast<char>(b);
        std::size_t want = n;
        while (want > 1 && static_cast<unsigned char>(f[want - 1]) <= 32) --want;
        ASSERT_EQ(want, plain_trim_len(f.data(), n)) << "length " << n << ", byte " << b << " at " << k;
        ASSERT_EQ(want, trim_len(f.data(), n)) << "length " << n << ", byte " << b << " at " << k;
        if (n <= 32) {
          f.resize(32, 'x');
          ASSERT_EQ(want, trim_len32(f.data(), n)) << "length " << n << ", byte " << b << " at " << k;
        }
      }
    }
  }
  EXPECT_EQ(0u, trim_len("", 0));
  EXPECT_EQ(1u, trim_len("                    ", 20)) << "the first character always stays";
}

TEST(blank, trimmed_takes_the_blanks_off_both_ends) {
  const struct {
    std::string_view in, want;
  } cases[] = {{"", ""}, {" \t ", ""}, {"  ab c\r\n", "ab c"}, {"x", "x"}, {"\x01x\x1f", "x"}, {"\xa0x\xa0", "\xa0x\xa0"}};
  for (const auto& t : cases) EXPECT_EQ(t.want, trimmed(t.in)) << testing::PrintToString(std::string(t.in));
}
}  // namespace
