// lines_test.cpp - the line reader: a directory file's bytes as the lines a DOS program reads, however the
// file's reads fall; a read that fails; the footer looked out for; the scan for control characters.
#include "read/lines.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/messages.h"
#include "reasons.h"

using namespace pewrol;

namespace {
// The file's bytes, handed out in reads of the sizes `sizes` gives in turn (all at once when empty); a read
// fails once `fail_after` bytes are out.
class bytes_input : public input {
public:
  explicit bytes_input(std::string b, std::vector<std::size_t> s = {}, std::size_t fail = std::string::npos)
      : bytes(std::move(b)), sizes(std::move(s)), fail_after(fail) {}
  status read(char* p, std::size_t n, std::size_t& got) override {
    ++reads;
    got = 0;
    if (at >= fail_after) return status::from_errno(EIO);
    std::size_t want = sizes.empty() ? n : std::min(n, sizes[next++ % sizes.size()]);
    want = std::min({want, bytes.size() - at, fail_after - at});
    std::memcpy(p, bytes.data() + at, want);
    at += want;
    got = want;
    return {};
  }
  int reads = 0;

private:
  std::string bytes;
  std::vector<std::size_t> sizes;
  std::size_t fail_after;
  std::size_t at = 0, next = 0;
};

constexpr std::string_view footer = "Church use only";

struct read_line {
  std::string text;
  std::uint64_t number;
  bool operator==(const read_line&) const = default;
};
std::ostream& operator<<(std::ostream& o, const read_line& l) { return o << l.number << ":" << l.text; }

// A page that takes every line and holds the last `hold` of them (every one, or none), as the page framer
// holds the lines of a household, so that the bytes it holds move as the reader makes room; it checks them
// against copies each time they move, and at the end.
struct collecting_page {
  line_reader& lines;
  std::size_t hold = std::string::npos;
  std::vector<read_line> got;
  std::vector<std::size_t> at;  // where each line begins in the reader's bytes
  int moves = 0;

  bool take(const line_reader::line& l) {
    EXPECT_EQ(lines.bytes() + l.at, l.text);
    EXPECT_EQ(plain_trim_len(l.text, l.len), l.trimmed);
    got.push_back({std::string(l.text, l.len), l.number});
    at.push_back(l.at);
    return true;
  }
  bool wanted() const { return true; }
  std::size_t first_held() const { return got.size() > hold ? got.size() - hold : 0; }
  std::size_t kept_from(std::size_t next) const { return first_held() < got.size() ? at[first_held()] : next; }
  void moved(std::size_t by) {
    ++moves;
    for (std::size_t i = first_held(); i < got.size(); ++i) at[i] -= by;
    check_held();
  }
  void check_held() const {
    for (std::size_t i = first_held(); i < got.size(); ++i)
      ASSERT_EQ(got[i].text, std::string(lines.text(at[i], got[i].text.size()))) << "line " << i << " held";
  }
};

// A collecting page that keeps, for each line, whether the footer was found in it.
struct footer_page : collecting_page {
  std::vector<bool> found;
  bool take(const line_reader::line& l) {
    collecting_page::take(l);
    found.push_back(l.watched);
    return true;
  }
};

struct scanned {
  std::vector<read_line> lines;
  line_reader::stop why;
  std::string said;
  int moves;
};

scanned scan_all(std::string bytes, std::vector<std::size_t> sizes = {}, std::size_t hold = std::string::npos) {
  std::ostringstream con;
  console_notes notes(con);
  line_reader lines(std::make_unique<bytes_input>(std::move(bytes), std::move(sizes)), "dir.txt", notes);
  collecting_page page{lines, hold, {}, {}, 0};
  const line_reader::stop why = lines.scan<footer>(page);
  page.check_held();
  return {page.got, why, con.str(), page.moves};
}

// The reading rules a byte at a time: each read takes up to 108 bytes and stops after a LF (the CR of a
// CR LF stays in the line's bytes, a blank the page trims) or at a Ctrl-Z, which ends the file; a NUL ends
// the line's text. What each read gives, with the file's line it was read from.
std::vector<read_line> by_the_rules(const std::string& text) {
  std::vector<read_line> out;
  std::uint64_t number = 1;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t j = 0;
    bool lf = false, ended = false;
    for (; j < 108 && i + j < text.size(); ++j) {
      lf = text[i + j] == '\n';
      ended = text[i + j] == '\x1a';
      if (lf || ended) break;
    }
    const std::string raw = text.substr(i, j);
    if (j > 0 || lf) out.push_back({raw.substr(0, raw.find('\0')), number});
    if (ended) break;
    number += lf;
    i += j + lf;
  }
  return out;
}

TEST(line_reader, reads_as_a_dos_program_does) {
  const std::string x108(108, 'x');
  const struct {
    const char* why;
    std::string in;
    std::vector<read_line> lines;
  } cases[] = {
      {"LF and CR LF end a line, the CR kept", "ab\ncd\r\nef\n", {{"ab", 1}, {"cd\r", 2}, {"ef", 3}}},
      {"a lone CR stays in the line", "ab\rcd\n", {{"ab\rcd", 1}}},
      {"a last line without its end", "ab\ncd", {{"ab", 1}, {"cd", 2}}},
      {"an empty line is a line of no text", "\n\nab\n", {{"", 1}, {"", 2}, {"ab", 3}}},
      {"a NUL ends the text, not the line", std::string("ab\0cd\nef\n", 9), {{"ab", 1}, {"ef", 2}}},
      {"Ctrl-Z ends the file, mid-line", "ab\ncd\x1a" "ef\ngh\n", {{"ab", 1}, {"cd", 2}}},
      {"Ctrl-Z first: nothing", "\x1a" "ab\n", {}},
      {"control characters are text", "a\tb\x01\x1b\x1f\n", {{"a\tb\x01\x1b\x1f", 1}}},
      {"a line of 108 fills a read: its LF ends the next one alone", x108 + "\nab\n", {{x108, 1}, {"", 1}, {"ab", 2}}},
      {"a longer line is read 108 at a time, on the same line of the file", std::string(250, 'x') + "\nab\n",
       {{x108, 1}, {x108, 1}, {std::string(34, 'x'), 1}, {"ab", 2}}},
      {"a CR LF split by the 108: the LF alone ends an empty read", std::string(107, 'x') + "\r\nab\n",
       {{std::string(107, 'x') + "\r", 1}, {"", 1}, {"ab", 2}}},
      {"an empty file", "", {}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    const scanned s = scan_all(t.in);
    EXPECT_EQ(t.lines, s.lines);
    EXPECT_EQ(line_reader::stop::file_end, s.why);
    EXPECT_EQ("", s.said);
    EXPECT_EQ(t.lines, by_the_rules(t.in)) << "the rules the other tests hold the reader to";
  }
}

TEST(line_reader, the_lines_do_not_depend_on_how_the_reads_fall) {
  // About 600 kB of lines of every length with CR LF, LF, lone CRs, NULs and a late Ctrl-Z, read in reads of
  // one byte to the whole file, with every line held, the last 40 or none: the buffer fills, moves and
  // grows at every kind of place. Same bytes every run.
  std::mt19937 gen(26);
  auto below = [&](unsigned n) { return static_cast<unsigned>(gen() % n); };
  std::string text;
  while (text.size() < 600'000) {
    const unsigned len = below(10) == 0 ? below(300) : below(80);
    std::string l;
    while (l.size() < len) {
      const unsigned r = below(100);
      l += r == 0 ? '\0' : r == 1 ? '\r' : r == 2 ? '\t' : r == 3 ? char(0x80 + below(128)) : char('a' + r % 26);
    }
    text += l + (below(3) == 0 ? "\n" : "\r\n");
  }
  text += "\x1a" "not read\n";
  const std::vector<read_line> want = by_the_rules(text);
  const std::vector<std::vector<std::size_t>> schedules = {{}, {1}, {7, 1, 300}, {4095, 4097}, {65536}, {108, 109}};
  for (const auto& sizes : schedules)
    for (std::size_t hold : {std::string::npos, std::size_t{40}, std::size_t{0}}) {
      SCOPED_TRACE(testing::Message() << sizes.size() << " sizes, first " << (sizes.empty() ? 0 : sizes[0])
                                      << ", lines held " << hold);
      const scanned s = scan_all(text, sizes, hold);
      if (hold == 40) {
        EXPECT_GT(s.moves, 0) << "the bytes held moved";
      }
      ASSERT_EQ(want.size(), s.lines.size());
      for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(want[i], s.lines[i]) << "read " << i;
    }
}

TEST(line_reader, long_runs_of_plain_bytes_read_as_the_rules_say) {
  // About 400 kB with no NUL and no Ctrl-Z, which the reader marks a pass at a time: lines of every length
  // up to a few thousand (a LF on either side of every 108 and of a pass's end), CR LF split by the 108, and
  // the footer at random places, across the 108s as well. Every read, and whether the footer stands in its
  // text, as the rules say, in reads of any size.
  std::mt19937 gen(29);
  auto below = [&](unsigned n) { return static_cast<unsigned>(gen() % n); };
  std::string text;
  while (text.size() < 400'000) {
    const unsigned r = below(20);
    const unsigned len = r == 0 ? below(3000) : r == 1 ? 108 * (1 + below(3)) - 1 + below(3) : below(90);
    std::string l;
    while (l.size() < len) {
      if (below(40) == 0) {
        l += footer;
        continue;
      }
      const unsigned c = below(60);
      l += c == 0 ? '\r' : c == 1 ? 'C' : c == 2 ? char(0x80 + below(128)) : c < 12 ? ' ' : char('a' + c % 26);
    }
    text += l + (below(3) == 0 ? "\n" : "\r\n");
  }
  const std::vector<read_line> want = by_the_rules(text);
  std::vector<bool> want_footer;
  for (const read_line& l : want)
    want_footer.push_back(std::string_view(l.text).substr(0, plain_trim_len(l.text.data(), l.text.size())).find(footer) !=
                          std::string_view::npos);
  for (const auto& sizes : std::vector<std::vector<std::size_t>>{{}, {4096}, {1000, 77}}) {
    SCOPED_TRACE(testing::Message() << sizes.size() << " sizes");
    std::ostringstream con;
    console_notes notes(con);
    line_reader lines(std::make_unique<bytes_input>(text, sizes), "dir.txt", notes);
    footer_page page{{lines, 0, {}, {}, 0}, {}};
    EXPECT_EQ(line_reader::stop::file_end, lines.scan<footer>(page));
    ASSERT_EQ(want.size(), page.got.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(want[i], page.got[i]) << "read " << i;
      ASSERT_EQ(want_footer[i], page.found[i]) << "read " << i << ": " << want[i].text;
    }
  }
}

TEST(line_reader, a_failed_read_is_noted_once_and_ends_the_reading) {
  for (std::size_t fail_after : {0u, 5u, 5000u}) {
    SCOPED_TRACE(fail_after);
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "line " + std::to_string(i) + "\r\n";
    std::ostringstream con;
    console_notes notes(con);
    auto in = std::make_unique<bytes_input>(text, std::vector<std::size_t>{1000}, fail_after);
    bytes_input& file = *in;
    line_reader lines(std::move(in), "dir.txt", notes);
    collecting_page page{lines, 0, {}, {}, 0};
    EXPECT_EQ(line_reader::stop::failed, lines.scan<footer>(page));
    EXPECT_EQ(outcome::kind::system, lines.result().is());
    EXPECT_EQ(EIO, lines.result().reason().errno_value());
    EXPECT_EQ("Read failed on dir.txt\n  <reason>\n", reasons_as_marks(con.str()));
    const std::vector<read_line> before = by_the_rules(text.substr(0, fail_after));
    // The lines before the failure are handed out, but for the one it cut.
    ASSERT_LE(page.got.size(), before.size());
    for (std::size_t i = 0; i < page.got.size(); ++i) EXPECT_EQ(before[i], page.got[i]);
    const int reads = file.reads;
    EXPECT_EQ(line_reader::stop::failed, lines.scan<footer>(page));
    EXPECT_EQ(reads, file.reads) << "nothing is read after a failure";
    EXPECT_EQ("Read failed on dir.txt\n  <reason>\n", reasons_as_marks(con.str())) << "noted once";
  }
}

TEST(line_reader, stops_when_the_page_wants_no_more) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";
  std::ostringstream con;
  console_notes notes(con);
  line_reader lines(std::make_unique<bytes_input>(text, std::vector<std::size_t>{4096}), "dir.txt", notes);
  struct : collecting_page {
    std::size_t asked_for = 10;
    bool wanted() const { return got.size() < asked_for; }
  } page{{lines, 0, {}, {}, 0}, 10};
  EXPECT_EQ(line_reader::stop::enough, lines.scan<footer>(page));
  // The bytes at hand are read to their end first: no more than one read's lines past what was asked.
  EXPECT_GE(page.got.size(), 10u);
  EXPECT_LT(page.got.size(), 10u + 4096 / 8);
  const std::size_t first = page.got.size();
  page.asked_for = 1u << 30;
  EXPECT_EQ(line_reader::stop::file_end, lines.scan<footer>(page));
  ASSERT_EQ(5000u, page.got.size());
  EXPECT_EQ((read_line{"line " + std::to_string(first), first + 1}), page.got[first]) << "it goes on where it stopped";
}

TEST(line_reader, finds_the_footer_only_in_a_lines_own_text) {
  // Each line is asked whether the footer begins within it; the words after a NUL, or across the end of a
  // 108-character read, lie in no line's text.
  const struct {
    const char* why;
    std::string in;
    std::vector<bool> found;  // for each line read
  } cases[] = {
      {"at the start, in the middle, at the end", "Church use only\nxx Church use only yy\nxx Church use only\n",
       {true, true, true}},
      {"not in a line before or after", "abc\nChurch use onl\nhurch use only\n", {false, false, false}},
      {"after a NUL", std::string("ab\0Church use only\n", 19), {false}},
      {"cut by the 108", std::string(100, 'z') + "Church use only\n", {false, false}},
      {"whole in the read after the 108", std::string(108, 'z') + "Church use only\n", {false, true}},
      // Followed by enough lines that these are read with a whole read's bytes at hand, in the one pass.
      {"with the bytes of the lines after at hand",
       "xx Church use only yy\nChurch use onl\nCCChurch use only  \r\n" + std::string(40, 'C') + "\n" +
           std::string(93, 'z') + "Church use only\n" + std::string(94, 'z') + "Church use only\n" +
           std::string("ab\0Church use only\n", 19) + std::string(300, 'z') + "\n",
       {true, false, true, false, true, false, false, false, false, false, false, false}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    std::ostringstream con;
    console_notes notes(con);
    line_reader lines(std::make_unique<bytes_input>(t.in), "dir.txt", notes);
    footer_page page{{lines, 0, {}, {}, 0}, {}};
    lines.scan<footer>(page);
    EXPECT_EQ(t.found, page.found);
  }
}

TEST(mark_lines, agrees_with_the_plain_marks_everywhere) {
  // Every byte value at every place of the bytes marked, for lengths about a pass's 64-byte steps, on each
  // background, with the footer or most of it before, across or after that byte, and the footer beginning
  // in the last bytes marked and running on past them: the fast marks are the byte-at-a-time ones, the
  // LFs and the footer's places, and nothing past the bytes marked is.
  // Each pass the host can run is checked: sixteen bytes to a test, and 32 where the host has AVX2.
  std::vector<std::pair<const char*, void (*)(const char*, std::size_t, line_marks&)>> passes = {
      {"sixteen to a test", [](const char* p, std::size_t n, line_marks& m) { vec16_mark_lines<footer>(p, n, m); }},
      {"as the reader runs it", [](const char* p, std::size_t n, line_marks& m) { mark_lines<footer>(p, n, m); }}};
#if defined(PEWROL_AVX2)
  if (host_has_avx2()) passes.emplace_back("32 to a test", &avx2_mark_lines<footer>);
#endif
  std::vector<char> buf(400);
  line_marks plain, fast;
  auto marks_of = [](const line_marks& m) {
    return std::make_pair(std::vector<std::uint16_t>(m.lf.begin(), m.lf.begin() + static_cast<std::ptrdiff_t>(m.lfs)),
                          std::vector<std::uint16_t>(m.watched.begin(),
                                                     m.watched.begin() + static_cast<std::ptrdiff_t>(m.watched_n)));
  };
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                              std::size_t{130}})
    for (const char background : {'a', ' ', 'C', '\n', '\xff'})
      for (const std::size_t foot : {std::size_t{390}, std::size_t{0}, std::size_t{17}, std::size_t{40},
                                     std::size_t{63}, n > 15 ? n - 15 : 0, n > 0 ? n - 1 : 0, n})
        for (std::size_t at = 0; at < n + 16; ++at)
          for (int b = 0; b < 256; ++b) {
            std::fill(buf.begin(), buf.end(), background);
            std::memcpy(buf.data() + foot, footer.data(), std::min(footer.size(), buf.size() - foot));
            buf[at] = static_cast<char>(b);
            plain_mark_lines<footer>(buf.data(), n, plain);
            for (const auto& [pass, mark] : passes) {
              mark(buf.data(), n, fast);
              if (marks_of(plain) != marks_of(fast))
                FAIL() << pass << ": byte " << b << " at " << at << " of " << n << ", footer at " << foot << ": "
                       << plain.lfs << " or " << fast.lfs << " LFs, footer " << plain.watched_n << " or "
                       << fast.watched_n << " times";
            }
          }
}

TEST(first_control, agrees_with_the_plain_scan_everywhere) {
  // Every byte value at every place of every length up to 24, at each alignment, and a background of each
  // kind: the word-at-a-time scan gives the index the byte-at-a-time one gives.
  std::vector<char> buf(64);
  for (const char background : {'a', ' ', '\x1b', '\xff', '\x80'})
    for (std::size_t align = 0; align < 8; ++align)
      for (std::size_t n = 0; n <= 24; ++n)
        for (std::size_t at = 0; at < std::max<std::size_t>(n, 1); ++at)
          for (int b = 0; b < 256; ++b) {
            std::fill(buf.begin(), buf.end(), background);
            char* p = buf.data() + align;
            if (n) p[at] = static_cast<char>(b);
            for (std::size_t from : {std::size_t{0}, at}) {
              const std::size_t plain = plain_first_control(p, from, n), fast = first_control(p, from, n);
              if (plain != fast) FAIL() << "byte " << b << " at " << at << " of " << n << " from " << from;
            }
          }
}
}  // namespace
