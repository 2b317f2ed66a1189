// split_test.cpp - how the cards are shared out over several card files, and their names.
#include "card/parts.h"

#include <numeric>

#include <gtest/gtest.h>

using namespace pewrol;

namespace {
using sizes = std::vector<std::size_t>;

TEST(split, share_out_evenly_first_files_larger) {
  const struct {
    std::size_t cards, max;
    sizes want;
  } cases[] = {
      {0, 599, {0}},
      {599, 599, {599}},                  // all fit: one file
      {600, 599, {300, 300}},
      {1800, 599, {450, 450, 450, 450}},  // ceil(1800 / 599) = 4
      {1797, 599, {599, 599, 599}},
      {7, 3, {3, 2, 2}},
      {5, 1, {1, 1, 1, 1, 1}},
      {65535, 65535, {65535}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(std::to_string(t.cards) + " at " + std::to_string(t.max));
    EXPECT_EQ(t.want, share_out(t.cards, t.max));
  }
}

TEST(split, share_out_keeps_every_card_and_the_limit) {
  for (std::size_t max : {1, 2, 3, 7, 599}) {
    for (std::size_t cards = 0; cards < 2000; cards += 13) {
      const sizes s = share_out(cards, max);
      ASSERT_EQ(cards, std::accumulate(s.begin(), s.end(), std::size_t{0}));
      ASSERT_EQ(cards <= max ? 1u : (cards + max - 1) / max, s.size());
      for (std::size_t i = 0; i < s.size(); ++i) {
        ASSERT_LE(s[i], max);
        ASSERT_LE(s.front() - s[i], 1u);
        if (i > 0) {
          ASSERT_LE(s[i], s[i - 1]);
        }
      }
    }
  }
}

TEST(split, part_name_numbers_before_the_last_extension) {
  const struct {
    std::string name;
    std::size_t k;
    std::string want;
  } cases[] = {
      {"stmarks.crd", 1, "stmarks-1.crd"},
      {"stmarks.crd", 12, "stmarks-12.crd"},
      {"st.marks.crd", 2, "st.marks-2.crd"},
      {"stmarks", 3, "stmarks-3"},
      {"out/stmarks.crd", 1, "out/stmarks-1.crd"},
      {"v1.2/stmarks", 1, "v1.2/stmarks-1"},  // a folder's dot is no extension
      {".crd", 1, ".crd-1"},                  // nor is a leading dot
      {"./cards", 2, "./cards-2"},
      {"stmarks.", 1, "stmarks-1."},
  };
  for (const auto& t : cases) EXPECT_EQ(t.want, part_name(t.name, t.k)) << t.name;
}
}  // namespace
