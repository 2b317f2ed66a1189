// decoder_test.cpp - directory files saved as UTF-8 or UTF-16, read as Windows-1252.
#include "read/decoder.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

using namespace pewrol;

namespace {
// Bytes in memory, handed out at most `chunk` at a time; a read error after
// them when `fail` is set.
class chunked : public input {
public:
  chunked(std::string b, std::size_t chunk, bool fail = false) : bytes(std::move(b)), chunk(chunk), fail(fail) {}
  status read(char* p, std::size_t n, std::size_t& got) override {
    got = 0;
    if (at == bytes.size()) return fail ? status::from_errno(EIO) : status();
    got = std::min({n, chunk, bytes.size() - at});
    std::memcpy(p, bytes.data() + at, got);
    at += got;
    return {};
  }

private:
  std::string bytes;
  std::size_t chunk, at = 0;
  bool fail;
};

struct decoded {
  text_form form;
  std::string text;
  std::uint64_t unmapped;
  bool error = false;
  bool looks_utf8 = false;  // after the whole file was read
};

// Everything the decoder gives for `bytes`, read through reads of `out` bytes
// over a file that hands out `chunk` bytes at a time.
decoded decode(const std::string& bytes, bool utf8, std::size_t chunk, std::size_t out = 4096, bool fail = false) {
  unmapped_count n;
  decoding_input d(std::make_unique<chunked>(bytes, chunk, fail), utf8, n);
  decoded r{d.form(), "", 0};
  std::string buf(out, '\0');
  for (std::size_t got = 0;;) {
    if (!d.read(buf.data(), buf.size(), got).ok()) {
      r.error = true;
      break;
    }
    if (got == 0) break;
    r.text.append(buf.data(), got);
  }
  r.unmapped = n.n;
  r.looks_utf8 = d.looks_utf8();
  return r;
}

std::string utf16(const std::u16string& s, bool le) {
  std::string r;
  for (char16_t u : s) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    r += le ? lo : hi;
    r += le ? hi : lo;
  }
  return r;
}

TEST(decoder, every_form_gives_the_same_windows_1252_bytes) {
  // "Gómez – €5\r\n" and a character beyond the BMP, which has no Windows-1252 form.
  const std::string want = "G\xF3mez \x96 \x80" "5 ?\r\n";
  const std::u16string text = u"G\u00F3mez \u2013 \u20AC5 \U0001F600\r\n";
  const std::string u8 = "G\xC3\xB3mez \xE2\x80\x93 \xE2\x82\xAC" "5 \xF0\x9F\x98\x80\r\n";
  const struct {
    const char* why;
    std::string bytes;
    bool utf8;
    text_form form;
  } cases[] = {
      {"UTF-16 LE with its mark", "\xFF\xFE" + utf16(text, true), false, text_form::utf16le},
      {"UTF-16 BE with its mark", "\xFE\xFF" + utf16(text, false), false, text_form::utf16be},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + u8, false, text_form::utf8},
      {"UTF-8 by the option", u8, true, text_form::utf8},
      {"a mark wins over the option", "\xFF\xFE" + utf16(text, true), true, text_form::utf16le},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    // Reads of every small size split the characters at every place.
    for (std::size_t chunk : {1, 2, 3, 5, 7, 4096}) {
      for (std::size_t out : {1, 3, 4096}) {
        SCOPED_TRACE("file reads of " + std::to_string(chunk) + ", reads of " + std::to_string(out));
        const decoded d = decode(t.bytes, t.utf8, chunk, out);
        EXPECT_EQ(t.form, d.form);
        EXPECT_EQ(want, d.text);
        EXPECT_EQ(1u, d.unmapped);
      }
    }
  }
}

TEST(decoder, an_unmarked_file_passes_through_untouched) {
  const std::string latin = "REN\xC9\r\n\xFF\xFF\xEF\xBB";  // no mark at the very start
  for (const std::string& bytes : {latin, std::string("\xEF\xBB"), std::string("\xFF"), std::string()}) {
    for (std::size_t chunk : {1, 2, 4096}) {
      const decoded d = decode(bytes, false, chunk);
      EXPECT_EQ(text_form::bytes, d.form);
      EXPECT_EQ(bytes, d.text);
      EXPECT_EQ(0u, d.unmapped);
    }
  }
}

TEST(decoder, invalid_sequences_become_one_question_mark_each) {
  const struct {
    const char* why;
    std::string bytes;  // after a UTF-8 mark
    std::string want;
  } cases[] = {
      {"a lone continuation byte", "a\x80z", "a?z"},
      {"bytes that begin nothing", "\xC0\xAF\xF5\xFF", "????"},
      {"an overlong form", "\xE0\x80\xAF", "???"},
      {"a surrogate", "\xED\xA0\x80", "???"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"a cut-off sequence is one character", "\xE2\x82z", "?z"},
      {"cut off by the end of the file", "ab\xF0\x9F\x98", "ab?"},
      {"a line end is never swallowed", "\xC3\r\n", "?\r\n"},
      {"no Windows-1252 form: C1 control, Greek", "\xC2\x81\xCE\xB1", "??"},
      {"a mark inside the text is a character", "a\xEF\xBB\xBF" "b", "a?b"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    for (std::size_t chunk : {1, 4096}) {
      const decoded d = decode("\xEF\xBB\xBF" + t.bytes, false, chunk);
      EXPECT_EQ(t.want, d.text);
      EXPECT_EQ(static_cast<std::uint64_t>(std::count(t.want.begin(), t.want.end(), '?')), d.unmapped);
    }
  }
}

TEST(decoder, broken_utf16) {
  const struct {
    const char* why;
    std::u16string units;
    std::string tail;  // a byte after the units
    std::string want;
  } cases[] = {
      {"a high surrogate alone", u"a\xD83D" u"b", "", "a?b"},
      {"a low surrogate alone", u"a\xDE00", "", "a?"},
      {"a high surrogate at the end", u"a\xD83D", "", "a?"},
      {"an odd byte at the end", u"ab", "c", "ab?"},
      {"NUL and Ctrl-Z are handed on", std::u16string(u"a\0b\x1A", 4), "", std::string("a\0b\x1A", 4)},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    for (bool le : {true, false}) {
      for (std::size_t chunk : {1, 3, 4096}) {
        const decoded d = decode((le ? "\xFF\xFE" : "\xFE\xFF") + utf16(t.units, le) + t.tail, false, chunk);
        EXPECT_EQ(t.want, d.text);
        EXPECT_EQ(static_cast<std::uint64_t>(std::count(t.want.begin(), t.want.end(), '?')), d.unmapped);
      }
    }
  }
}

TEST(decoder, a_read_error_reaches_the_reader) {
  for (const std::string& bytes : {std::string("ab"), std::string("\xEF\xBB\xBF" "abc"), std::string()}) {
    for (bool utf8 : {false, true}) {
      const decoded d = decode(bytes, utf8, 2, 4096, true);
      EXPECT_TRUE(d.error) << bytes;
    }
  }
}
TEST(decoder, a_read_error_is_not_hidden_behind_a_ctrl_z) {
  // Read as the directory reader reads, which stops at the Ctrl-Z that ends
  // the text: a read that failed while the first bytes were looked at for a
  // mark still reaches it, however the file's bytes came in.
  for (const std::string& bytes : {std::string("\x1A"), std::string("\x1A" "b"), std::string("a\x1A")}) {
    for (bool utf8 : {false, true}) {
      SCOPED_TRACE(bytes + (utf8 ? " as UTF-8" : ""));
      unmapped_count n;
      decoding_input d(std::make_unique<chunked>(bytes, 1, true), utf8, n);
      std::string text, buf(4096, '\0');
      bool failed = false;
      for (std::size_t got = 1; got > 0 && text.find('\x1A') == std::string::npos;) {
        failed = !d.read(buf.data(), buf.size(), got).ok();
        if (failed) break;
        text.append(buf.data(), got);
      }
      EXPECT_TRUE(failed) << "read as far as the Ctrl-Z: " << text.size() << " bytes";
    }
  }
}

TEST(decoder, a_ctrl_z_ends_the_text) {
  // Whatever the decoder has read ahead of the reader: what follows a Ctrl-Z
  // is no part of the directory, and its characters without a Windows-1252
  // form are not counted.
  const std::u16string units = u"a\u0100\x1A\u0100\u0101b";
  const std::string u8 = "a\xC4\x80\x1A\xC4\x80\xFF" "b";
  for (const std::string& bytes : {"\xFF\xFE" + utf16(units, true), "\xFE\xFF" + utf16(units, false),
                                   "\xEF\xBB\xBF" + u8}) {
    for (std::size_t chunk : {1, 4096}) {
      const decoded d = decode(bytes, false, chunk);
      EXPECT_EQ("a?\x1A", d.text);
      EXPECT_EQ(1u, d.unmapped);
    }
  }
  const decoded unmarked = decode(u8, true, 4096);
  EXPECT_EQ("a?\x1A", unmarked.text);
  EXPECT_EQ(1u, unmarked.unmapped);
}
}  // namespace

namespace {
TEST(decoder, tells_a_file_read_as_bytes_that_is_utf8_all_the_same) {
  const struct {
    const char* why;
    std::string bytes;
    bool utf8_option;
    bool looks;
  } cases[] = {
      {"letters of two and three bytes", "G\xC3\xB3mez \xE2\x80\x93 Dvo\xC5\x99\xC3\xA1k\r\n", false, true},
      {"a character of four bytes", "x \xF0\x9F\x98\x80 y", false, true},
      {"U+FFFD itself is a character", "\xEF\xBF\xBD", false, true},
      {"a NUL is no obstacle", std::string("\xC3\xA9\0x", 4), false, true},
      {"Windows-1252", "G\xF3mez \x96 Ren\xE9\r\n", false, false},
      {"plain ASCII reads the same either way", "ABBOTT  Carl\r\n", false, false},
      {"an empty file", "", false, false},
      {"UTF-8, then one Windows-1252 letter", "G\xC3\xB3mez\r\n" + std::string(5000, 'a') + "Ren\xE9", false, false},
      {"an overlong form", "\xC3\xA9 \xE0\x80\xAF", false, false},
      {"a byte that begins nothing", "\xC3\xA9 \xC0\xAF", false, false},
      {"a surrogate", "\xC3\xA9 \xED\xA0\x80", false, false},
      {"past U+10FFFF", "\xC3\xA9 \xF4\x90\x80\x80", false, false},
      {"a lone continuation byte", "\xC3\xA9 \x80", false, false},
      {"a character cut off by the end of the file", "\xC3\xA9 \xE2\x82", false, false},
      {"nothing after a Ctrl-Z counts", "\xC3\xA9\x1A\xFF\xE9", false, true},
      {"... nor before it when all is ASCII", "abc\x1A\xC3\xA9", false, false},
      {"a character a Ctrl-Z cuts off", "\xC3\xA9 \xE2\x82\x1A", false, false},
      {"read as UTF-8 already", "G\xC3\xB3mez", true, false},
      {"a UTF-8 mark says what it is", "\xEF\xBB\xBFG\xC3\xB3mez", false, false},
      {"a UTF-16 mark says what it is", "\xFF\xFE" + utf16(u"G\u00F3mez", true), false, false},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    // Wherever the reads end, the characters split at every place.
    for (std::size_t chunk : {1, 2, 3, 4096}) {
      for (std::size_t out : {1, 4096}) {
        SCOPED_TRACE("file reads of " + std::to_string(chunk) + ", reads of " + std::to_string(out));
        EXPECT_EQ(t.looks, decode(t.bytes, t.utf8_option, chunk, out).looks_utf8);
      }
    }
  }
  // Long runs of ASCII are passed over a word at a time: a byte from 0x80 up
  // is found at every place in them.
  for (std::size_t at = 0; at < 140; ++at) {
    SCOPED_TRACE("after " + std::to_string(at) + " ASCII bytes");
    const std::string ascii(at, 'a');
    EXPECT_TRUE(decode(ascii + "\xC3\xA9" + ascii, false, 4096).looks_utf8);
    EXPECT_FALSE(decode("\xC3\xA9" + ascii + "\xE9" + ascii, false, 4096).looks_utf8);
    // The Ctrl-Z is found among them too: what follows it does not count, and
    // a character it cuts off does.
    EXPECT_TRUE(decode("\xC3\xA9" + ascii + "\x1A\xE9" + ascii, false, 4096).looks_utf8);
    EXPECT_FALSE(decode(ascii + "\x1A\xC3\xA9", false, 4096).looks_utf8);
    EXPECT_FALSE(decode("\xC3\xA9" + ascii + "\xE2\x82\x1A\xAC" + ascii, false, 4096).looks_utf8);
  }
}

// A run that ends early has read only the start of the file: the verdict is on
// what it read, and a character its last read cut off is not held against it.
TEST(decoder, tells_utf8_by_what_was_read) {
  const struct {
    const char* why;
    std::string bytes;
    std::size_t read;  // bytes read before the run ends
    bool looks;
  } cases[] = {
      {"a Windows-1252 letter not yet read", "G\xC3\xB3mez " + std::string(5000, 'a') + "Ren\xE9", 100, true},
      {"a character the last read cut off", "G\xC3\xB3mez \xE2\x82\xAC", 9, true},
      {"a cut-off first character is not yet one", "abc \xE2\x82\xAC", 6, false},
      {"a bad byte read", "G\xC3\xB3mez \xE9" + std::string(5000, 'a'), 100, false},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    for (std::size_t chunk : {1, 4096}) {
      unmapped_count n;
      decoding_input d(std::make_unique<chunked>(t.bytes, chunk), false, n);
      std::string buf(t.read, '\0');
      for (std::size_t at = 0, got = 0; at < t.read; at += got) {
        ASSERT_TRUE(d.read(buf.data() + at, t.read - at, got).ok());
        ASSERT_GT(got, 0u);
      }
      EXPECT_EQ(t.looks, d.looks_utf8());
    }
  }
}
TEST(ascii_run, agrees_with_the_plain_scan_everywhere) {
  // A byte from 0x80 up at every place of runs up to 280 bytes (past the 128- and 64-byte steps), at each
  // alignment, and none at all: the fast scan stops where the byte scan stops.
  std::vector<unsigned char> buf(300);
  for (std::size_t align = 0; align < 8; ++align)
    for (std::size_t n = 0; n <= 280; ++n)
      for (std::size_t at = 0; at <= n; ++at)
        for (const unsigned char high : {0x80, 0xC3, 0xFF}) {
          std::fill(buf.begin(), buf.end(), 'a');
          unsigned char* p = buf.data() + align;
          if (at < n) p[at] = high;
          ASSERT_EQ(plain_ascii_run(p, n), ascii_run(p, n)) << "byte " << int(high) << " at " << at << " of " << n;
          ASSERT_EQ(at, plain_ascii_run(p, n));
        }
}
TEST(text_run, agrees_with_the_plain_scan_everywhere) {
  // A byte from 0x80 up, or a Ctrl-Z, at every place of runs up to 280 bytes (past the 128- and 32-byte
  // steps), at each alignment, and none at all, with the bytes below 0x80 around it: each scan the host
  // runs stops where the byte scan stops.
  std::vector<std::pair<const char*, std::size_t (*)(const unsigned char*, std::size_t)>> scans;
#if defined(PEWROL_AVX2)
  if (host_has_avx2()) scans.emplace_back("32 to a test", &avx2_text_run);
#endif
  if (scans.empty()) GTEST_SKIP() << "the host runs the byte scan alone";
  std::vector<unsigned char> buf(300);
  for (std::size_t align = 0; align < 4; ++align)
    for (std::size_t n = 0; n <= 280; ++n)
      for (std::size_t at = 0; at <= n; ++at)
        for (const unsigned char stop : {0x80, 0xFF, 0x1A})
          for (const unsigned char around : {'a', '\0', '\x19', '\x1B', '\x7F'}) {
            std::fill(buf.begin(), buf.end(), around);
            unsigned char* p = buf.data() + align;
            if (at < n) p[at] = stop;
            ASSERT_EQ(at, plain_text_run(p, n));
            for (const auto& [scan, run] : scans)
              ASSERT_EQ(at, run(p, n)) << scan << ": byte " << int(stop) << " at " << at << " of " << n << " among "
                                       << int(around);
          }
}
}  // namespace
