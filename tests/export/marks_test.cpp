// marks_test.cpp - what each export format and each PDF writer marks in its text, sixteen bytes at a time and a
// byte at a time: the two forms agree on every byte, and the fast search for the first marked byte agrees with its
// plain twin.
#include "export/marks.h"
#include "print/pdf_marks.h"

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
    EXPECT_EQ(Marks::byte(static_cast<unsigned char>(b)) ? 0xFF : 0, m[5]) << "byte " << b;
    EXPECT_EQ(0, m[4] | m[6]) << "a byte's mark is its own";
  }
}

TEST(marks, each_format_marks_a_byte_alike_in_both_forms) {
  expect_byte_forms_agree<marks::csv>("csv");
  expect_byte_forms_agree<marks::json>("json");
  expect_byte_forms_agree<marks::vcard>("vcard");
  expect_byte_forms_agree<print::marks::not_printable>("WinAnsi mapping");
  expect_byte_forms_agree<print::marks::escaped>("PDF string");
}

template <class Marks>
void expect_firsts_agree(const char* format) {
  SCOPED_TRACE(format);
  // Texts of every length from empty to past several vectors, of bytes drawn mostly from the plain ones with
  // each marked kind among them, at every offset: the fast search finds what the plain one finds, and reads no
  // byte outside the text (the sanitizers and valgrind hold it to that).
  std::mt19937 gen(26);
  const std::string bytes = std::string("abcXYZ 019-.'", 13) + std::string("\",\r\n\\;\x7f\x01\t\x80\xe9\xff()\x1f\x7e", 16);
  for (int round = 0; round < 20000; ++round) {
    const std::size_t n = gen() % 70;
    std::string text(n, ' ');
    const bool marked = gen() % 2;
    for (char& c : text) c = bytes[gen() % (marked && gen() % 8 == 0 ? bytes.size() : 13)];
    const std::vector<char> exact(text.begin(), text.end());  // a block of exactly the text's bytes
    const std::string_view s(exact.data(), exact.size());
    ASSERT_EQ(marks::plain_first<Marks>(s), marks::fast_first<Marks>(s)) << text;
  }
}

TEST(marks, the_fast_search_finds_what_the_plain_twin_finds) {
  expect_firsts_agree<marks::csv>("csv");
  expect_firsts_agree<marks::json>("json");
  expect_firsts_agree<marks::vcard>("vcard");
  expect_firsts_agree<print::marks::not_printable>("WinAnsi mapping");
  expect_firsts_agree<print::marks::escaped>("PDF string");
}
}  // namespace
