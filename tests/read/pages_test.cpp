// pages_test.cpp - the page framer: the directory's lines as pages, cleaned, with their heading, footer,
// totals and margin; a malformed page; and where each page's households begin.
#include "read/reader.h"
#include "reading.h"

#include <cerrno>
#include <algorithm>
#include <random>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "cardcheck.h"
#include "cli/driver.h"
#include "cli/messages.h"
#include "fixture.h"

using namespace pewrol;

namespace {
using lines_t = std::vector<std::string>;

struct loaded {
  std::vector<lines_t> pages;  // one entry for every load() that gave 1
  std::string out;             // what was printed
};

loaded load_all(const std::string& text) {
  reading rd(text);
  page_framer& p = rd.pages();
  household_parser& h = rd.households();
  loaded r;
  for (int guard = 0; guard < 100 && h.next_page(); ++guard) {
    lines_t l;
    for (std::ptrdiff_t i = 0; i < p.count(); ++i) l.emplace_back(p.line(i));
    r.pages.push_back(l);
  }
  EXPECT_FALSE(h.next_page()) << "load gives false again once the file is used up";
  r.out = rd.said();
  return r;
}

const std::string H = heading();
// The line after a malformed page's listing that says where its households are read from.
const std::string after_rule = "\nIts households are read from the line after its heading block's rule.\n";
const std::string from_first_household = "\nIts households are read from its first household line.\n";
const std::string none = "\nNone of its lines is read as a household: it has no heading block.\n";
// Each heading line is cut by the fewest leading spaces seen so far, its own included.
const lines_t heading_lines = {"GRACE FELLOWSHIP CHURCH",
                               "  Membership Directory",
                               "    December 2026",
                               "       Page 1",
                               "SURNAME/ADDRESS/PHONE          HEAD/SPOUSE  CHILDREN",
                               "=====================================================",
                               };
lines_t with_heading(lines_t body) {
  lines_t l = heading_lines;
  l.insert(l.end(), body.begin(), body.end());
  return l;
}

TEST(load, cleans_and_frames_pages) {
  const std::string line250(250, 'x');
  const struct {
    const char* why;
    std::string in;
    std::vector<lines_t> pages;
    std::string out;
  } cases[] = {
      {"short and blank lines are not counted", H + "\n   \nab\n a\n  x\n\t\t\n",
       {with_heading({"  x"})}, ""},
      {"the left margin is the smallest indentation seen so far",
       "    SURNAME/ADDRESS/PHONE\n  abc\n    def\n", {{"SURNAME/ADDRESS/PHONE", "abc", "  def"}},
       "Malformed page.\n:SURNAME/ADDRESS/PHONE:abc:  def" + none},
      {"a tab ends the count of leading spaces", "  abc\n\tdef\n   ghi\n", {{"abc", "\tdef", "   ghi"}},
       "Malformed page.\n:abc:\tdef:   ghi" + none},
      {"the footer ends the page anywhere in its line, and starts the next",
       "abc\nxx Church use only yy\ndef\n", {{"abc"}, {"def"}}, "Malformed page.\n:abc" + none + "Malformed page.\n:def" + none},
      {"after a final footer and line end: a page, an empty page, then the end",
       H + "KANE\n" + "Church use only\n\n  \n", {with_heading({"KANE"}), {}}, ""},
      {"a footer with no line end is the last thing read", H + "KANE\nChurch use only",
       {with_heading({"KANE"})}, ""},
      {"without a footer the last page ends with the file", H + "KANE\nLUND", {with_heading({"KANE", "LUND"})},
       ""},
      {"empty pages between footers are neither counted as malformed nor listed",
       "Church use only\nChurch use only\n", {{}, {}, {}}, ""},
      {"totals at columns 29-35 drop the last two lines", H + "KANE\nsummary\n" + cols({{29, "Total Households: 2"}}) + "\n",
       {with_heading({"KANE"})}, ""},
      {"totals at column 28 are kept", H + "KANE\n" + cols({{28, "Total Households: 2"}}) + "\n",
       {with_heading({"KANE", cols({{28, "Total Households: 2"}})})}, ""},
      {"totals at column 30 are kept", H + "KANE\n" + cols({{30, "Total Households: 2"}}) + "\n",
       {with_heading({"KANE", cols({{30, "Total Households: 2"}})})}, ""},
      {"totals in lower case are kept", H + "KANE\n" + cols({{29, "Total households: 2"}}) + "\n",
       {with_heading({"KANE", cols({{29, "Total households: 2"}})})}, ""},
      {"a totals line of exactly 36 characters counts", H + cols({{29, "Total H"}}) + "\n",
       {lines_t(heading_lines.begin(), heading_lines.end() - 1)}, ""},
      {"a totals line alone on its page goes alone", cols({{0, "Summary"}, {29, "Total Households: 2"}}) + "\n", {{}},
       ""},
      {"the heading's 21st character is not compared",
       "a1a\nb2b\nc3c\nd4d\nSURNAME/ADDRESS/PHONX\n=====\n", {{"a1a", "b2b", "c3c", "d4d", "SURNAME/ADDRESS/PHONX", "====="}}, ""},
      {"a heading in lower case is malformed", "a1a\nb2b\nc3c\nd4d\nsurname/address/phone\n",
       {{"a1a", "b2b", "c3c", "d4d", "surname/address/phone"}},
       "Malformed page.\n:a1a:b2b:c3c:d4d:surname/address/phone" + none},
      {"a heading shorter than 20 characters is malformed", "a1a\nb2b\nc3c\nd4d\nSURNAME/ADDRESS\n",
       {{"a1a", "b2b", "c3c", "d4d", "SURNAME/ADDRESS"}}, "Malformed page.\n:a1a:b2b:c3c:d4d:SURNAME/ADDRESS" + none},
      {"a malformed page lists its first 12 lines", [] {
         std::string s;
         for (int i = 10; i < 30; ++i) s += "L" + std::to_string(i) + "\n";
         return s;
       }(),
       {[] {
         lines_t l;
         for (int i = 10; i < 30; ++i) l.push_back("L" + std::to_string(i));
         return l;
       }()},
       "Malformed page.\n:L10:L11:L12:L13:L14:L15:L16:L17:L18:L19:L20:L21" + none},
      {"a 250-character line is read as 108 + 108 + 34", line250 + "\n",
       {{std::string(108, 'x'), std::string(108, 'x'), std::string(34, 'x')}},
       "Malformed page.\n:" + std::string(108, 'x') + ":" + std::string(108, 'x') + ":" + std::string(34, 'x') +
           from_first_household},
      {"a page of more than 70 lines is kept whole", [] {
         std::string s = H;
         for (int i = 0; i < 100; ++i) s += "N" + std::to_string(100 + i) + "\n";
         return s;
       }(),
       {[] {
         lines_t l = heading_lines;
         for (int i = 0; i < 100; ++i) l.push_back("N" + std::to_string(100 + i));
         return l;
       }()},
       ""},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    loaded r = load_all(t.in);
    EXPECT_EQ(t.pages, r.pages);
    EXPECT_EQ(t.out, r.out);
  }
}

TEST(load, reads_bytes_as_a_dos_text_file) {
  const struct {
    const char* why;
    std::string in;
    lines_t page;
  } cases[] = {
      {"CR LF reads as LF", "abc\r\ndef\r\n", {"abc", "def"}},
      {"a lone CR is a character", "ab\rcd\n", {"ab\rcd"}},
      {"a CR left at a line's end is trimmed", "abc\r\r\n", {"abc"}},
      {"Ctrl-Z ends the file", "abc\ndef\x1aghi\njkl\n", {"abc", "def"}},
      {"a NUL ends a line's text", std::string("abc\0xyz\ndef\n", 12), {"abc", "def"}},
      {"what follows a NUL still counts toward the 108", std::string("abc\0", 4) + std::string(107, 'y') + "\n",
       {"abc", "yyy"}},
      {"bytes from 0x80 up are letters", "Ren\xe9\nab\xff\n\x80\x80\x80\n", {"Ren\xe9", "ab\xff", "\x80\x80\x80"}},
      {"control characters are blanks", "abc\x01\x1f \t\x0c\n", {"abc"}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    loaded r = load_all(t.in);
    ASSERT_EQ(1u, r.pages.size());
    EXPECT_EQ(t.page, r.pages[0]);
  }
}

TEST(load, cr_lf_split_across_reads_of_the_file) {
  // The first read of the file takes 128 KiB: a CR at the end of it and its LF
  // at the start of the next are still one line end, in a short line and in a
  // full read of 108 characters whose last is that CR.
  for (std::size_t at : {131071u, 131072u, 131073u}) {
    for (std::size_t last_len : {20u, 107u}) {
      SCOPED_TRACE(std::to_string(at) + " " + std::to_string(last_len));
      std::string text;
      while (text.size() + 99 + 20 + last_len < at) text += std::string(97, 'x') + "\r\n";
      const std::string fill(at - last_len - text.size() - 2, 'f');  // brings the CR to offset `at`
      text += fill + "\r\n";
      const std::string last = std::string(last_len - 3, 'y') + "end";
      const std::size_t before = text.size() / 99 + 1;
      text += last + "\r\nnext\r\n";
      ASSERT_EQ('\r', text[at]);
      loaded r = load_all(text);
      ASSERT_EQ(1u, r.pages.size());
      ASSERT_EQ(before + 2, r.pages[0].size()) << "no line lost or split";
      EXPECT_EQ(last, r.pages[0][before]);
      EXPECT_EQ("next", r.pages[0][before + 1]);
    }
  }
}

// The reading rules one character at a time, as a check on the reader's block
// handling: pages of lines cleaned as load() keeps them (totals aside).
std::vector<lines_t> pages_by_the_rules(const std::string& text) {
  std::vector<lines_t> pages;
  std::size_t i = 0;
  bool eof = false;
  auto read = [&](std::string& raw) {
    raw.clear();
    while (!eof && raw.size() < 108) {
      if (i == text.size()) {
        eof = true;
        break;
      }
      const char c = text[i++];
      if (c == '\x1a') {
        eof = true;
        break;
      }
      if (c == '\r' && i < text.size() && text[i] == '\n') {
        ++i;
        raw += '\n';
        break;
      }
      raw += c;
      if (c == '\n') break;
    }
    return !raw.empty();
  };
  std::string raw;
  while (!eof) {
    lines_t page;
    std::size_t indent = 110;
    while (read(raw)) {
      std::string t = raw.substr(0, raw.find('\0'));
      while (t.size() > 1 && static_cast<unsigned char>(t.back()) <= 32) t.pop_back();
      if (t.size() < 3) continue;
      if (t.find("Church use only") != std::string::npos) break;
      indent = std::min(indent, t.find_first_not_of(' '));
      page.push_back(t.substr(indent));
    }
    pages.push_back(page);
  }
  return pages;
}

// The pages load() reads from `text`.
std::vector<lines_t> pages_read(const std::string& text) {
  reading rd(text);
  page_framer& p = rd.pages();
  household_parser& h = rd.households();
  std::vector<lines_t> got;
  while (h.next_page()) {
    lines_t l;
    for (std::ptrdiff_t i = 0; i < p.count(); ++i) l.emplace_back(p.line(i));
    got.push_back(l);
  }
  return got;
}

TEST(load, footer_words_outside_a_lines_text_end_no_page) {
  // "Church use only" after a NUL, or cut in two by the 108-character read, is
  // in no line's text: the page goes on. The words are put across the end of
  // the file's first read (128 KiB), where the search for the footer stops
  // and later goes on, and a long line follows them.
  const struct {
    std::string line;
    std::size_t words_at;  // where the words begin in the line
  } hidden[] = {
      {std::string("ab\0Church use only", 18), 3},
      {std::string(100, 'z') + "Church use only", 100},
      {std::string(95, 'z') + "Church use only", 95},
  };
  constexpr std::size_t first_read = 131072;
  for (const auto& h : hidden) {
    for (std::size_t cut = 1; cut < 15; ++cut) {  // characters of the words in the first read
      const std::size_t at = first_read - cut - h.words_at;
      std::string text;
      while (text.size() + 99 + 40 < at) text += std::string(97, 'x') + "\r\n";
      text += std::string(at - text.size() - 2, 'f') + "\r\n";  // the line starts at `at`
      text += h.line + "\r\n  the same page goes on here\r\n  Church use only\r\n  next page\r\n";
      const std::vector<lines_t> got = pages_read(text);
      ASSERT_EQ(2u, got.size()) << h.words_at << " " << cut;
      ASSERT_EQ(pages_by_the_rules(text), got) << h.words_at << " " << cut;
    }
  }
}

TEST(load, pages_of_any_size_read_as_the_rules_say) {
  // About 1.5 MB of lines of every length, with CR LF and LF ends, lone CRs,
  // NULs and tabs, on pages of a few lines up to one far larger than the read
  // buffer, so that lines fall across every kind of refill. Same bytes every run.
  std::mt19937 gen(20261222);
  auto below = [&](unsigned n) { return static_cast<unsigned>(gen() % n); };
  std::string text;
  int page_left = 5;
  for (int line = 0; text.size() < 1'500'000; ++line) {
    if (--page_left == 0) {
      text += "  Church use only\r\n";
      page_left = line > 2000 && line < 2100 ? 1 + 20000 : 1 + below(400);  // one page of about 1 MB
    }
    const unsigned len = below(8) == 0 ? below(260) : below(70);
    std::string l(below(4) == 0 ? below(40) : 0, ' ');
    while (l.size() < len) {
      const unsigned r = below(200);
      l += r == 0   ? '\0'
           : r == 1 ? '\r'
           : r == 2 ? '\t'
           : r == 3 ? char(27 + below(6))     // control characters that end nothing
           : r == 4 ? char(0x80 + below(128))  // letters of the code page
           : r < 40 ? ' '
                    : char('a' + r % 26);
    }
    text += l + (below(3) == 0 ? "\n" : "\r\n");
  }
  // The file as it is, after a page of the shortest lines a page keeps (as many as the bytes can hold, so
  // that the room for the lines grows inside a pass over the bytes), and cut by a Ctrl-Z at places around
  // the buffer's sizes.
  std::string dense = H;  // under a heading, so that the page is held whole while it is read
  for (int i = 0; i < 60000; ++i) dense += i % 5 ? "abc\n" : "abcd\r\n";
  std::vector<std::string> texts = {text, dense + "Church use only\n" + text};
  for (std::size_t at : {131071u, 131072u, 196607u, 262144u, 1048577u})
    texts.push_back(text.substr(0, at) + "\x1a" + "after the end\r\n");
  for (const std::string& t : texts) {
    SCOPED_TRACE(t.size());
    const std::vector<lines_t> got = pages_read(t);
    const std::vector<lines_t> want = pages_by_the_rules(t);
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
      ASSERT_EQ(want[k].size(), got[k].size()) << "page " << k;
      for (std::size_t i = 0; i < want[k].size(); ++i) ASSERT_EQ(want[k][i], got[k][i]) << "page " << k << " line " << i;
    }
  }
}

TEST(load, results_at_the_end_of_the_file) {
  const struct {
    const char* why;
    std::string in;
    std::vector<bool> results;
  } cases[] = {
      {"final footer and line end", "abc\nChurch use only\n", {true, true, false, false}},
      {"final footer and CR LF and blank lines", "abc\r\nChurch use only\r\n\r\n  \r\n", {true, true, false, false}},
      {"no footer", "abc\ndef\n", {true, false, false}},
      {"footer without a line end", "abc\nChurch use only", {true, false, false}},
      {"an empty file", "", {true, false, false}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    reading rd(t.in);
    household_parser& h = rd.households();
    std::vector<bool> got;
    for (std::size_t k = 0; k < t.results.size(); ++k) got.push_back(h.next_page());
    EXPECT_EQ(t.results, got);
  }
}

TEST(load, cursor_starts_at_line_6_only_under_a_heading) {
  reading rd(dirpage({"KANE" + std::string(27, ' ') + "Otto", sep}) + H + "x1x\n");
  household_parser& h = rd.households();
  ASSERT_TRUE(h.next_page());
  EXPECT_EQ(6, h.cursor());
  household f;
  h.cut(f);
  EXPECT_EQ(8, h.cursor());
  ASSERT_TRUE(h.next_page());
  EXPECT_EQ(6, h.cursor()) << "each page's own heading, not where the page before ended";
  EXPECT_EQ("", rd.said());
}

// A page without the heading is read from where its own lines say, whatever
// the page before left the cursor at: after the first of its first eight
// lines whose first character that is not blank is '=', else at the first of
// them that holds a surname and a head or "(Cont", else nowhere.
TEST(load, a_malformed_page_is_read_from_its_own_lines) {
  const std::string household_line = cols({{0, "KANE"}, {31, "Otto"}});
  const std::string rule(53, '=');
  const std::string title = "        GRACE FELLOWSHIP CHURCH";
  const struct {
    const char* why;
    std::vector<std::string> lines;  // the malformed page, before its footer
    std::ptrdiff_t cursor;           // -1: past the page
    const std::string& says;
  } cases[] = {
      {"a misspelt heading: after the rule, as under the heading",
       {title, "x Membership", "x December", "x Page 2", "SURNAME/ADRESS/PHONE", rule, household_line, sep}, 6, after_rule},
      {"the heading line gone: after the rule, one line up",
       {title, "x Membership", "x December", "x Page 2", rule, household_line, sep}, 5, after_rule},
      {"a rule below more title lines than a heading has",
       {"t1t", "t2t", "t3t", "t4t", "t5t", "t6t", "SURNAME/ADDRESS/PHONE", "  " + rule, household_line, sep}, 8, after_rule},
      {"the rule wins over a household_line line above it", {household_line, sep, rule, household_line, sep}, 3, after_rule},
      {"the rule after a tab", {"t1t", "\t" + rule, household_line, sep}, 2, after_rule},
      {"a rule at line 8 is no heading block's", {"t1t", "t2t", "t3t", "t4t", "t5t", "t6t", "t7t", "t8t", rule}, -1, none},
      {"no heading block: the first household_line line", {"t1t", "   Page 2", household_line, sep}, 2, from_first_household},
      {"no heading block: a continued household_line at the top",
       {"t1t", cols({{0, "KANE (Cont.)"}, {33, "Amy"}}), sep, household_line, sep}, 1, from_first_household},
      {"\"(Cont\" anywhere in the line", {cols({{20, "(Continued)"}}), sep}, 0, from_first_household},
      {"a surname without a head is no household_line line",
       {cols({{0, "NOTES"}}), cols({{2, "x"}, {31, "y"}}), household_line, sep}, 2, from_first_household},
      {"a surname at column 0 and a head at 31, nothing between them needed",
       {cols({{0, "A"}, {31, "B"}}), sep}, 0, from_first_household},
      {"a household_line line at line 8 is not looked for",
       {"t1t", "t2t", "t3t", "t4t", "t5t", "t6t", "t7t", "t8t", household_line, sep}, -1, none},
      {"a cover page: none", {title, "          Membership Directory", "            December 2026"}, -1, none},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    // A page before whose households leave the cursor further down than any
    // line of the malformed page.
    std::string text = dirpage({household_line, sep, household_line, sep, household_line, sep, household_line, sep});
    for (const auto& l : t.lines) text += l + "\n";
    text += "Church use only\n";
    reading rd(text);
    page_framer& p = rd.pages();
    household_parser& h = rd.households();
    household f;
    ASSERT_TRUE(h.next_page());
    while (h.more()) h.cut(f);
    ASSERT_EQ(14, h.cursor());
    ASSERT_TRUE(h.next_page());
    const std::ptrdiff_t n = p.count();
    if (t.cursor < 0) {
      EXPECT_GE(h.cursor(), n);
      EXPECT_FALSE(h.more());
    } else {
      EXPECT_EQ(t.cursor, h.cursor());
    }
    const std::string out = rd.said();
    EXPECT_TRUE(out.starts_with("Malformed page.\n:")) << out;
    EXPECT_TRUE(out.ends_with(t.says)) << out;
    EXPECT_EQ(3, std::count(out.begin(), out.end(), '\n')) << "the listing on a line of its own";
  }
}

TEST(load, file_that_cannot_be_opened_or_read) {
  {
    scratch s;  // a folder opens like a file, but reading it fails
    std::ostringstream con;
    console_notes notes(con);
    household_reader reader(native().open(s.dir.string()).file, s.dir.string(), notes);
    page_framer& p = reader.page_part();
    household_parser& h = reader.household_part();
    EXPECT_FALSE(h.next_page());
    EXPECT_EQ(3, exit_status(p.result()));
    EXPECT_EQ("Read failed on " + s.dir.string() + "\n  <reason>\n", reasons_as_marks(con.str()));
    EXPECT_FALSE(h.next_page()) << "no second read after a failure";
  }
}
}  // namespace

// The lines above the column heading of the first page that carries it,
// kept once for the run: a cover before it has none, and later pages change
// nothing.
TEST(load, keeps_the_first_heading_for_the_run) {
  const std::string cover = "The Parish Year\nNotices\nChurch use only\n";
  std::string later = heading();
  later.replace(later.find("GRACE"), 5, "OTHER");
  reading rd(cover + H + "KANE\nChurch use only\n" + later + "LUND\nChurch use only\n");
  household_parser& h = rd.households();
  ASSERT_TRUE(h.next_page());  // the cover
  EXPECT_TRUE(rd.reader.heading().empty());
  ASSERT_TRUE(h.next_page());
  const lines_t first(heading_lines.begin(), heading_lines.begin() + 4);
  EXPECT_EQ(first, rd.reader.heading());
  while (h.next_page()) {
  }
  EXPECT_EQ(first, rd.reader.heading());
}
