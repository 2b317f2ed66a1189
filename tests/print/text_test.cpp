// text_test.cpp - text for the standard fonts: UTF-8 to WinAnsiEncoding, the fonts' widths, and text fitted
// to a width.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "print/metrics.h"
#include "print/text_fit.h"
#include "print/winansi.h"

using namespace pewrol::print;

namespace {

// Checks the steps that turn UTF-8 text into lines of a given width: conversion to one-byte
// WinAnsi codes, glyph widths in thousandths of the font size, and then the largest size, the
// longest prefix and the line breaks that fit. The tests share no state and most run over a table
// of cases, with a word on each case in the failure message. The expected lengths follow from the
// same Helvetica widths, so a changed width table would upset the fitting tests too.
TEST(winansi, every_character_with_a_form_and_a_question_mark_counted_for_the_others) {
  // A \x escape takes all the hex digits that follow it. That is why one literal below is split
  // after \x01: joined to the b, it would be the single character 0x1B.
  const struct {
    std::string utf8, want;
    std::uint64_t unmapped;
    const char* why;
  } cases[] = {
      {"ABERNATHY, Walter", "ABERNATHY, Walter", 0, "ASCII"},
      {"Ren\xC3\xA9 Zo\xC3\xAB", "Ren\xE9 Zo\xEB", 0, "Latin-1 letters"},
      {"\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x93 \xC5\xA0 \xC5\xB8", "\x80 \x93q\x94 \x96 \x8A \x9F", 0,
       "the characters of 0x80-0x9F"},
      {"\xC2\xA0\xC2\xAD", "\xA0\xAD", 0, "no-break space and soft hyphen keep their codes"},
      {"\xC5\x81UKASIEWICZ, Wa\xC5\x82\xC4\x99sa", "?UKASIEWICZ, Wa??sa", 3, "Polish letters have no form"},
      {"\xF0\x9F\x98\x80!", "?!", 1, "a character past U+FFFF is one question mark"},
      {"\xC2\x81", "?", 1, "U+0081, a control character that is no Windows-1252 character"},
      {"a\x01"
       "b\x7F",
       "a?b?", 2, "control characters"},
      {"Box\t14\r\n", "Box 14  ", 0, "a tab and line ends become blanks"},
      {"\x80x", "?x", 1, "a lone continuation byte"},
      {"\xC0\xAF", "??", 2, "an overlong form, two invalid bytes"},
      {"\xED\xA0\x80", "???", 3, "a surrogate, three invalid bytes"},
      {"\xE2\x82", "?", 1, "a character cut off at the end"},
      {"\xE2\x82x", "?x", 1, "a character cut off before a letter, which is kept"},
      {"\xF4\x90\x80\x80", "????", 4, "past U+10FFFF"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    // Starting from 10 and not 0 shows that to_winansi adds to the caller's count: the Polish case
    // must end at 13, not 3.
    std::uint64_t unmapped = 10;
    EXPECT_EQ(t.want, to_winansi(t.utf8, unmapped));
    EXPECT_EQ(10 + t.unmapped, unmapped);
  }
}

TEST(metrics, widths_are_adobes_published_ones) {
  // WX values read from the AFM files of Helvetica and Helvetica-Bold, a few from each part of the table.
  const struct {
    font f;
    // Unsigned, because the codes go past 0x7F and would be negative in a signed char.
    unsigned char code;
    int want;
    const char* glyph;
  } cases[] = {
      {font::regular, ' ', 278, "space"},
      {font::bold, ' ', 278, "space"},
      {font::regular, '\'', 191, "quotesingle"},
      {font::bold, '\'', 238, "quotesingle"},
      {font::regular, '@', 1015, "at"},
      {font::bold, '@', 975, "at"},
      {font::regular, '`', 333, "grave"},
      {font::regular, 'W', 944, "W"},
      {font::regular, 'i', 222, "i"},
      {font::bold, 'i', 278, "i"},
      {font::regular, 0x80, 556, "Euro"},
      {font::regular, 0x84, 333, "quotedblbase"},
      {font::bold, 0x84, 500, "quotedblbase"},
      {font::regular, 0x95, 350, "bullet"},
      {font::regular, 0x9C, 944, "oe"},
      {font::bold, 0x9F, 667, "Ydieresis"},
      {font::regular, 0xA6, 260, "brokenbar"},
      {font::bold, 0xA6, 280, "brokenbar"},
      {font::regular, 0xB5, 556, "mu"},
      {font::bold, 0xB5, 611, "mu"},
      {font::regular, 0xB6, 537, "paragraph"},
      {font::bold, 0xB6, 556, "paragraph"},
      {font::regular, 0xC6, 1000, "AE"},
      {font::regular, 0xE7, 500, "ccedilla"},
      {font::bold, 0xE7, 556, "ccedilla"},
      {font::regular, 0xFF, 500, "ydieresis"},
      {font::regular, 0x81, 0, "no character"},
      {font::regular, 0x7F, 0, "no character"},
      {font::bold, 0x1F, 0, "control"},
  };
  for (const auto& t : cases) EXPECT_EQ(t.want, char_width(t.f, t.code)) << t.glyph;
  // W, a, l, t, e and r, 2889 in all: a plain sum with no kerning between the letters.
  EXPECT_EQ(944 + 556 + 222 + 278 + 556 + 333, text_width(font::regular, "Walter"));
  // 2889 thousandths at 10 pt make 28.89 pt. The product comes before the division so that the
  // fraction of a point is not lost.
  EXPECT_EQ(text_length(font::regular, "Walter", point * 10), point * 28'890 / 1000);
  EXPECT_EQ("Helvetica-Bold", font_name(font::bold));
  // In the regular font the at sign is the widest; in bold it is only 975, so another glyph sets
  // the maximum there.
  EXPECT_EQ(1015, widest_char(font::regular));
  EXPECT_EQ(1000, widest_char(font::bold));
}

TEST(text_fit, the_size_that_fits_a_width) {
  const length width = points(100);
  // "Walter" is 2.889 em wide: at 10 pt 28.89 pt; 100 pt hold it up to 34.6 pt.
  EXPECT_EQ(points(10), fitting_size(font::regular, "Walter", points(10), width));
  // The size asked for is a ceiling, which is why the call above stays at 10 pt. Here 100 / 2.889
  // is 34.61, and the answer is rounded down to a tenth: 34.6 pt gives 99.96 pt, while 34.7 pt
  // would give 100.25 pt.
  EXPECT_EQ(tenths_of_point(346), fitting_size(font::regular, "Walter", points(40), width));
  EXPECT_TRUE(fits(font::regular, "Walter", tenths_of_point(346), width));
  EXPECT_FALSE(fits(font::regular, "Walter", tenths_of_point(347), width));
  // A result of 0 says that no size fits, so a caller must look for it before setting text.
  EXPECT_EQ(0, fitting_size(font::regular, "Walter", points(10), 0));
  EXPECT_EQ(points(10), fitting_size(font::regular, "", points(10), 0)) << "no text fits any width";
}

TEST(text_fit, the_part_that_fits) {
  // At 10 pt, W is 9.44 pt, a 5.56 pt, l 2.22 pt.
  EXPECT_EQ(0u, fitting_prefix(font::regular, "Walter", points(10), tenths_of_point(94)));
  // A width equal to the text counts as fitting: 9.44 pt holds the W that 9.4 pt above did not.
  EXPECT_EQ(1u, fitting_prefix(font::regular, "Walter", points(10), point * 944 / 100));
  // Again an exact fit, of two letters: 9.44 + 5.56 = 15.00 pt.
  EXPECT_EQ(2u, fitting_prefix(font::regular, "Walter", points(10), points(15)));
  EXPECT_EQ(6u, fitting_prefix(font::regular, "Walter", points(10), points(100)));
}

TEST(text_fit, lines_break_at_blanks_and_a_long_word_where_it_must) {
  // At 10 pt in Helvetica "Ann Lee" is 37.25 pt, "Ann" 17.79 pt, "Lee" 16.68 pt, a blank 2.78 pt.
  using lines = std::vector<std::string_view>;
  const struct {
    std::string text;
    // The width of the first line and that of the lines after it, which may differ, as for an
    // indented continuation.
    length first, rest;
    // For "x AnnLee" at 20 pt, the long word starts on a new line and is then cut: "Ann" takes
    // 17.79 pt and the L, at 5.56 pt, would bring it to 23.35 pt.
    lines want;
    const char* why;
  } cases[] = {
      {"Ann Lee", points(40), points(40), {"Ann Lee"}, "one line"},
      {"Ann Lee", point * 3725 / 100, points(40), {"Ann Lee"}, "exactly the width"},
      {"Ann Lee", points(37), points(40), {"Ann", "Lee"}, "a quarter point too wide"},
      {"  Ann Lee  ", points(40), points(40), {"Ann Lee"}, "blanks at the ends"},
      {"Ann  Lee", point * 3725 / 100, points(40), {"Ann", "Lee"}, "the blanks between words as they stand"},
      {"Ann Lee Ann Lee", points(40), points(20), {"Ann Lee", "Ann", "Lee"}, "the later lines narrower"},
      {"AnnLeeAnn", points(20), points(20), {"Ann", "Lee", "Ann"}, "a word wider than a line"},
      {"x AnnLee", points(20), points(20), {"x", "Ann", "Lee"}, "a long word after a short one"},
      {"Ann", points(1), points(1), {"A", "n", "n"}, "narrower than a letter: a letter a line"},
      {"", points(40), points(40), {}, "nothing"},
      {"   ", points(40), points(40), {}, "blanks only"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    // The old content must be gone after the call, also in the cases that expect no lines: wrap
    // replaces what the vector held and does not append.
    lines got = {"left from before"};
    wrap(font::regular, t.text, points(10), t.first, t.rest, got);
    // This compares characters only, so views into a copy would pass; the loop below checks where
    // they point. Since they point into the text, it must outlive the lines.
    EXPECT_EQ(t.want, got);
    for (std::string_view line : got)  // parts of the text, not copies
      EXPECT_TRUE(line.data() >= t.text.data() && line.data() + line.size() <= t.text.data() + t.text.size());
  }
}

}  // namespace
