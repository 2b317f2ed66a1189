// pdf_writer_test.cpp - the PDF file's own structure: numbers, strings, dates, objects and the cross-reference
// table that readers find the objects by.
#include "print/pdf_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>

#include "print/length.h"
#include "print/page_content.h"

using namespace pewrol::print;
using pewrol::byte_sink;
using pewrol::string_sink;

namespace {

// Checks the PDF output byte for byte, from the smallest parts up: numbers, strings and dates
// first, then the operators of a page's content, then whole files. Content is gathered in a
// page_content, closed by stream(), and handed to pdf_writer::add_page; finish then completes the
// file. The whole-file tests mostly share two_page_file and follow the file's own offsets and
// lengths to see that they lead to the right bytes. The last ones cover a file without pages and
// one too large for its table.
TEST(pdf_number, points_to_a_thousandth_whatever_the_unit) {
  const struct {
    length v;
    const char* want;
    const char* why;
  } cases[] = {
      {0, "0", "zero"},
      {point, "1", "a whole point has no decimals"},
      {inch * 17 / 2, "612", "US Letter's width"},
      {inch * 3 / 16, "13.5", "trailing zeros go"},
      {hundredths_of_mm(1515), "42.945", "15.15 mm = 42.94488 pt, rounded"},
      {mm * 210, "595.276", "A4's width, 595.27559 pt"},
      {mm * 297, "841.89", "A4's height, 841.88976 pt"},
      {tenths_of_point(85), "8.5", "a tenth of a point"},
      {63, "0.005", "0.00496 pt rounds up"},
      {6, "0", "0.00047 pt rounds to zero"},
      {7, "0.001", "0.00055 pt rounds up to a thousandth"},
      {-point * 3 / 2, "-1.5", "negative"},
      {-6, "0", "no minus sign on a zero"},
      {point * 1'000'000'000, "1000000000", "large"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    std::string out;
    // A thousandth of a point is 12.7 units, so 6 units are 0.47 of one and vanish, while 7 are
    // 0.55 and round up to 0.001.
    append_points(out, t.v);
    EXPECT_EQ(t.want, out);
  }
}

TEST(pdf_string, escapes_what_a_literal_string_cannot_hold_as_it_stands) {
  const struct {
    // A std::string and not a char pointer, because one case holds a NUL, at which a pointer's
    // text would end.
    std::string text, want;
    const char* why;
  } cases[] = {
      {"Walter & Ruth", "(Walter & Ruth)", "plain"},
      {"ST. JOHN (JR.)", "(ST. JOHN \\(JR.\\))", "parentheses, balanced or not"},
      {"a) b", "(a\\) b)", "an unbalanced parenthesis"},
      {"C:\\x", "(C:\\\\x)", "a backslash"},
      {"Ren\xE9", "(Ren\\351)", "a byte above 127 in octal"},
      {std::string("\r\n\0", 3), "(\\015\\012\\000)", "line ends and NUL, which a reader would change"},
      {"", "()", "empty"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    std::string out;
    // Octal escapes have all three digits, so that a digit following in the text cannot be read as
    // part of one: 0xE9 is 3 x 64 + 5 x 8 + 1, or \351.
    append_pdf_string(out, t.text);
    EXPECT_EQ(t.want, out);
  }
}

TEST(page_content, each_line_placed_by_its_step_from_the_last_and_the_font_set_only_when_it_changes) {
  // Lines that grow the buffer, the longest with each byte escaped at four bytes (the most a byte takes), and
  // steps that no sum of rounded steps would hit: each is the rounded place less the rounded place before.
  const struct {
    font f;
    // A count of 0 still gives a line, shown as an empty string, and its step moves the place from
    // which the next is measured.
    std::size_t bytes;
    length x, y;
    const char* ops;  // what goes before the string
  } lines[] = {
      {font::regular, 0, points(72), points(700), "/F1 10 Tf 72 700 Td "},
      {font::bold, 1, points(72), points(700) - tenths_of_point(108), "/F2 10 Tf 0 -10.8 Td "},
      {font::bold, 30, hundredths_of_mm(725), hundredths_of_mm(1515), "-51.449 -646.255 Td "},  // 20.551, 42.945
      {font::regular, 5000, hundredths_of_mm(725) + hundredths_of_mm(6604), hundredths_of_mm(1515) * 2,
       "/F1 10 Tf 187.2 42.945 Td "},  // 207.751, 85.89
      {font::regular, 3, 0, 0, "-207.751 -85.89 Td "},
      {font::bold, 20000, 1, 1, "/F2 10 Tf 0 0 Td "},  // 1/12,700 point rounds to 0
  };
  page_content page;
  std::string want = "BT\n";
  for (const auto& l : lines) {
    // The size stays at 10 pt, so the font operator is expected only where the font differs from
    // that of the line before.
    page.text(l.f, points(10), l.x, l.y, std::string(l.bytes, '\xE9'));
    std::string escaped;
    for (std::size_t i = 0; i < l.bytes; ++i) escaped += "\\351";
    want += std::string(l.ops) + "(" + escaped + ") Tj\n";
  }
  EXPECT_FALSE(page.empty());
  EXPECT_EQ(want + "ET\n", page.stream());
  // stream() ends the text object with ET; asking again must give the same bytes and not a second
  // ET.
  EXPECT_EQ(want + "ET\n", page.stream()) << "closed once";
  page.clear();
  EXPECT_TRUE(page.empty());
  // With no text there is no text object, so neither BT nor ET is written.
  EXPECT_EQ("", page.stream());
  page.text(font::regular, points(9), points(1), points(2), "a");
  // Steps count from the page's corner again, so the first one is the place itself, 1 2.
  EXPECT_EQ("BT\n/F1 9 Tf 1 2 Td (a) Tj\nET\n", page.stream()) << "a new page sets its font and place again";
}

TEST(pdf_string, document_information_text_in_utf16_where_it_is_not_ascii) {
  const struct {
    std::string text, want;
  } cases[] = {
      {"pewrol 1.0.0", "(pewrol 1.0.0)"},
      {"St. Mark\xE2\x80\x99s", "<FEFF00530074002E0020004D00610072006B20190073>"},
      {"\xF0\x9F\x98\x80", "<FEFFD83DDE00>"},  // U+1F600, a surrogate pair
      {"a\xFF", "<FEFF0061FFFD>"},             // no UTF-8: the replacement character
  };
  for (const auto& t : cases) {
    std::string out;
    // One character outside ASCII turns the whole string into hexadecimal UTF-16, high byte first,
    // after the mark FEFF. U+1F600 less 0x10000 is 0xF600, whose upper ten bits give D83D and
    // lower ten DE00.
    append_text_string(out, t.text);
    EXPECT_EQ(t.want, out);
  }
}

TEST(pdf_date, from_seconds_since_1970_in_utc) {
  const struct {
    // The later dates need more than 32 bits. Anything outside 1970 to 9999 gives an empty string,
    // not an error.
    std::int64_t seconds;
    const char* want;
  } cases[] = {
      {0, "D:19700101000000Z"},
      {951'782'400, "D:20000229000000Z"},    // a leap day of a year divisible by 400
      {4'107'542'399, "D:21000228235959Z"},  // 2100 is no leap year
      {1'700'000'000, "D:20231114221320Z"},
      {253'402'300'799, "D:99991231235959Z"},
      {253'402'300'800, ""},  // the year 10000 has no PDF date
      {-1, ""},
  };
  for (const auto& t : cases) EXPECT_EQ(t.want, pdf_date(t.seconds)) << t.seconds;
}

// A Letter page in bold and an A4 page in regular type, so that the two differ in size, font and
// content. The same page_content serves both, and its stream must go to add_page before clear()
// empties it.
std::string two_page_file(const document_info& info) {
  std::string bytes;
  string_sink sink(bytes);
  pdf_writer pdf(sink);
  page_content page;
  page.text(font::bold, points(10), points(72), points(700), "First (page)");
  pdf.add_page(inch * 17 / 2, inch * 11, page.stream());
  page.clear();
  page.text(font::regular, points(9), points(72), points(700), "Second");
  pdf.add_page(mm * 210, mm * 297, page.stream());
  EXPECT_TRUE(pdf.finish(info));
  EXPECT_EQ(2u, pdf.pages());
  // size() must agree with the bytes the sink received, since offsets in the file are counted from
  // its start.
  EXPECT_EQ(bytes.size(), pdf.size());
  return bytes;
}

TEST(pdf_writer, cross_reference_table_points_at_every_object) {
  const std::string pdf = two_page_file({"pewrol test", "", std::nullopt});
  // Searching backwards from position 0 can match only there, so this tests how the file begins.
  ASSERT_EQ(0u, pdf.rfind("%PDF-1.4\n", 0));
  ASSERT_EQ("%%EOF\n", pdf.substr(pdf.size() - 6));

  std::smatch m;
  ASSERT_TRUE(std::regex_search(pdf, m, std::regex("startxref\n(\\d+)\n%%EOF\n$")));
  const std::size_t xref = std::stoul(m[1]);
  // The table is reached through the offset, as a reader does it. A search for the word would also
  // hit the end of startxref.
  ASSERT_EQ(0u, pdf.compare(xref, 5, "xref\n"));
  ASSERT_TRUE(
      std::regex_search(pdf.cbegin() + static_cast<long>(xref), pdf.cend(), m, std::regex("^xref\n0 (\\d+)\n")));
  const int count = std::stoi(m[1]);
  EXPECT_EQ(11, count);  // the free entry, 5 shared objects, 2 x (content stream, page), the information
  // Entries start right after the line with the count, and m.length() is measured from xref
  // because the match began there.
  const std::size_t entries = xref + static_cast<std::size_t>(m.length());
  EXPECT_EQ("0000000000 65535 f\r\n", pdf.substr(entries, 20));
  for (int n = 1; n < count; ++n) {
    SCOPED_TRACE(n);
    // Each entry is exactly 20 bytes, its two-byte line end included, so entry n is found by
    // multiplication alone.
    const std::string entry = pdf.substr(entries + 20 * static_cast<std::size_t>(n), 20);
    ASSERT_TRUE(std::regex_match(entry, std::regex("\\d{10} 00000 n\r\n")));
    const std::size_t offset = std::stoul(entry.substr(0, 10));
    // The 7 characters after the number are " 0 obj" and the line end. Object n must begin at the
    // very byte its entry names.
    EXPECT_EQ(std::to_string(n) + " 0 obj\n", pdf.substr(offset, std::to_string(n).size() + 7));
  }
  // Objects 1 to 5 are shared, 6 to 9 are the two pages with their streams, and 10 is the
  // information. Size is one more than the highest number, for the free entry 0.
  EXPECT_EQ("trailer\n<< /Size 11 /Root 1 0 R /Info 10 0 R >>\n",
            pdf.substr(entries + 20 * static_cast<std::size_t>(count), 48));
}

TEST(pdf_writer, stream_lengths_page_tree_and_fonts) {
  const std::string pdf = two_page_file({"pewrol test", "", std::nullopt});
  std::smatch m;
  ASSERT_TRUE(std::regex_search(pdf, m, std::regex("<< /Length (\\d+) >>\nstream\n")));
  const std::size_t begin = static_cast<std::size_t>(m.position() + m.length());
  // The length leaves out the line end written before endstream, which is why a blank line follows
  // ET in the next check.
  EXPECT_EQ("\nendstream\n", pdf.substr(begin + std::stoul(m[1]), 11));
  EXPECT_NE(std::string::npos, pdf.find("stream\nBT\n/F2 10 Tf 72 700 Td (First \\(page\\)) Tj\nET\n\nendstream"));
  EXPECT_NE(std::string::npos, pdf.find("/MediaBox [0 0 612 792]"));
  EXPECT_NE(std::string::npos, pdf.find("/MediaBox [0 0 595.276 841.89]"));
  // Each page takes two numbers, its content stream's first, so the pages themselves are objects 7
  // and 9.
  EXPECT_NE(std::string::npos, pdf.find("2 0 obj\n<< /Type /Pages /Count 2 /Kids [7 0 R 9 0 R] >>"));
  for (const char* f :
       {"/BaseFont /Helvetica /Encoding /WinAnsiEncoding", "/BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding"})
    EXPECT_NE(std::string::npos, pdf.find(f)) << f;
  EXPECT_EQ(std::string::npos, pdf.find("/FontFile")) << "the standard fonts are not embedded";
}

TEST(pdf_writer, the_run_leaves_no_trace_but_the_date_it_is_given) {
  const std::string plain = two_page_file({"pewrol 1.0.0", "", std::nullopt});
  EXPECT_NE(std::string::npos, plain.find("<< /Producer (pewrol 1.0.0) >>"));
  EXPECT_EQ(std::string::npos, plain.find("/CreationDate"));
  // No clock time or random identifier may enter the file by itself, or two equal runs would
  // differ.
  EXPECT_EQ(plain, two_page_file({"pewrol 1.0.0", "", std::nullopt})) << "the same pages, the same bytes";

  const std::string dated = two_page_file({"pewrol 1.0.0", "Labels", 1'700'000'000});
  EXPECT_NE(std::string::npos,
            dated.find("<< /Producer (pewrol 1.0.0) /Title (Labels) /CreationDate (D:20231114221320Z) >>"));
  const std::string out_of_range = two_page_file({"pewrol 1.0.0", "", -5});
  // pdf_date gives nothing for a time before 1970, and the entry is then left out rather than
  // written empty.
  EXPECT_EQ(std::string::npos, out_of_range.find("/CreationDate"));
}

TEST(pdf_writer, a_file_without_pages_still_has_one) {
  std::string bytes;
  string_sink sink(bytes);
  pdf_writer pdf(sink);
  EXPECT_TRUE(pdf.finish({"pewrol test", "", std::nullopt}));
  // finish adds a blank page of Letter size, and pages() counts it.
  EXPECT_EQ(1u, pdf.pages());
  EXPECT_NE(std::string::npos, bytes.find("/Type /Pages /Count 1"));
  EXPECT_NE(std::string::npos, bytes.find("/MediaBox [0 0 612 792]"));
}

// A sink that counts and keeps nothing: a file of 10^10 bytes without the memory for it.
struct counting_sink final : byte_sink {
  std::uint64_t n = 0;
  void write(std::string_view b) override { n += b.size(); }
};

TEST(pdf_writer, says_when_the_file_outgrows_its_cross_reference_table) {
  counting_sink sink;
  pdf_writer pdf(sink);
  const std::string content(100'000'000, ' ');
  // The contents alone come to 100 x 100,000,000 = 10^10 bytes, while an entry's ten digits reach
  // only 9,999,999,999. One string is used for all the pages, so memory stays at about one page's
  // content.
  for (int i = 0; i < 100; ++i) pdf.add_page(inch, inch, content);
  // The outgrown table is reported by finish returning false, not by an exception.
  EXPECT_FALSE(pdf.finish({"pewrol test", "", std::nullopt}));
  // The count stays right past the limit, which takes more than 32 bits.
  EXPECT_EQ(sink.n, pdf.size());
  EXPECT_GT(sink.n, 10'000'000'000u);
}

}  // namespace
