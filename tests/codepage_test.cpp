// codepage_test.cpp - the code page tables, checked against the system's iconv,
// and the conversions built on them.
#include "codepage.h"

#include <iconv.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

using namespace pewrol;

namespace {
// The system's conversion of `in` from one character set to another; empty
// optional-like result: ok false when iconv refuses the input.
struct converted {
  bool ok = false;
  std::string out;
};

class converter {
public:
  converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
  ~converter() {
    if (usable()) iconv_close(cd);
  }
  converter(const converter&) = delete;
  converter& operator=(const converter&) = delete;
  bool usable() const { return cd != reinterpret_cast<iconv_t>(-1); }

  converted operator()(const std::string& in) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh start for each input
    std::string src = in;
    char out[16];
    char* ip = src.data();
    char* op = out;
    std::size_t il = src.size(), ol = sizeof out;
    converted r;
    r.ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0;
    r.out.assign(out, static_cast<std::size_t>(op - out));
    return r;
  }

private:
  iconv_t cd;
};

TEST(codepage, dos_tables_agree_with_iconv) {
  const struct {
    const char* name;
    const dos_table& table;
  } pages[] = {{"CP437", cp437_to_1252}, {"CP850", cp850_to_1252}};
  for (const auto& pg : pages) {
    SCOPED_TRACE(pg.name);
    converter to1252("CP1252", pg.name);
    if (!to1252.usable()) GTEST_SKIP() << "this system's iconv has no " << pg.name << " or no CP1252";
    for (int b = 0x80; b <= 0xFF; ++b) {
      SCOPED_TRACE("byte " + std::to_string(b));
      const converted c = to1252(std::string(1, static_cast<char>(b)));
      const unsigned char want = c.ok && c.out.size() == 1 ? static_cast<unsigned char>(c.out[0]) : '?';
      EXPECT_EQ(want, pg.table[static_cast<std::size_t>(b - 0x80)]);
    }
  }
}

TEST(codepage, cp1252_both_ways_agree_with_iconv) {
  converter decode("UTF-32LE", "CP1252"), encode("CP1252", "UTF-32LE");
  if (!decode.usable() || !encode.usable()) GTEST_SKIP() << "this system's iconv has no CP1252";
  for (int b = 0; b <= 0xFF; ++b) {
    SCOPED_TRACE("byte " + std::to_string(b));
    const converted c = decode(std::string(1, static_cast<char>(b)));
    char32_t want = 0xFFFD;
    if (c.ok && c.out.size() == 4)
      want = char32_t(static_cast<unsigned char>(c.out[0])) | char32_t(static_cast<unsigned char>(c.out[1])) << 8 |
             char32_t(static_cast<unsigned char>(c.out[2])) << 16;
    EXPECT_EQ(static_cast<std::uint32_t>(want), static_cast<std::uint32_t>(from_cp1252(static_cast<unsigned char>(b))));
  }
  // Every character of the Basic Multilingual Plane outside the surrogates, and
  // some beyond it.
  for (char32_t u = 0; u < 0x11000; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    std::string in(4, '\0');
    for (int i = 0; i < 4; ++i) in[static_cast<std::size_t>(i)] = static_cast<char>(u >> (8 * i));
    const converted c = encode(in);
    const int want = c.ok && c.out.size() == 1 ? static_cast<unsigned char>(c.out[0]) : -1;
    if (want != to_cp1252(u)) ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(u) << ": iconv " << want << ", to_cp1252 " << to_cp1252(u);
  }
}

TEST(codepage, map_dos_changes_high_bytes_only_and_counts_question_marks) {
  // 437: 0x82 e acute, 0xC4 a box line, 0xE1 sharp s; 850: 0xE4 o tilde (no form in 437's place).
  const struct {
    charset cs;
    std::string in, want;
    std::uint64_t unmapped;
  } cases[] = {
      {charset::cp437, "G\xA2mez Ren\x82 ?", "G\xF3mez Ren\xE9 ?", 0},  // a '?' of the text is not counted
      {charset::cp437, "\xC4\xC4 Stra\xE1" "e \x7F\x1A", "?? Stra\xDF" "e \x7F\x1A", 2},
      {charset::cp850, "S\x9Bren \xE4 \xC4", "S\xF8ren \xF5 ?", 1},
      {charset::cp437, "", "", 0},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.in);
    std::string s = t.in;
    unmapped_count n{5};
    map_dos(*dos_table_of(t.cs), s.data(), s.size(), n);
    EXPECT_EQ(t.want, s);
    EXPECT_EQ(5 + t.unmapped, n.n) << "the count adds on";
  }
  EXPECT_EQ(nullptr, dos_table_of(charset::bytes));
  EXPECT_EQ(nullptr, dos_table_of(charset::utf8));
}

TEST(codepage, put_utf8_encodes_each_length) {
  const struct {
    char32_t c;
    std::string want;
  } cases[] = {
      {U'A', "A"}, {0x7F, "\x7F"}, {0x80, "\xC2\x80"}, {0xE9, "\xC3\xA9"}, {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"}, {0x20AC, "\xE2\x82\xAC"}, {0xFFFD, "\xEF\xBF\xBD"},
      {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& t : cases) {
    std::string s = "x";
    put_utf8(s, t.c);
    EXPECT_EQ("x" + t.want, s) << "U+" << std::hex << static_cast<std::uint32_t>(t.c);
  }
}
}  // namespace
