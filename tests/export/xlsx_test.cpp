// xlsx_test.cpp - the workbook's sheet as written: each cell's text escaped
// as a spreadsheet reads it back, cut at a cell's limit, its styles, the rows'
// heights, the columns' widths, the sheet's name and its limits.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/xlsx.h"

using namespace pewrol;

namespace {

using row = std::vector<std::string>;

// Reads a little-endian number of at most four bytes, the highest byte first: 50 4B 03 04 gives
// 0x04034B50. The caller sees to it that the bytes lie within s, and k is signed so that the loop
// can end below 0.
std::uint32_t le(const std::string& s, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(k)]);
  return v;
}

// The file `name` of an archive of stored files, found by its local header.
std::string stored(const std::string& zip, const std::string& name) {
  // Goes from one local header to the next, each of 30 fixed bytes, a name, an extra field and the
  // data. Any other signature ends the walk, such as that of the central directory after the last
  // file.
  for (std::size_t at = 0; at + 30 <= zip.size() && le(zip, at, 4) == 0x04034B50;) {
    // The size at 18 is the compressed one, which for a stored file is the number of its bytes.
    // The walk depends on it being filled in here rather than after the data.
    const std::uint32_t size = le(zip, at + 18, 4), name_size = le(zip, at + 26, 2), extra = le(zip, at + 28, 2);
    const std::size_t data = at + 30 + name_size + extra;
    // The whole stored name is compared, so a name that merely begins alike does not match.
    if (zip.compare(at + 30, name_size, name) == 0) return zip.substr(data, size);
    at = data + size;
  }
  ADD_FAILURE() << name << " is not in the archive";
  return {};
}

std::string workbook(const row& header, const std::vector<row>& rows, std::string_view sheet = "Sheet1") {
  xlsx_writer book(header, sheet);
  // EXPECT and not ASSERT, which googletest allows only in functions that return void.
  for (const auto& r : rows) EXPECT_TRUE(book.add_row(r));
  std::string out;
  string_sink sink(out);
  EXPECT_TRUE(book.finish(sink));
  return out;
}

std::string sheet_of(const row& header, const std::vector<row>& rows) {
  return stored(workbook(header, rows), "xl/worksheets/sheet1.xml");
}

// The element <c r="REF" ...>...</c> of a sheet, or "" when there is none.
std::string cell(const std::string& sheet, const std::string& ref) {
  // The quote after the reference is part of the search, or A2 would also find A21.
  const auto at = sheet.find("<c r=\"" + ref + "\"");
  if (at == std::string::npos) return {};
  return sheet.substr(at, sheet.find("</c>", at) + 4 - at);
}

// What the cell's <t> holds, as written.
std::string text_of(const std::string& c) {
  // The tag may be a bare <t> or carry xml:space, so the text starts after the next '>'. For a
  // cell that is absent, c is empty, npos + 1 wraps to 0 and the result is "".
  const auto open = c.find("<t");
  const auto start = c.find('>', open) + 1;
  return c.substr(start, c.find("</t>") - start);
}

// Characters that XML cannot hold, and the carriage return, are written as _xHHHH_. Text that
// already looks like such an escape gets its underscore written as _x005F_, or it would be read
// back as a character; hex digits that fall short, as in _x004_, need nothing. Of bytes that form
// no character, each gives one U+FFFD: three for the surrogate, four past U+10FFFF.
TEST(xlsx, cells_written_as_a_spreadsheet_reads_them) {
  const struct {
    const char* why;
    std::string text;
    std::string written;  // between <t> and </t>
  } cases[] = {
      {"plain", "ABERNATHY", "ABERNATHY"},
      {"a leading zero, as text", "02118", "02118"},
      {"a formula, as text", "=SUM(A1)", "=SUM(A1)"},
      {"XML's own characters", "A&B <c> \"d\" 'e'", "A&amp;B &lt;c&gt; &quot;d&quot; 'e'"},
      {"tab and line feed as they are", "a\tb\nc", "a\tb\nc"},
      {"a carriage return, which XML would make a line feed", "a\r\nb", "a_x000D_\nb"},
      {"control characters", std::string("\x01\x1B\x1F\x7F", 4), "_x0001__x001B__x001F_\x7F"},
      {"NUL", std::string("a\0b", 3), "a_x0000_b"},
      {"an underscore that would begin an escape", "_x0041_", "_x005F_x0041_"},
      {"with capital X or hex letters", "_X00aF_ _xBEEF_", "_x005F_X00aF_ _x005F_xBEEF_"},
      {"underscores that begin none", "my_xylophone _x004_ _x00G1_ _x0041", "my_xylophone _x004_ _x00G1_ _x0041"},
      {"two escapes side by side", "_x0041__x0042_", "_x005F_x0041__x005F_x0042_"},
      {"letters beyond ASCII as UTF-8", "Ren\xC3\xA9 \xE6\x9D\x8E \xF0\x9F\x98\x80", "Ren\xC3\xA9 \xE6\x9D\x8E \xF0\x9F\x98\x80"},
      {"U+FFFE and U+FFFF, no XML characters", "\xEF\xBF\xBE\xEF\xBF\xBF", "_xFFFE__xFFFF_"},
      {"a byte of Windows-1252", "Ren\xE9", "Ren\xEF\xBF\xBD"},
      {"a sequence cut short", "a\xC3", "a\xEF\xBF\xBD"},
      {"a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"an overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    const std::string c = cell(sheet_of({"h"}, {{t.text}}), "A2");
    EXPECT_EQ(t.written, text_of(c));
    // The type and the missing <f> are what keep =SUM(A1) and 02118 text; the written characters
    // alone would not show it.
    EXPECT_NE(std::string::npos, c.find("t=\"inlineStr\"")) << c;
    EXPECT_EQ(std::string::npos, c.find("<f>")) << c;
  }
}

// XML readers may drop white space at the ends unless xml:space says otherwise. The attribute is
// expected only there, and its absence is checked for blanks inside the text.
TEST(xlsx, blanks_at_either_end_kept) {
  const struct {
    std::string text;
    bool preserved;
  } cases[] = {{" a", true}, {"a ", true}, {"\ta", true}, {"a\n", true}, {"a b", false}, {"a\nb", false}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.text);
    const std::string c = cell(sheet_of({"h"}, {{t.text}}), "A2");
    EXPECT_EQ(t.preserved, c.find("<t xml:space=\"preserve\">") != std::string::npos) << c;
  }
}

// The limit is 32,767 UTF-16 units, not bytes, and a holds one less. An e acute is two bytes but
// one unit and fits; the emoji takes two units and cannot be halved, so the cell ends one unit
// short. A carriage return is seven characters as written but counts as one, so that cell comes to
// 229,369 bytes.
TEST(xlsx, a_cell_longer_than_a_spreadsheet_holds_is_cut_at_a_character) {
  const std::string a(32766, 'a');
  const std::string e_acute = "\xC3\xA9", grin = "\xF0\x9F\x98\x80";  // one UTF-16 unit, two
  const struct {
    const char* why;
    std::string text;
    std::string written;
  } cases[] = {
      {"32,767 units, whole", a + "b", a + "b"},
      {"32,768, cut", a + "bc", a + "b"},
      {"the last unit two bytes", a + e_acute, a + e_acute},
      {"a character of two units that would pass the limit, left out", a + grin, a},
      {"one of two units that ends at the limit", std::string(32765, 'a') + grin, std::string(32765, 'a') + grin},
      {"escapes count as the character they stand for", std::string(32767, '\r') + "x",
       [] {
         std::string s;
         for (int i = 0; i < 32767; ++i) s += "_x000D_";
         return s;
       }()},
      {"a byte of no character counts as U+FFFD", a + "\xFF\xFF", a + "\xEF\xBF\xBD"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    // The book is made here and not by sheet_of, since cut_cells is asked of the writer itself.
    xlsx_writer book(row{"h"});
    ASSERT_TRUE(book.add_row(row{t.text, "next"}));
    std::string out;
    string_sink sink(out);
    ASSERT_TRUE(book.finish(sink));
    const std::string sheet = stored(out, "xl/worksheets/sheet1.xml");
    // Holds for these cases because each text that is written differently is also cut. A case with
    // escapes and no cut would need a count of its own.
    EXPECT_EQ(t.written == t.text ? 0u : 1u, book.cut_cells());
    const std::string got = text_of(cell(sheet, "A2"));
    EXPECT_EQ(t.written.size(), got.size());
    // Compared inside EXPECT_TRUE, so a failure does not print tens of thousands of characters;
    // the sizes above give the first hint.
    EXPECT_TRUE(got == t.written);
    // The cell after the cut one shows that the cut left the element closed and the row going on.
    EXPECT_EQ("next", text_of(cell(sheet, "B2")));
  }
}

TEST(xlsx, header_bold_multiline_cells_wrapped_rows_as_tall_as_their_lines) {
  // The widest column is 60, of which 2 are margin, so 58 characters show on a line. The rows
  // below try 58, which fits, and 59, which wraps.
  const std::string long_line(59, 'x');  // wider than the widest column shows
  const std::string sheet = sheet_of({"Name", "Two\nlines"}, {
                                                                 {"one", "a\nb"},
                                                                 {std::string(58, 'x'), ""},
                                                                 {long_line, ""},
                                                                 {std::string(200, 'x'), "1\n2\n3"},
                                                                 {std::string(100, '\n'), ""},
                                                             });
  // Styles: 1 the header, 2 the header wrapped, 3 a cell, 4 a cell wrapped.
  EXPECT_NE(std::string::npos, cell(sheet, "A1").find(" s=\"1\""));
  EXPECT_NE(std::string::npos, cell(sheet, "B1").find(" s=\"2\""));
  EXPECT_NE(std::string::npos, cell(sheet, "A2").find(" s=\"3\""));
  EXPECT_NE(std::string::npos, cell(sheet, "B2").find(" s=\"4\""));
  EXPECT_NE(std::string::npos, cell(sheet, "A3").find(" s=\"3\""));
  EXPECT_NE(std::string::npos, cell(sheet, "A4").find(" s=\"4\""));
  // A line is 15 high, so two lines make 30. A row of one line gets no ht at all, as row 3 shows.
  EXPECT_NE(std::string::npos, sheet.find("<row r=\"1\" ht=\"30\">"));
  EXPECT_NE(std::string::npos, sheet.find("<row r=\"2\" ht=\"30\">"));
  EXPECT_NE(std::string::npos, sheet.find("<row r=\"3\">"));
  EXPECT_NE(std::string::npos, sheet.find("<row r=\"4\" ht=\"30\">"));   // 59 columns in two lines
  // 200 characters at 58 to a line take four lines, 4 x 15 = 60; the tallest cell decides for the
  // row.
  EXPECT_NE(std::string::npos, sheet.find("<row r=\"5\" ht=\"60\">"));   // 200 in four, more than the other's 3
  // 101 lines would come to 1515, far past the cap.
  EXPECT_NE(std::string::npos, sheet.find("<row r=\"6\" ht=\"409\">"));  // 101 lines: the tallest a row may be
  // The header stays above the rows: frozen, the rows from A2.
  EXPECT_NE(std::string::npos, sheet.find("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"));

  const std::string styles = stored(workbook({"h"}, {}), "xl/styles.xml");
  const auto xfs = styles.substr(styles.find("<cellXfs"));
  EXPECT_NE(std::string::npos, styles.find("<font><b/>"));
  // The s numbers index this list from 0, so styles 1 to 4 need five entries.
  EXPECT_NE(std::string::npos, xfs.find("<cellXfs count=\"5\">"));
}

// Width goes by what is seen, not by bytes: the three Chinese characters are nine bytes but six
// columns, 8 with the margin, and the accent after Jose adds none. A cell of several lines counts
// by its longest line, not by their sum.
TEST(xlsx, columns_as_wide_as_their_widest_line) {
  const std::string sheet = sheet_of({"Postal code", "A", "", "Notes", "Name"}, {
                                                                                    {"02118", "", "", "short\n" + std::string(70, 'n'), "\xE6\x9D\x8E\xE5\xB0\x8F\xE9\xBE\x99"},
                                                                                    {"H3A 0G4", "", "", "", "Jose\xCC\x81"},
                                                                                });
  // 11 + 2; at least 4; 4 for a column with nothing; 70 capped at 60; three
  // Chinese characters of two columns each, wider than Jose and its accent.
  for (const auto& [n, width] : {std::pair{1, 13}, {2, 4}, {3, 4}, {4, 60}, {5, 8}})
    EXPECT_NE(std::string::npos, sheet.find("<col min=\"" + std::to_string(n) + "\" max=\"" + std::to_string(n) +
                                            "\" width=\"" + std::to_string(width) + "\" customWidth=\"1\"/>"))
        << "column " << n << " of width " << width;
  // Five columns, and the header with two rows.
  EXPECT_NE(std::string::npos, sheet.find("<dimension ref=\"A1:E3\"/>"));
}

// A row may be wider than the header, and the dimension follows the widest one. XFD is 24 x 676 +
// 6 x 26 + 4 = 16,384, the last column.
TEST(xlsx, blank_cells_left_out_and_columns_lettered_to_the_last) {
  row wide(xlsx_writer::most_columns, "x");
  wide[1] = "";
  const std::string sheet = sheet_of({"h"}, {wide});
  EXPECT_EQ("", cell(sheet, "B2"));
  // These lie on either side of where the letters carry or grow: Z to AA, AZ to BA, ZZ to AAA.
  for (const char* ref : {"A2", "Z2", "AA2", "AZ2", "BA2", "ZZ2", "AAA2", "XFD2"}) EXPECT_NE("", cell(sheet, ref)) << ref;
  EXPECT_NE(std::string::npos, sheet.find("<dimension ref=\"A1:XFD2\"/>"));

  xlsx_writer book(row{"h"});
  EXPECT_FALSE(book.add_row(row(xlsx_writer::most_columns + 1, "x")));
  EXPECT_EQ(xlsx_writer::failure::too_many_columns, book.why());
  EXPECT_FALSE(book.add_row(row{"x"}));  // a failure is final
  std::string out;
  string_sink sink(out);
  // After a failure nothing reaches the sink, so no partial workbook is left behind.
  EXPECT_FALSE(book.finish(sink));
  EXPECT_EQ("", out);
}

TEST(xlsx, rows_whole_and_in_order_however_many) {
  // Some 3 MB of rows: the sheet is kept in more than one block.
  std::vector<row> rows;
  // The number and the changing letter make a row that is lost, doubled or out of place show up in
  // the comparison below.
  for (int i = 0; i < 6000; ++i) rows.push_back({std::to_string(i), std::string(500, static_cast<char>('a' + i % 26))});
  const std::string sheet = sheet_of({"n", "text"}, rows);
  // Starts at row 2, past the header; count is therefore two less than the row's number.
  std::size_t at = sheet.find("<row r=\"2\""), count = 0;
  for (; at != std::string::npos; at = sheet.find("<row ", at + 1), ++count) {
    // Stops the test before rows[count] could be read past its end.
    ASSERT_LT(count, rows.size());
    const std::string ref = std::to_string(count + 2);
    const std::string element = sheet.substr(at, sheet.find("</row>", at) - at);
    // 500 characters at 58 to a line are nine lines, 9 x 15 = 135.
    ASSERT_EQ(0u, element.find("<row r=\"" + ref + "\" ht=\"135\">")) << element.substr(0, 40);  // 500 columns: 9 lines
    EXPECT_EQ(rows[count][0], text_of(cell(element, "A" + ref)));
    EXPECT_EQ(rows[count][1], text_of(cell(element, "B" + ref)));
  }
  // The loop ends quietly when no further row is found, so only this shows rows missing at the
  // end.
  EXPECT_EQ(rows.size(), count);
}

TEST(xlsx, rows_up_to_the_sheets_last) {
  xlsx_writer book(row{"h"});
  const std::vector<std::string> none;
  // The header is row 1, so the loop adds one row fewer than most_rows. Rows without cells still
  // count toward the limit.
  for (std::uint64_t r = 2; r <= xlsx_writer::most_rows; ++r) ASSERT_TRUE(book.add_row(none)) << r;
  EXPECT_FALSE(book.add_row(none));
  EXPECT_EQ(xlsx_writer::failure::too_many_rows, book.why());
  // The header is counted and the refused row is not.
  EXPECT_EQ(xlsx_writer::most_rows, book.rows());
}

// A name that breaks a rule is replaced whole by Sheet1, not repaired. The limit of 31 is in
// characters: 31 e acutes are 62 bytes and stay. Characters special to XML are allowed in a name
// and merely escaped.
TEST(xlsx, sheet_names) {
  const struct {
    std::string name;
    std::string written;
  } cases[] = {
      {"Households", "Households"},
      {"A&B <\"C\">", "A&amp;B &lt;&quot;C&quot;&gt;"},
      {std::string(31, 'n'), std::string(31, 'n')},
      {[] {
         std::string s;
         for (int i = 0; i < 31; ++i) s += "\xC3\xA9";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 31; ++i) s += "\xC3\xA9";
         return s;
       }()},
      {"", "Sheet1"},
      {std::string(32, 'n'), "Sheet1"},
      {"a:b", "Sheet1"},
      {"a/b", "Sheet1"},
      {"a[1]", "Sheet1"},
      {"a?", "Sheet1"},
      {"'quoted'", "Sheet1"},
      {"tab\t", "Sheet1"},
      {"Ren\xE9", "Sheet1"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    const std::string book = stored(workbook({"h"}, {}, t.name), "xl/workbook.xml");
    EXPECT_NE(std::string::npos, book.find("<sheet name=\"" + t.written + "\" sheetId=\"1\" r:id=\"rId1\"/>")) << book;
  }
}

TEST(xlsx, the_same_rows_give_the_same_bytes_and_a_finished_book_takes_no_more) {
  const std::vector<row> rows = {{"1", "ABERNATHY", "418 Larkspur Lane\nBoston, MA 02118"}, {"2", "\xE6\x9D\x8E", ""}};
  // A time of writing in the archive's headers, for one, could make the two differ.
  EXPECT_EQ(workbook({"Household", "Surname", "Address"}, rows), workbook({"Household", "Surname", "Address"}, rows));

  xlsx_writer book(row{"h"});
  std::string out;
  string_sink sink(out);
  ASSERT_TRUE(book.finish(sink));
  // A copy, since out is still the sink's target; the refused second finish must leave it as it
  // was.
  const std::string first = out;
  EXPECT_FALSE(book.add_row(row{"late"}));
  EXPECT_EQ(xlsx_writer::failure::finished, book.why());
  EXPECT_FALSE(book.finish(sink));
  EXPECT_EQ(first, out);
}

}  // namespace
