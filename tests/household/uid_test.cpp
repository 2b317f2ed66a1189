// uid_test.cpp - SHA-1 against its published test vectors, version 5 UUIDs
// against another program's, and a household's UID: what it is made of and
// what leaves it as it is.
#include "household/uid.h"

#include <algorithm>
#include <iterator>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "export_households.h"

using namespace pewrol;

namespace {
std::string hex(std::span<const std::uint8_t> bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (const std::uint8_t b : bytes) s += {digits[b >> 4], digits[b & 15]};
  return s;
}

TEST(sha1, published_test_vectors_in_pieces_of_any_size) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopq"
       "rstu",
       "a49b2446a02c645bf419f995b67091253a04a259"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      // Lengths about the block's 64 bytes and the 56 its padding fits in.
      {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
      {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
      {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.message.size());
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, t.message.size() + 1}) {
      sha1 s;
      for (std::size_t at = 0; at < t.message.size(); at += piece) s.add(std::string_view(t.message).substr(at, piece));
      EXPECT_EQ(t.digest, hex(s.digest())) << "in pieces of " << piece;
    }
  }
}

TEST(sha1, the_processors_sha_instructions_give_what_the_plain_rounds_give) {
  if (!sha1_instructions()) GTEST_SKIP() << "this processor has no SHA instructions";
  std::mt19937 random(25);
  std::uint32_t fast[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::uint32_t plain[5];
  std::copy(std::begin(fast), std::end(fast), std::begin(plain));
  std::uint8_t block[64];
  for (int n = 0; n < 1000; ++n) {
    for (std::uint8_t& b : block) b = static_cast<std::uint8_t>(random());
    if (n == 0) std::fill(std::begin(block), std::end(block), 0xFF);  // every bit set
    sha1_block(fast, block);
    sha1_block_plain(plain, block);
    ASSERT_TRUE(std::equal(std::begin(fast), std::end(fast), std::begin(plain))) << "block " << n;
  }
}

TEST(uuid, version_5_as_another_program_makes_it) {
  // The DNS namespace of RFC 4122 and a name in it, as Python's uuid.uuid5 gives it.
  const uuid dns = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1, 0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
  EXPECT_EQ("2ed6657d-e927-568b-95e1-2665a8aea6a2", uuid_text(uuid_v5(dns, {"www.exa", "mple.com"})));
  // Names whose message, with the namespace's 16 bytes and the padding, takes
  // one block, two, or more: each side of 55, 63 and 119 bytes.
  const struct {
    std::size_t length;  // of a name of as many 'a'
    const char* uuid;    // as Python's uuid.uuid5 gives it
  } cases[] = {
      {0, "4ebd0208-8328-5d69-8c44-ec50939c0967"},   {39, "5824f981-4282-59d4-9716-acb6d741350e"},
      {40, "39f39c20-db47-5131-8879-62f8f67f9014"},  {47, "660c273c-8a00-5941-b6f4-8d0afed88966"},
      {48, "7280cc42-274a-5c4a-91fc-ae23f853eeb7"},  {103, "1cf1b329-74b7-50b0-a819-28e28c61c775"},
      {104, "31477a3f-211d-5651-b3ce-be7c82999e70"}, {200, "fe30bfa6-ef90-59b3-b108-118411d0f0ab"},
  };
  for (const auto& t : cases) {
    const std::string name(t.length, 'a');
    const std::string_view v = name;
    EXPECT_EQ(t.uuid, uuid_text(uuid_v5(dns, {v}))) << t.length;
    EXPECT_EQ(t.uuid, uuid_text(uuid_v5(dns, {"", v.substr(0, t.length / 3), "", v.substr(t.length / 3)})))
        << t.length << " in pieces";
  }
}

TEST(uuid, a_households_uid_is_of_its_surname_head_and_first_postal_line) {
  using export_test::household_of;
  using export_test::printed;
  const printed base = {"ABERNATHY", "Walter", "Ruth",
                        {"418 Larkspur Lane", "Millbrook, OH 45011", "(555) 201-4471", "w@example.org"}, {"Amy"}};
  const std::string uid = uuid_text(household_uuid("ABERNATHY", "Walter", "418 Larkspur Lane"));
  EXPECT_EQ("7d40b334-a303-5ddb-b61b-0fdb9de67663", uid);  // as Python's uuid.uuid5 makes it in our namespace
  // Names whose message takes one block, two, or more: a third of n letters
  // in each part, the rest in the postal line (Python's uuid.uuid5 of
  // "S...\nh...\np..." in our namespace).
  const struct {
    std::size_t n;
    const char* uuid;
  } lengths[] = {
      {0, "d7c67161-35cc-5fff-a414-63f519523ff2"},   {37, "8ec3f3e2-0b89-5b28-a3ca-5fbd572f5a30"},
      {38, "a56deeb9-533f-508b-a328-e374636aff83"},  {101, "40f64418-69ae-52ff-a37d-9446253e57ca"},
      {102, "89115c99-ebf7-5f52-be4f-041cca39cce0"}, {300, "36148411-7d4d-5565-86ab-71d7b024d801"},
  };
  for (const auto& t : lengths) {
    const std::size_t third = t.n / 3;
    EXPECT_EQ(t.uuid, uuid_text(household_uuid(std::string(third, 'S'), std::string(third, 'h'),
                                               std::string(t.n - 2 * third, 'p'))))
        << t.n;
  }
  const struct {
    const char* why;
    printed h;
    bool same;
  } cases[] = {
      {"the same household", base, true},
      {"another phone and e-mail",
       {"ABERNATHY", "Walter", "Ruth", {"418 Larkspur Lane", "Millbrook, OH 45011", "Cell: 555-999-0000", "x@example.org"}, {"Amy"}},
       true},
      {"no phone, no e-mail, another spouse, no child",
       {"ABERNATHY", "Walter", "", {"418 Larkspur Lane", "Millbrook, OH 45011"}, {}},
       true},
      {"the postal lines after a phone", {"ABERNATHY", "Walter", "Ruth", {"(555) 201-4471", "418 Larkspur Lane"}, {}}, true},
      {"another city line", {"ABERNATHY", "Walter", "Ruth", {"418 Larkspur Lane", "Ashford, OH 45013"}, {}}, true},
      {"another surname", {"ABERNATHEY", "Walter", "Ruth", {"418 Larkspur Lane"}, {}}, false},
      {"another head", {"ABERNATHY", "Walt", "Ruth", {"418 Larkspur Lane"}, {}}, false},
      {"a move", {"ABERNATHY", "Walter", "Ruth", {"12 Elm St", "Millbrook, OH 45011"}, {}}, false},
      {"the head's name in the surname", {"ABERNATHY Walter", "", "Ruth", {"418 Larkspur Lane"}, {}}, false},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    const household h = household_of(t.h);
    const address& a = h.parts();
    const std::string got = uuid_text(
        household_uuid(h.surname().text, h.head().text, a.postal_lines.empty() ? "" : a.postal_lines.front()));
    EXPECT_EQ(t.same, got == uid) << got;
  }
}
}  // namespace
