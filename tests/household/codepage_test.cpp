// codepage_test.cpp - the code page tables, checked against the system's iconv,
// and the conversions built on them.
#include "household/codepage.h"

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

// The character iconv gives for byte b of the 8-bit set `name`, or U+FFFD.
char32_t iconv_char(converter& decode, int b) {
  const converted c = decode(std::string(1, static_cast<char>(b)));
  if (!c.ok || c.out.size() != 4) return 0xFFFD;
  return char32_t(static_cast<unsigned char>(c.out[0])) | char32_t(static_cast<unsigned char>(c.out[1])) << 8 |
         char32_t(static_cast<unsigned char>(c.out[2])) << 16;
}

TEST(codepage, dos_pages_agree_with_iconv) {
  const struct {
    const char* name;
    charset cs;
  } pages[] = {{"CP437", charset::cp437}, {"CP850", charset::cp850}};
  for (const auto& pg : pages) {
    SCOPED_TRACE(pg.name);
    converter decode("UTF-32LE", pg.name), to1252("CP1252", pg.name);
    if (!decode.usable() || !to1252.usable()) GTEST_SKIP() << "this system's iconv has no " << pg.name << " or no CP1252";
    const character_set& set = character_set::of(pg.cs);
    for (int b = 0; b <= 0xFF; ++b) {
      SCOPED_TRACE("byte " + std::to_string(b));
      EXPECT_EQ(static_cast<std::uint32_t>(iconv_char(decode, b)),
                static_cast<std::uint32_t>(set.unicode(static_cast<unsigned char>(b))));
      if (b < 0x80) continue;  // the Windows-1252 mapping leaves these alone, as checked below
      const converted c = to1252(std::string(1, static_cast<char>(b)));
      const unsigned char want = c.ok && c.out.size() == 1 ? static_cast<unsigned char>(c.out[0]) : '?';
      std::string s(1, static_cast<char>(b));
      unmapped_count n;
      set.to_windows1252(s.data(), 1, n);
      EXPECT_EQ(want, static_cast<unsigned char>(s[0]));
      EXPECT_EQ(want == '?' ? 1u : 0u, n.n);
    }
  }
}

TEST(codepage, cp1252_both_ways_agree_with_iconv) {
  converter decode("UTF-32LE", "CP1252"), encode("CP1252", "UTF-32LE");
  if (!decode.usable() || !encode.usable()) GTEST_SKIP() << "this system's iconv has no CP1252";
  for (int b = 0; b <= 0xFF; ++b) {
    SCOPED_TRACE("byte " + std::to_string(b));
    const char32_t want = iconv_char(decode, b);
    EXPECT_EQ(static_cast<std::uint32_t>(want), static_cast<std::uint32_t>(from_cp1252(static_cast<unsigned char>(b))));
    EXPECT_EQ(static_cast<std::uint32_t>(want),
              static_cast<std::uint32_t>(character_set::of(charset::windows1252).unicode(static_cast<unsigned char>(b))));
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

TEST(codepage, to_windows1252_changes_high_bytes_only_and_counts_question_marks) {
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
      // Windows-1252 text stays as it is, its five undefined bytes too.
      {charset::windows1252, "Ren\xE9 \x81\x8D\x8F\x90\x9D \x80", "Ren\xE9 \x81\x8D\x8F\x90\x9D \x80", 0},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.in);
    std::string s = t.in;
    unmapped_count n{5};
    character_set::of(t.cs).to_windows1252(s.data(), s.size(), n);
    EXPECT_EQ(t.want, s);
    EXPECT_EQ(5 + t.unmapped, n.n) << "the count adds on";
  }
}

TEST(codepage, append_utf8_keeps_every_dos_letter) {
  const struct {
    charset cs;
    std::string in, want;
  } cases[] = {
      {charset::cp437, "G\xA2mez \xE0\xE2 \xC4", "G\u00F3mez \u03B1\u0393 \u2500"},  // Greek and box drawing kept
      {charset::cp850, "S\x9Bren \xD5", "S\u00F8ren \u0131"},
      {charset::windows1252, "Ren\xE9 \x80 \x81", "Ren\u00E9 \u20AC \uFFFD"},  // undefined: U+FFFD
      {charset::windows1252, "plain", "plain"},
  };
  for (const auto& t : cases) {
    std::string out = "x";
    character_set::of(t.cs).append_utf8(out, t.in);
    EXPECT_EQ("x" + t.want, out) << t.in;
  }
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
