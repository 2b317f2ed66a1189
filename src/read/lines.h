// read/ - the reader: the directory file's bytes to lines, lines to pages, and a page's columns to households.
//
// lines.h - the line reader: the directory file's bytes as the lines a DOS
// program reads from a text file.
//
// A read takes up to 108 characters and stops after a line feed, so a longer
// line is read as several. A CR is a character like any other, so a CR LF
// ends a line whose last character is the CR, a blank that the page framer
// trims (and the 108th character of a read may be the CR of a CR LF, whose
// LF then ends the next read alone); a NUL ends the line's text (what follows
// it still counts toward the 108); Ctrl-Z ends the file. The file is read in blocks
// that grow while the reads fill them, and read further only when a line
// needs its next byte; the bytes of the lines the caller still holds stay in
// memory, and the others are let go.
//
// Most lines are read without a byte looked at twice: where the bytes at
// hand hold no NUL and no Ctrl-Z (found with the C library's own scans), a
// read is what comes before the next LF, and the bytes are marked 64 at a
// time in one pass that finds the LFs and looks out for one text (the page
// footer) together.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "household/blank.h"
#include "household/bytes16.h"
#include "household/notes.h"
#include "platform/outcome.h"
#include "platform/platform.h"
#include "read/host.h"

// Where each compiler takes the attribute that inlines a lambda's call:
// GCC after the parameters as a standard attribute, Clang as a GNU one.
#if defined(__clang__)
#define PEWROL_INLINE_LAMBDA __attribute__((always_inline))
#else
#define PEWROL_INLINE_LAMBDA [[gnu::always_inline]]
#endif

namespace pewrol {

// The index of the first byte of p[i, n) below 27 (LF, CR, NUL, Ctrl-Z, tab
// and the other control characters up to Ctrl-Z), or n: eight bytes at a
// time, and plain_first_control() a byte at a time, which defines it.
std::size_t first_control(const char* p, std::size_t i, std::size_t n);
std::size_t plain_first_control(const char* p, std::size_t i, std::size_t n);

// `watched` begins and ends with a character above the blanks and holds no
// LF, NUL or Ctrl-Z: where it stands before a read's end, it stands in the
// read's text with its trailing blanks gone.
template <const std::string_view& watched>
constexpr bool can_watch() {
  if (watched.empty() || isblk(watched.front()) || isblk(watched.back())) return false;
  for (const char c : watched)
    if (c == '\n' || c == '\0' || c == '\x1a') return false;
  return true;
}

// What one pass over the bytes p[0, n) finds: the places of their LFs, and
// of the places where `watched` begins whole (its last bytes may lie past n:
// the bytes up to n + watched.size() - 1 must be there to read), each in
// order, counted from p, at most n of each. mark_lines() looks at the bytes
// 64 at a time, and reads on to a multiple of 64 past p, whose bytes (and
// the watched text's length after them) must be there to read too, and
// which make no difference: with 32 bytes to a test where the host has AVX2
// (avx2_mark_lines()), else sixteen to a test (vec16_mark_lines());
// plain_mark_lines() looks at a byte at a time, and defines it.
inline constexpr std::size_t marks_most = 2048;  // the most bytes one pass marks
struct line_marks {
  std::array<std::uint16_t, marks_most + 1> lf;  // and room for an end mark after the last
  std::array<std::uint16_t, marks_most> watched;
  std::size_t lfs = 0, watched_n = 0;
};

template <const std::string_view& watched>
void plain_mark_lines(const char* p, std::size_t n, line_marks& m) {
  static_assert(can_watch<watched>());
  m.lfs = m.watched_n = 0;
  for (std::size_t i = 0; i < n && i < marks_most; ++i) {
    if (p[i] == '\n') m.lf[m.lfs++] = static_cast<std::uint16_t>(i);
    if (std::string_view(p + i, watched.size()) == watched) m.watched[m.watched_n++] = static_cast<std::uint16_t>(i);
  }
}

// True when the watched text's characters after its first stand at q: most
// often told by the first eight of them, in one test of a word (no call of
// the library, whatever the function's target).
template <const std::string_view& watched>
[[gnu::always_inline]] inline bool rest_of_watched_at(const char* q) {
  constexpr std::size_t n = watched.size() - 1;
  std::size_t k = 0;
  if constexpr (n >= 8) {
    constexpr std::uint64_t word = [] {
      std::uint64_t w = 0;
      for (std::size_t j = 0; j < 8; ++j) {
        const auto b = static_cast<std::uint64_t>(static_cast<unsigned char>(watched[1 + j]));
        w |= std::endian::native == std::endian::little ? b << (8 * j) : b << (8 * (7 - j));
      }
      return w;
    }();
    std::uint64_t w;
    std::memcpy(&w, q, 8);
    if (w != word) return false;
    k = 8;
  }
  for (; k < n; ++k)
    if (q[k] != watched[1 + k]) return false;
  return true;
}

// The marks of the 64 bytes p[k, k + 64) whose bits are set in `at` (bit j
// for byte k + j): each an LF or the watched text's first character, told
// apart by the byte; lfs and found are the marks so far.
template <const std::string_view& watched>
[[gnu::always_inline]] inline void marks_of(const char* p, std::size_t k, std::uint64_t at, line_marks& m,
                                            std::size_t& lfs, std::size_t& found) {
  for (; at; at &= at - 1) {
    const std::size_t i = k + static_cast<std::size_t>(std::countr_zero(at));
    if (p[i] == '\n')
      m.lf[lfs++] = static_cast<std::uint16_t>(i);
    else if (rest_of_watched_at<watched>(p + i + 1))
      m.watched[found++] = static_cast<std::uint16_t>(i);
  }
}

template <const std::string_view& watched>
[[gnu::always_inline]] inline void vec16_mark_lines(const char* p, std::size_t n, line_marks& m) {
  static_assert(can_watch<watched>());
  using namespace bytes16;
  if constexpr (!native_vectors) {
    plain_mark_lines<watched>(p, n, m);
  } else {
    constexpr auto first = static_cast<unsigned char>(watched.front());
    n = std::min(n, marks_most);
    std::size_t lfs = 0, found = 0;
    // The LFs and the watched text's first character of 64 bytes, a bit each.
    auto stops = [p](std::size_t k) PEWROL_INLINE_LAMBDA {
      auto of = [p, k](std::size_t j) PEWROL_INLINE_LAMBDA {
        const vec v = load(p + k + j);
        return std::uint64_t{bits(is(v, '\n') | is(v, first))} << j;
      };
      return of(0) | of(16) | of(32) | of(48);
    };
    std::size_t k = 0;
    for (; k + 64 <= n; k += 64) marks_of<watched>(p, k, stops(k), m, lfs, found);
    if (k < n) marks_of<watched>(p, k, stops(k) & ((std::uint64_t{1} << (n - k)) - 1), m, lfs, found);
    m.lfs = lfs;
    m.watched_n = found;
  }
}

#if defined(PEWROL_AVX2)
// Written without lambdas: a lambda's body would not take the function's target.
template <const std::string_view& watched>
[[gnu::target("avx2"), gnu::noinline]] void avx2_mark_lines(const char* p, std::size_t n, line_marks& m) {
  static_assert(can_watch<watched>());
  const __m256i lf = _mm256_set1_epi8('\n'), first = _mm256_set1_epi8(watched.front());
  n = std::min(n, marks_most);
  std::size_t lfs = 0, found = 0;
  for (std::size_t k = 0; k < n; k += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k + 32));
    const auto low = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(a, lf), _mm256_cmpeq_epi8(a, first))));
    const auto high = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(b, lf), _mm256_cmpeq_epi8(b, first))));
    std::uint64_t at = std::uint64_t{high} << 32 | low;
    if (n - k < 64) at &= (std::uint64_t{1} << (n - k)) - 1;
    marks_of<watched>(p, k, at, m, lfs, found);
  }
  m.lfs = lfs;
  m.watched_n = found;
}
#endif

template <const std::string_view& watched>
[[gnu::always_inline]] inline void mark_lines(const char* p, std::size_t n, line_marks& m) {
#if defined(PEWROL_AVX2)
  if (host_has_avx2()) return avx2_mark_lines<watched>(p, n, m);
#endif
  vec16_mark_lines<watched>(p, n, m);
}

// trim_len() of a read's text, its common cases inline: most reads end in a
// character, or in one blank after it (the CR of a CR LF); the others go
// through trim_len() out of the line.
std::size_t trim_read_rest(const char* p, std::size_t n);
inline std::size_t trim_read(const char* p, std::size_t n) {
  if (n >= 2) {
    if (!isblk(p[n - 1])) return n;
    if (!isblk(p[n - 2])) return n - 1;
  }
  return trim_read_rest(p, n);
}

class line_reader {
public:
  static constexpr std::size_t read_max = 108;  // characters one read takes at most

  // Reads the directory file `name` from `in`; a read that fails is noted
  // on `notes` and ends the reading.
  line_reader(std::unique_ptr<input> in, const std::string& name, note_sink& notes);
  line_reader(const line_reader&) = delete;
  line_reader& operator=(const line_reader&) = delete;

  // Why scan() returned.
  enum class stop {
    taken,     // the page's take() asked for no more
    enough,    // the bytes at hand were used up and the page's wanted() said no more
    file_end,  // the end of the file (or a Ctrl-Z)
    failed,    // a read failed: result() says why
  };

  // One read as scan() hands it to the page.
  struct line {
    const char* text;      // bytes() + at
    std::size_t at;
    std::size_t len;       // the read's text is text[0, len): at most read_max bytes, before a LF or a NUL
    std::size_t trimmed;   // len without the trailing blanks, the first character kept (trim_len())
    bool watched;          // the watched text stands in text[0, trimmed)
    std::uint64_t number;  // the file's line it was read from, from 1
  };

  // Reads lines on, handing each to page.take(const line&), the text
  // `watched` looked out for in each (the page footer). `Page` also has:
  //   bool wanted(): asked when the bytes at hand are used up; false stops;
  //   std::size_t kept_from(std::size_t next): where the first line the page
  //     still holds begins in bytes(), `next` when it holds none;
  //   void moved(std::size_t by): the bytes from kept_from() on moved `by`
  //     towards the front of bytes(); told before the next take();
  // and may have:
  //   void expect(std::size_t n): the reads up to the next call hold at most
  //     n bytes of the file, their LFs counted.
  // Inlined where it is called, so that the page's state stays in registers
  // while the lines go by.
  template <const std::string_view& watched, class Page>
  [[gnu::always_inline]] inline stop scan(Page& page);

  // Bytes that may be read past the end of any line's text (they are no
  // part of it): a field of up to this many bytes is copied whole.
  static constexpr std::size_t padding = 32;

  const char* bytes() const { return buf.data(); }
  std::string_view text(std::size_t at, std::size_t len) const { return {buf.data() + at, len}; }
  // Where bytes()[at] stands in the file's text as read (after any decoding),
  // from 0: the place a line keeps however the bytes move.
  std::uint64_t place_of(std::size_t at) const { return gone + at; }
  bool at_end() const { return eof; }  // a read has reached the end of the file
  // Done, or what ended the reading: a read that failed, or what the reader
  // above found in the lines (stop_reading()).
  const outcome& result() const { return ended; }
  // Ends the reading for what the lines hold (it was noted): nothing more
  // is read, and result() says so.
  void stop_reading(const outcome& o) { ended = o; }

private:
  // One read; false at the end of the file. `keep` is where the first byte
  // still needed begins (moved to the front with what follows when the
  // bytes are moved, and counted in `moved_by`).
  bool read_line(std::size_t& off, std::size_t& len, bool& took_lf, std::size_t& keep);
  bool fill(std::size_t& keep);  // more of the file into buf; false at its end or on an error
  std::size_t find_special(std::size_t from) const;  // first NUL or Ctrl-Z in buf from there, or end

  std::unique_ptr<input> fp;  // the directory file
  std::string name;           // its name, for the note of a failed read
  note_sink& notes;
  outcome ended;  // a read failed, or stop_reading() was called: nothing more is read

  // The bytes read: from the first byte kept (or the next read) on, then what
  // is read ahead; the last `padding` bytes are never read into.
  std::vector<char> buf;
  std::size_t pos = 0;        // next byte to read
  std::size_t end = 0;        // end of the bytes read
  std::size_t special = 0;    // no NUL or Ctrl-Z from pos up to here; end when none was read
  bool filled = false;        // the last read filled all the room it was given
  bool eof = false;           // a read has reached the end of the file
  std::uint64_t line_no = 1;  // the file's line the next read begins in
  std::size_t moved_by = 0;   // how far the last read_line() moved the bytes kept
  std::uint64_t gone = 0;     // bytes of the text let go before buf's first
};

template <const std::string_view& watched, class Page>
line_reader::stop line_reader::scan(Page& page) {
  // The common case is done here, on local copies of the reader's state that
  // only read_line() changes: the bytes at hand hold no NUL or Ctrl-Z, so a
  // read is what comes before a LF. Up to 2048 of those bytes are marked in
  // one pass (their LFs, and where the watched text begins), and the reads
  // are then cut from the marks; a read is looked at for the watched text
  // only where it holds one of its places. The bytes after the last marked
  // that a pass reads: the rest of its last 64, and the watched text's after
  // them.
  constexpr std::size_t reach = 64 + watched.size() - 1;
  const char* data = buf.data();
  std::size_t at = pos;  // the next read
  std::size_t fast_end = eof ? 0 : std::min(end, special);
  std::uint64_t number = line_no;  // the file's line the next read begins in
  line_marks marks;
  stop why;
  for (;;) {
    // The reads of the bytes marked: each LF ends one, after as many reads
    // of 108 characters as come before it; and then reads of 108 while the
    // bytes marked hold them whole.
    if (at + reach < fast_end) {
      // The places here are counted from data, as `at` is.
      const std::size_t base = at, marked_end = at + std::min(marks_most, fast_end - reach - at);
      mark_lines<watched>(data + base, marked_end - base, marks);
      std::size_t next_watched = 0;  // the first of the watched text's places not yet in a read
      std::size_t watched_at = marks.watched_n ? base + marks.watched[0] : marked_end;
      // One read of `len` characters from `at`, ended by a LF or not;
      // false when the page takes no more.
      auto read = [&](std::size_t len, bool lf) PEWROL_INLINE_LAMBDA {
        line l;
        l.at = at;
        l.len = len;
        l.text = data + at;
        l.trimmed = trim_read(l.text, len);
        l.watched = false;
        if (watched_at < at + len) [[unlikely]] {
          // It stands in the read's text when it begins there whole.
          l.watched = std::string_view(l.text, l.trimmed).find(watched) != std::string_view::npos;
          while (next_watched < marks.watched_n && base + marks.watched[next_watched] < at + len) ++next_watched;
          watched_at = next_watched < marks.watched_n ? base + marks.watched[next_watched] : marked_end;
        }
        l.number = number;
        number += lf;
        at += len + lf;
        return page.take(l);
      };
      if constexpr (requires { page.expect(std::size_t{}); }) page.expect(marked_end - base);
      // The LFs end with a mark past any read's reach, which the test of a
      // long read meets: the loop needs no test of its own.
      static_assert(std::numeric_limits<std::uint16_t>::max() - marks_most >= read_max);
      marks.lf[marks.lfs] = std::numeric_limits<std::uint16_t>::max();
      bool taken = false;
      for (const std::uint16_t *lf = marks.lf.data(), *lf_end = lf + marks.lfs;; ++lf) {
        std::size_t len = base + *lf - at;
        if (len >= read_max) [[unlikely]] {
          if (lf == lf_end) break;
          for (; len >= read_max; len -= read_max)
            if (!read(read_max, false)) break;
          if (len >= read_max) {
            taken = true;
            break;
          }
        }
        if (!read(len, true)) {
          taken = true;
          break;
        }
      }
      while (!taken && marked_end - at >= read_max) taken = !read(read_max, false);
      if (taken) {
        why = stop::taken;
        break;
      }
      if (at > base) continue;
    }
    // Lines are read on through the bytes at hand; the page is asked
    // whether it wants more when they are used up, so that what it holds
    // stays within a buffer's worth of lines past what it asked for.
    if (!page.wanted()) {
      why = stop::enough;
      break;
    }
    line l;
    bool took_lf;
    pos = at;
    std::size_t keep = page.kept_from(at);
    const bool got = read_line(l.at, l.len, took_lf, keep);
    if (moved_by) {
      page.moved(moved_by);
      moved_by = 0;
    }
    if (!ended.ok()) return stop::failed;
    data = buf.data();  // the buffer may have moved or grown
    at = pos;
    fast_end = eof ? 0 : std::min(end, special);
    if (!got) {
      why = stop::file_end;
      break;
    }
    l.text = data + l.at;
    l.trimmed = trim_read(l.text, l.len);
    l.watched = std::string_view(l.text, l.trimmed).find(watched) != std::string_view::npos;
    l.number = number;
    number += took_lf;
    if constexpr (requires { page.expect(std::size_t{}); }) page.expect(read_max + 1);
    if (!page.take(l)) {
      why = stop::taken;
      break;
    }
  }
  pos = at;
  line_no = number;
  return why;
}

}  // namespace pewrol
