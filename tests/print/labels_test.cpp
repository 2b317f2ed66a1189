// labels_test.cpp - mailing labels: the sheets, where each label goes, and how a label's text is fitted into it.
#include "print/labels.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "pdf_pages.h"
#include "print/metrics.h"

using namespace pewrol::print;
using pewrol::byte_sink;
using pewrol::string_sink;
using print_test::pages_of;

namespace {

// Prints small runs of labels to a string, reads the pages back with pages_of, and checks where
// each text stands, its size and what the writer reports. The tests go through labels_on, apart
// from those on finding a sheet and on the limits of a skip. Expected places are worked out from
// the sheet's own measures, and for the first row also given as plain numbers. A label shows its
// name in bold first and its other lines after it, so the tests find a label's texts by their
// order on the page.
const document_info info = {"pewrol test", "", std::nullopt};

struct written {
  std::string pdf;
  labels_result result;
};

// Takes a whole run through the writer: skip places are left blank, the labels go in by order, and
// finish gives the counts. The PDF is read only after finish, which completes the file in w.pdf.
written labels_on(const label_sheet& sheet, int skip, const std::vector<label>& labels) {
  written w;
  string_sink sink(w.pdf);
  label_writer writer(sink, sheet, skip);
  for (const label& l : labels) writer.add(l);
  w.result = writer.finish(info);
  return w;
}

// A length is a whole number of small units, so the cast comes before the division; dividing as
// integers would lose the fraction of 20.551 pt.
double pt(length v) { return static_cast<double>(v) / point; }

TEST(label_sheets, by_the_names_they_are_sold_under) {
  const struct {
    const char* name;
    const label_sheet* want;
  } cases[] = {
      {"5160", &sheet_5160},   {"8160", &sheet_5160},   {"5260", &sheet_5160}, {"18160", &sheet_5160},
      {"L7160", &sheet_l7160}, {"l7160", &sheet_l7160}, {"7160", nullptr},     {"5161", nullptr},
      {"", nullptr},           {" 5160", nullptr},      {"L7160 ", nullptr},
  };
  // The pointers are compared, so 8160, 5260 and 18160 must give the very object sheet_5160 and
  // not an equal copy. The L of L7160 may be in either case, but it may not be left out, and
  // spaces are not trimmed.
  for (const auto& t : cases) EXPECT_EQ(t.want, find_label_sheet(t.name)) << '"' << t.name << '"';
}

TEST(label_sheets, labels_to_skip_are_fewer_than_a_sheet_holds) {
  const struct {
    const label_sheet& sheet;
    std::int64_t skip;
    bool fits;
  } cases[] = {{sheet_5160, 0, true},         {sheet_5160, 29, true},  {sheet_5160, 30, false},
               {sheet_5160, -1, false},       {sheet_l7160, 20, true}, {sheet_l7160, 21, false},
               {sheet_5160, 1LL << 40, false}};
  for (const auto& t : cases) {
    SCOPED_TRACE(std::string(t.sheet.name) + " skip " + std::to_string(t.skip));
    EXPECT_EQ(t.fits, skip_fits(t.sheet, t.skip));
    // The constructor takes an int, and 2^40 cut to 32 bits is 0, a skip that fits. So the large
    // value is tried on skip_fits alone.
    if (t.skip > 100) continue;
    std::string bytes;
    string_sink sink(bytes);
    if (t.fits) {
      EXPECT_NO_THROW(label_writer(sink, t.sheet, static_cast<int>(t.skip)));
    } else {
      EXPECT_THROW(label_writer(sink, t.sheet, static_cast<int>(t.skip)), std::invalid_argument);
      // The constructor must refuse the skip before it writes the file's header, or the caller
      // would be left with the start of a PDF.
      EXPECT_EQ("", bytes) << "no file begun";
    }
  }
}

// Labels "L0", "L1", ... with one postal line each.
std::vector<label> numbered(int n) {
  std::vector<label> v;
  // The first member is the household, which is reported but not printed; the second is the name,
  // printed as the label's first line.
  for (int i = 0; i < n; ++i) v.push_back({"H" + std::to_string(i), "L" + std::to_string(i), {"1 Main Street"}});
  return v;
}

TEST(label_writer, across_each_row_then_down_sheet_after_sheet_after_the_skipped) {
  const struct {
    const label_sheet& sheet;
    int skip, count;
    std::size_t pages;
  } cases[] = {{sheet_5160, 0, 30, 1},
               {sheet_5160, 0, 31, 2},
               {sheet_5160, 5, 65, 3},
               {sheet_l7160, 0, 22, 2},
               {sheet_l7160, 20, 2, 2}};
  for (const auto& t : cases) {
    SCOPED_TRACE(std::string(t.sheet.name) + " skip " + std::to_string(t.skip) + ", " + std::to_string(t.count));
    const written w = labels_on(t.sheet, t.skip, numbered(t.count));
    EXPECT_EQ(t.pages, w.result.pages);
    EXPECT_EQ(static_cast<std::size_t>(t.count), w.result.labels);
    const auto pages = pages_of(w.pdf);
    ASSERT_EQ(t.pages, pages.size());
    std::vector<std::size_t> next(pages.size(), 0);  // the next text of each page
    for (int i = 0; i < t.count; ++i) {
      // Skipped places count as used. With skip 5 on a sheet of 30, label 30 has at = 35, which is
      // page 1 and place 5, the third label of the second row.
      const int at = t.skip + i;
      const auto& page = pages[static_cast<std::size_t>(at / t.sheet.labels())];
      EXPECT_NEAR(pt(t.sheet.page_width), page.width, 0.0005);
      const int place = at % t.sheet.labels();
      const std::size_t k = next[static_cast<std::size_t>(at / t.sheet.labels())];
      // Two texts per label, the name and the one address line.
      next[static_cast<std::size_t>(at / t.sheet.labels())] += 2;
      ASSERT_LT(k, page.texts.size());
      EXPECT_EQ("L" + std::to_string(i), page.texts[k].text);
      EXPECT_TRUE(page.texts[k].bold);
      // The label's left edge and margin, and the block of two lines centred in the label's height.
      EXPECT_NEAR(pt(t.sheet.left + place % t.sheet.across * t.sheet.pitch_across + label_margin_across),
                  page.texts[k].x, 0.0005);
      // PDF measures y upwards from the page's foot, so the distance down is taken from the
      // height. The division comes first and gives the whole row: place 5 with three across is row
      // 1.
      const double top = pt(t.sheet.page_height - t.sheet.top - place / t.sheet.across * t.sheet.pitch_down);
      const double glyph_top = page.texts[k].y + pt(label_size) * ascender / 1000;
      // The descender is a positive depth below the baseline, in thousandths of the size, so it is
      // subtracted.
      const double glyph_bottom = page.texts[k + 1].y - pt(label_size) * descender / 1000;
      // The space above the first line's glyphs equals the space below the last's. The tolerance
      // covers two baselines, each rounded to a thousandth of a point.
      EXPECT_NEAR(top - glyph_top, glyph_bottom - (top - pt(t.sheet.label_height)), 0.002);
    }
    // Each text on each page was matched to a label, so nothing extra was printed, not even in the
    // skipped places.
    for (std::size_t p = 0; p < pages.size(); ++p) EXPECT_EQ(next[p], pages[p].texts.size());
  }
}

TEST(label_writer, exact_places_on_both_sheets) {
  // The first line of the first three labels: the label's left edge and the margin of 9 pt, in points as the
  // file writes them (7.25 mm = 20.551 pt, 66.04 mm = 187.2 pt).
  const struct {
    const label_sheet& sheet;
    double x[3];
  } cases[] = {{sheet_5160, {22.5, 220.5, 418.5}}, {sheet_l7160, {29.551, 216.751, 403.951}}};
  for (const auto& t : cases) {
    const auto pages = pages_of(labels_on(t.sheet, 0, numbered(4)).pdf);
    ASSERT_EQ(1u, pages.size());
    ASSERT_EQ(8u, pages[0].texts.size());
    // Names are the even texts, two to a label. Exact comparison works because pages_of adds the
    // steps in whole thousandths and divides once, at the end.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t.x[i], pages[0].texts[2 * static_cast<std::size_t>(i)].x) << t.sheet.name;
    EXPECT_EQ(t.x[0], pages[0].texts[6].x) << "the fourth label begins the second row";
    EXPECT_NEAR(pt(t.sheet.pitch_down), pages[0].texts[0].y - pages[0].texts[6].y, 0.0015);
  }
}

TEST(label_writer, a_run_without_labels_still_gives_a_sheet) {
  for (int skip : {0, 29}) {
    const written w = labels_on(sheet_5160, skip, {});
    EXPECT_EQ(1u, w.result.pages);
    const auto pages = pages_of(w.pdf);
    ASSERT_EQ(1u, pages.size());
    EXPECT_TRUE(pages[0].texts.empty());
  }
  // Skip 20 leaves place 20 of 0 to 20. Filling it must not begin a second, empty sheet.
  EXPECT_EQ(1u, labels_on(sheet_l7160, 20, numbered(1)).result.pages) << "the last place of the first sheet";
}

TEST(label_writer, text_is_set_smaller_to_fit_and_cut_only_below_the_smallest_size) {
  // Widths from the fonts' metrics: the long line is 22.119 em, which 171 pt (the label's 2-5/8" less its
  // margins) hold at 7.73 pt; the one too long is 32.624 em, of which 7 pt hold 52 characters. Six lines at
  // 1.2 times their size fill the 63 pt inside the margins at 8.75 pt; nine lines would need 6.8 pt.
  const std::string long_line = "Apartment 14B, The Residences at Old Mill Creek";
  const std::string too_long = "Post Office Box 12345, Rural Route 7, Township of Upper Millbrook North";
  const std::vector<std::string> five = {"Residence", "Room 214", "Building C", "1100 Harrow St", "Millbrook, OH"};
  const std::vector<std::string> eight = {"1", "2", "3", "4", "5", "6", "7", "Millbrook, OH 45011"};
  const struct {
    const char* why;
    std::vector<std::string> lines;
    std::vector<std::string> want;  // the lines as shown, after the name
    // Width shrinks only the line that is too long, while too many lines shrink them all alike.
    // Sizes go down to a whole tenth, so that the text still fits: 7.73 becomes 7.7 and 8.75
    // becomes 8.7.
    std::vector<int> tenths;        // the sizes of the lines shown, the name's first
    bool too_wide, too_many_lines;
  } cases[] = {
      {"fits",
       {"418 Larkspur Lane", "Millbrook, OH 45011"},
       {"418 Larkspur Lane", "Millbrook, OH 45011"},
       {100, 100, 100},
       false,
       false},
      {"a long line set smaller", {long_line, "Millbrook"}, {long_line, "Millbrook"}, {100, 77, 100}, false, false},
      {"too wide at 7 pt: cut at its end",
       {too_long},
       {"Post Office Box 12345, Rural Route 7, Township of Up"},
       {100, 70},
       true,
       false},
      {"six lines set smaller", five, five, {87, 87, 87, 87, 87, 87}, false, false},
      {"nine lines: the last stays",
       eight,
       {"1", "2", "3", "4", "5", "Millbrook, OH 45011"},
       {70, 70, 70, 70, 70, 70, 70},
       false,
       true},
      {"empty lines take no room", {"", "418 Larkspur Lane", ""}, {"418 Larkspur Lane"}, {100, 100}, false, false},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    const written w = labels_on(sheet_5160, 0, {{"ABERNATHY", "Walter ABERNATHY", t.lines}});
    const auto pages = pages_of(w.pdf);
    ASSERT_EQ(1u, pages.size());
    ASSERT_FALSE(pages[0].texts.empty());
    EXPECT_EQ("Walter ABERNATHY", pages[0].texts[0].text);
    std::vector<std::string> shown;
    std::vector<int> tenths;
    for (std::size_t i = 0; i < pages[0].texts.size(); ++i) {
      if (i > 0) shown.push_back(pages[0].texts[i].text);
      // Adding a half before the cut to int keeps a size such as 7.7 at 77, even if the product
      // falls just short of it.
      tenths.push_back(static_cast<int>(pages[0].texts[i].size * 10 + 0.5));
    }
    EXPECT_EQ(t.want, shown);
    EXPECT_EQ(t.tenths, tenths);
    // A label is reported only when text was lost, not when it was merely set smaller, and one
    // entry carries both reasons.
    ASSERT_EQ(t.too_wide || t.too_many_lines ? 1u : 0u, w.result.cut.size());
    if (!w.result.cut.empty()) {
      EXPECT_EQ(0u, w.result.cut[0].index);
      EXPECT_EQ("ABERNATHY", w.result.cut[0].household);
      EXPECT_EQ(t.too_wide, w.result.cut[0].too_wide);
      EXPECT_EQ(t.too_many_lines, w.result.cut[0].too_many_lines);
    }
    // Every glyph inside the label's margins.
    const double top = pt(sheet_5160.page_height - sheet_5160.top - label_margin_down);
    const double bottom = pt(sheet_5160.page_height - sheet_5160.top - sheet_5160.label_height + label_margin_down);
    for (const auto& s : pages[0].texts) {
      SCOPED_TRACE(s.text);
      // Width grows in proportion to size, so the length at 10 pt is scaled by the size read from
      // the file.
      EXPECT_LE(s.x + pt(text_length(s.bold ? font::bold : font::regular, s.text, point * 10)) * s.size / 10,
                pt(sheet_5160.left + sheet_5160.label_width - label_margin_across) + 0.001);
      EXPECT_GE(s.y - s.size * descender / 1000, bottom - 0.001);
      EXPECT_LE(s.y + s.size * ascender / 1000, top + 0.001);
    }
  }
}

TEST(label_writer, counts_the_characters_printed_as_question_marks) {
  const written w =
      labels_on(sheet_5160, 0,
                {{"\xC5\x81UKASIEWICZ", "Wa\xC5\x82\xC4\x99sa \xC5\x81UKASIEWICZ", {"12 Krak\xC3\xB3w St"}},
                 {"ABERNATHY", "Walter", {"\xE2\x82\xAC"}}});
  // The three are the two letters in the first name and the initial of the surname. The household
  // holds that initial too, but is not printed and so not counted.
  EXPECT_EQ(3u, w.result.unmapped);
  const auto pages = pages_of(w.pdf);
  ASSERT_EQ(4u, pages.at(0).texts.size());
  // One question mark stands for each character, though each of these takes two bytes in UTF-8.
  EXPECT_EQ("Wa??sa ?UKASIEWICZ", pages[0].texts[0].text);
  EXPECT_EQ("12 Krak\xF3w St", pages[0].texts[1].text);
  // The euro sign has a place in WinAnsi, the single byte 0x80, so it is printed and not counted.
  EXPECT_EQ("\x80", pages[0].texts[3].text);
}

}  // namespace
