// marks_test.cpp - what each export format marks in its text, sixteen bytes at a time and a byte at a time:
// the two forms agree on every byte, and the fast marks of a piece agree with their plain twins.
#include "export/marks.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace pewrol;

namespace {
template <class Marks>
void expect_byte_forms_agree(const char* format) {
  SCOPED_TRACE(format);
  for (int b = 0; b < 256; ++b) {
    bytes16::vec v;
    for (int i = 0; i < 16; ++i) v[i] = static_cast<unsigned char>(i == 5 ? b : 'a');
    const bytes16::vec m = Marks::vector(v);
    EXPECT_EQ(Marks::byte(static_cast<unsigned char>(b)), m[5]) << "byte " << b;
    EXPECT_EQ(0, m[4] | m[6]) << "a byte's mark is its own";
  }
}

TEST(marks, each_format_marks_a_byte_alike_in_both_forms) {
  expect_byte_forms_agree<marks::csv>("csv");
  expect_byte_forms_agree<marks::json>("json");
  expect_byte_forms_agree<marks::vcard>("vcard");
}

template <class Marks>
void expect_pieces_agree(const char* format) {
  SCOPED_TRACE(format);
  // Pieces of every length in a field's room and longer, of bytes drawn mostly from the plain ones with each
  // marked kind among them, at every offset: the marks of the fast forms are those of the plain twins.
  std::mt19937 gen(26);
  const std::string bytes = std::string("abcXYZ 019-.'", 13) + std::string("\",\r\n\\;\x7f\x01\t\x80\xe9\xff", 12);
  std::vector<char> room(200);
  for (int round = 0; round < 4000; ++round) {
    for (char& c : room) c = bytes[gen() % (gen() % 4 == 0 ? bytes.size() : 13)];
    const std::size_t from = gen() % 16, n = 1 + gen() % 150;
    const char* p = room.data() + from;
    if (n <= field::room) {
      const std::uint64_t fast = put::fast_marks_in_room(p, n, Marks{}), plain = put::plain_marks_in_room(p, n, Marks{});
      ASSERT_EQ((plain & word::tops) != 0, (fast & word::tops) != 0) << std::string(p, n);
      ASSERT_EQ((plain & word::notes) != 0, (fast & word::notes) != 0) << std::string(p, n);
    }
    if (n >= 8) {
      ASSERT_EQ(put::plain_any_flagged(p, n, Marks{}), put::fast_any_flagged(p, n, Marks{})) << std::string(p, n);
    }
  }
}

TEST(marks, the_fast_marks_of_a_piece_are_those_of_the_plain_twins) {
  expect_pieces_agree<marks::csv>("csv");
  expect_pieces_agree<marks::json>("json");
  expect_pieces_agree<marks::vcard>("vcard");
}
}  // namespace
