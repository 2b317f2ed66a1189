// directory_test.cpp - the printed directory: its entries as blocks in two columns, the title, the page
// numbers, and where a block goes when the column has no room for it.
#include "print/directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_pages.h"
#include "print/metrics.h"

using namespace pewrol::print;
using pewrol::byte_sink;
using pewrol::string_sink;
using print_test::pages_of;

namespace {

// Pairs what the writer reports with what is read back from the bytes it produced, so that a test
// can hold one against the other.
struct written {
  std::vector<print_test::page> pages;
  directory_result result;
};

// Entries are added in the order given, and the bytes are parsed only after finish(). The page
// count reported is checked here against the pages found, so each test that uses this helper
// checks it too.
written directory_of(const paper& p, const std::string& title, const std::vector<directory_entry>& entries) {
  std::string bytes;
  string_sink sink(bytes);
  directory_writer w(sink, p, title);
  for (const directory_entry& e : entries) w.add(e);
  written out;
  out.result = w.finish({"pewrol test", title, std::nullopt});
  out.pages = pages_of(bytes);
  EXPECT_EQ(out.result.pages, out.pages.size());
  return out;
}

// The cast comes before the division, so fractions of a point survive.
double pt(length v) { return static_cast<double>(v) / point; }

// The texts of the pages' columns, the page numbers and the title left out.
std::vector<print_test::shown> body(const written& w) {
  // Title and page number are told apart by font size alone, so this works only while headings and
  // entry lines use sizes other than those two.
  std::vector<print_test::shown> out;
  for (const auto& p : w.pages)
    for (const auto& s : p.texts)
      if (s.size != pt(directory_footer_size) && s.size != pt(directory_title_size)) out.push_back(s);
  return out;
}

// Addresses are compared: find_paper() hands out the shared paper objects themselves. Letter case
// is ignored but nothing is trimmed, so "a4 " with its blank is unknown.
TEST(paper, by_name) {
  EXPECT_EQ(&letter, find_paper("letter"));
  EXPECT_EQ(&letter, find_paper("Letter"));
  EXPECT_EQ(&a4, find_paper("a4"));
  EXPECT_EQ(&a4, find_paper("A4"));
  EXPECT_EQ(&letter, find_paper("LETTER"));
  EXPECT_EQ(nullptr, find_paper("legal"));
  EXPECT_EQ(nullptr, find_paper(""));
  EXPECT_EQ(nullptr, find_paper("a4 "));
  EXPECT_EQ(nullptr, find_paper("a5"));
}

// The second and third entries have only half a name, which must leave no stray comma in the
// heading. The empty first address line of the third must not be printed.
TEST(directory_writer, an_entry_is_its_heading_in_bold_then_its_lines_in_order) {
  const written w = directory_of(letter, "",
                                 {{"ABERNATHY",
                                   "Walter & Ruth",
                                   {"418 Larkspur Lane", "Millbrook, OH 45011"},
                                   {"(555) 201-4471", "Cell: (555) 201-9000"},
                                   {"ruth@example.org"},
                                   {"Emily", "Robert (Bob)"}},
                                  {"CARMICHAEL", "", {}, {}, {}, {}},
                                  {"", "Harold", {"", "Rural Route 2"}, {}, {}, {}}});
  const auto texts = body(w);
  std::vector<std::string> shown;
  for (const auto& s : texts) shown.push_back(std::string(s.bold ? "B " : "  ") + s.text);
  EXPECT_EQ(
      (std::vector<std::string>{"B ABERNATHY, Walter & Ruth", "  418 Larkspur Lane", "  Millbrook, OH 45011",
                                "  (555) 201-4471", "  Cell: (555) 201-9000", "  ruth@example.org",
                                "  Children: Emily, Robert (Bob)", "B CARMICHAEL", "B Harold", "  Rural Route 2"}),
      shown);
  // An ASSERT, because the lines below index up to texts[7].
  ASSERT_EQ(10u, texts.size());
  EXPECT_EQ(pt(directory_margin), texts[0].x) << "the heading at the column's edge";
  EXPECT_EQ(pt(directory_margin) + 10, texts[1].x) << "the lines under it indented";
  EXPECT_GT(texts[0].y, texts[1].y);
  // PDF heights grow upwards, so upper minus lower is a distance. From the children line down to
  // CARMICHAEL must be more than from the e-mail down to the children line.
  EXPECT_GT(texts[6].y - texts[7].y, texts[5].y - texts[6].y) << "a gap between entries";
  EXPECT_EQ(3u, w.result.entries);
  EXPECT_TRUE(w.result.split.empty());
}

// A block here is a heading of 12 pt and four lines of 10.8 pt, 55.2 pt in all. A Letter column of
// 684 pt holds at most 12 of them and a page 24, so 150 entries need at least 7 pages, enough to
// test pages after the first.
TEST(directory_writer, title_on_the_first_page_and_every_page_numbered_at_its_foot) {
  std::vector<directory_entry> many(
      150, {"GALLAGHER", "Samuel & Joan", {"322 Prospect Avenue", "Millbrook, OH"}, {"(555) 201-1006"}, {}, {"Henry"}});
  for (const paper* p : {&letter, &a4}) {
    SCOPED_TRACE(std::string(p->name));
    const written w = directory_of(*p, "St. Mark\xE2\x80\x99s Parish", many);
    ASSERT_GE(w.pages.size(), 3u);
    const auto& first = w.pages[0].texts;
    ASSERT_FALSE(first.empty());
    // The three UTF-8 bytes of the curly apostrophe come back as the single byte 0x92, its code in
    // Windows-1252.
    EXPECT_EQ("St. Mark\x92s Parish", first[0].text);
    EXPECT_TRUE(first[0].bold);
    // Start plus half the text's width must be half the page's width, which is what centred means;
    // the footer is checked the same way.
    EXPECT_NEAR(pt(p->width) / 2, first[0].x + pt(text_length(font::bold, first[0].text, directory_title_size)) / 2,
                0.001);
    for (std::size_t n = 0; n < w.pages.size(); ++n) {
      SCOPED_TRACE(n);
      EXPECT_NEAR(pt(p->width), w.pages[n].width, 0.0005);
      EXPECT_NEAR(pt(p->height), w.pages[n].height, 0.0005);
      // The page number is expected as the last text of its page, after both columns.
      const auto& foot = w.pages[n].texts.back();
      EXPECT_EQ("Page " + std::to_string(n + 1), foot.text);
      EXPECT_LT(foot.y, pt(directory_margin));
      EXPECT_NEAR(pt(p->width) / 2, foot.x + pt(text_length(font::regular, foot.text, directory_footer_size)) / 2,
                  0.001);
      // Starts after the title on the first page, and k + 1 leaves out the page number at the end.
      for (std::size_t k = n == 0 ? 1 : 0; k + 1 < w.pages[n].texts.size(); ++k)
        EXPECT_NE(pt(directory_title_size), w.pages[n].texts[k].size) << "the title on the first page alone";
    }
  }
  // With no entries there is still one page, and the empty title adds no text to it.
  const written empty = directory_of(letter, "", {});
  ASSERT_EQ(1u, empty.pages.size());
  ASSERT_EQ(1u, empty.pages[0].texts.size());
  EXPECT_EQ("Page 1", empty.pages[0].texts[0].text);
}

// An entry of a heading and `phones` lines: 12 pt and 10.8 pt a line.
directory_entry tall(const std::string& surname, int phones) {
  directory_entry e{surname, "", {}, {}, {}, {}};
  // Numbers count up from 1000, so a phone line that is lost, repeated or out of order can be
  // noticed.
  for (int i = 0; i < phones; ++i) e.phones.push_back("(555) 201-" + std::to_string(1000 + i));
  return e;
}

TEST(directory_writer, a_block_moves_whole_to_a_column_with_room_and_splits_only_when_taller_than_a_column) {
  // On Letter a column is 684 pt high, on the first page 652.8 pt under a title of one line (19.2 pt and a gap
  // of 12 pt). 60 phones make a block of 660 pt: no room on the first page, whole on the second. 70 make 768 pt:
  // taller than any column, so split, from the top of a column.
  const written w = directory_of(letter, "Title", {tall("SIXTY", 60), tall("ONE", 1), tall("SEVENTY", 70)});
  ASSERT_EQ(3u, w.pages.size());
  // Both columns of the first page have 652.8 pt, so SIXTY with its 660 pt passes over the right
  // one as well.
  EXPECT_EQ(2u, w.pages[0].texts.size()) << "the first page holds the title and its number";
  // `split` holds positions in the order of adding, from 0: the 2 is SEVENTY.
  ASSERT_EQ((std::vector<std::size_t>{2}), w.result.split);
  const auto& second = w.pages[1].texts;
  // SIXTY leaves 684 - 660 = 24 pt in the left column. ONE needs 12 + 10.8 = 22.8 pt and would fit
  // but for the gap between entries, which sends it to the right.
  ASSERT_EQ(61u + 2u + 1u, second.size()) << "SIXTY whole in the left column, ONE on the right, the page number";
  EXPECT_EQ("SIXTY", second[0].text);
  // The two bounds place the baseline: lower than the column's top by more than the ascender's
  // height, so that letters do not stick out above, but by less than the full font size, so that
  // no space is wasted.
  EXPECT_LT(second[0].y, pt(letter.height - directory_margin) - pt(directory_heading_size) * ascender / 1000);
  EXPECT_GT(second[0].y, pt(letter.height - directory_margin) - pt(directory_heading_size));
  for (std::size_t i = 0; i < 61; ++i)
    EXPECT_EQ(i == 0 ? pt(directory_margin) : pt(directory_margin) + 10, second[i].x);
  EXPECT_EQ("ONE", second[61].text);
  // One column is half of what margins and gutter leave of the width; the right one starts a
  // column and a gutter after the left margin.
  const double right =
      pt(directory_margin + (letter.width - 2 * directory_margin - directory_gutter) / 2 + directory_gutter);
  EXPECT_NEAR(right, second[61].x, 0.001);
  EXPECT_NEAR(second[0].y, second[61].y, 0.001) << "at the top of the right column";

  // SEVENTY: from the top of the third page's left column, on at the top of its right column under its heading
  // again, every phone once and in order.
  const auto& third = w.pages[2].texts;
  ASSERT_FALSE(third.empty());
  EXPECT_EQ("SEVENTY", third[0].text);
  EXPECT_NEAR(second[0].y, third[0].y, 0.001);
  std::vector<std::string> phones;
  int headings = 0;
  // Starts at the third page. The first heading and the page number match neither branch and are
  // passed over.
  for (std::size_t p = 2; p < w.pages.size(); ++p)
    for (const auto& s : w.pages[p].texts) {
      if (s.text == "SEVENTY (continued)") {
        ++headings;
        EXPECT_TRUE(s.bold);
        EXPECT_NEAR(second[0].y, s.y, 0.001) << "at a column's top";
      } else if (s.text.rfind("(555)", 0) == 0) {
        phones.push_back(s.text);
      }
    }
  // The left column holds the heading and at most 62 phones (12 + 62 × 10.8 = 681.6 pt; a 63rd
  // would make 692.4). The other 8 fit under one repeated heading.
  EXPECT_EQ(1, headings);
  ASSERT_EQ(70u, phones.size());
  for (int i = 0; i < 70; ++i) EXPECT_EQ("(555) 201-" + std::to_string(1000 + i), phones[static_cast<std::size_t>(i)]);
}

TEST(directory_writer, long_lines_are_broken_inside_the_column) {
  const std::string street = "Residence of the Sisters of Saint Joseph of Carondelet, 1100 Harrow Street";
  const std::string email = "anne-marie.harris-fairweather-longbottom@stmarks-church.example.org";
  const written w =
      directory_of(a4, "", {{"HARRIS", "", {street}, {}, {}, {}}, {"LONGBOTTOM", "", {}, {}, {email}, {}}});
  const double column_right = pt(directory_margin + (a4.width - 2 * directory_margin - directory_gutter) / 2);
  std::vector<std::vector<print_test::shown>> entries;
  for (const auto& s : body(w)) {
    SCOPED_TRACE(s.text);
    // The width is measured at a size of one point and multiplied by the size shown, so the check
    // needs no constant for headings or lines.
    EXPECT_LE(s.x + pt(text_length(s.bold ? font::bold : font::regular, s.text, point)) * s.size, column_right + 0.001);
    // A bold line opens a new group. The first line must therefore be a heading, or entries.back()
    // would be called on an empty vector.
    if (s.bold)
      entries.emplace_back();
    else
      entries.back().push_back(s);
  }
  ASSERT_EQ(2u, entries.size());
  ASSERT_GE(entries[0].size(), 2u);
  ASSERT_GE(entries[1].size(), 2u);
  std::string streets, emails;
  // The blank at a break is not printed, so the street's pieces are joined with one; the e-mail
  // has no blanks and its pieces are joined directly.
  for (const auto& s : entries[0]) streets += (streets.empty() ? "" : " ") + s.text;
  for (const auto& s : entries[1]) emails += s.text;
  EXPECT_EQ(street, streets) << "broken at blanks";
  EXPECT_EQ(email, emails) << "a word wider than the column broken, not cut";
  for (const auto& e : entries) {
    EXPECT_EQ(pt(directory_margin) + 10, e[0].x);
    EXPECT_EQ(pt(directory_margin) + 20, e[1].x) << "a line's continuation indented under it";
  }
}

TEST(directory_writer, counts_the_characters_printed_as_question_marks_in_the_title_too) {
  const written w = directory_of(letter,
                                 "\xC5\x81"
                                 "od\xC5\xBA",
                                 {{"\xC5\x81UKASIEWICZ", "Wa\xC5\x82\xC4\x99sa", {}, {}, {}, {"\xE2\x82\xAC"}}});
  // Two in the title (Ł, ź), one in the surname (Ł) and two in the given name (ł, ę) make 5. The
  // euro sign is not counted, as it has the code 0x80 in Windows-1252.
  EXPECT_EQ(5u, w.result.unmapped);
  // at() throws when a page or text is missing, which fails the test instead of reading past the
  // end.
  EXPECT_EQ("?od?", w.pages.at(0).texts.at(0).text);
  EXPECT_EQ("?UKASIEWICZ, Wa??sa", w.pages[0].texts.at(1).text);
  EXPECT_EQ("Children: \x80", w.pages[0].texts.at(2).text);
}

}  // namespace
