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
// read is what comes before the next LF, found sixteen bytes at a time in
// one pass that also looks out for one text (the page footer).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "household/blank.h"
#include "household/bytes16.h"
#include "household/notes.h"
#include "platform/outcome.h"
#include "platform/platform.h"

namespace pewrol {

// The index of the first byte of p[i, n) below 27 (LF, CR, NUL, Ctrl-Z, tab
// and the other control characters up to Ctrl-Z), or n: eight bytes at a
// time, and plain_first_control() a byte at a time, which defines it.
std::size_t first_control(const char* p, std::size_t i, std::size_t n);
std::size_t plain_first_control(const char* p, std::size_t i, std::size_t n);

// What one pass over the bytes p[0, n) of a read finds: where its first LF
// is (n for none), and whether `watched` stands whole before it.
// scan_read() looks at sixteen bytes at a time and reads on to a multiple of
// sixteen past p, which makes no difference; plain_scan_read() looks at a
// byte at a time, and defines it.
struct read_facts {
  std::size_t end;
  bool watched;
  bool operator==(const read_facts&) const = default;
};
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

template <const std::string_view& watched>
read_facts plain_scan_read(const char* p, std::size_t n) {
  static_assert(can_watch<watched>());
  std::size_t end = 0;
  while (end < n && p[end] != '\n') ++end;
  return {end, std::string_view(p, end).find(watched) != std::string_view::npos};
}

template <const std::string_view& watched>
[[gnu::always_inline]] inline read_facts scan_read(const char* p, std::size_t n) {
  static_assert(can_watch<watched>());
  using namespace bytes16;
  if constexpr (!native_vectors) {
    return plain_scan_read<watched>(p, n);
  } else {
    constexpr auto first = static_cast<unsigned char>(watched.front());
    bool seen = false;
    for (std::size_t k = 0; k < n; k += 16) {
      // The LFs, and the places the watched text may begin: each is looked at
      // whole.
      const vec v = load(p + k);
      for (unsigned at = bits(is(v, '\n') | is(v, first)); at; at &= at - 1) {
        const std::size_t i = k + static_cast<std::size_t>(std::countr_zero(at));
        if (i >= n) return {n, seen};
        if (p[i] == '\n') return {i, seen};
        // Whole before n is whole before the LF: it holds none.
        if (i + watched.size() <= n && std::memcmp(p + i, watched.data(), watched.size()) == 0) seen = true;
      }
    }
    return {n, seen};
  }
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
  //     towards the front of bytes(); told before the next take().
  // Inlined where it is called, so that the page's state stays in registers
  // while the lines go by.
  template <const std::string_view& watched, class Page>
  [[gnu::always_inline]] inline stop scan(Page& page);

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
  // is read ahead.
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
  // only read_line() changes: a whole read's bytes are at hand (and the few
  // after them that the one pass reads too) and hold no NUL or Ctrl-Z, so
  // the read is what comes before a LF.
  constexpr std::size_t read_whole = (read_max + 15) / 16 * 16;  // what scan_read() reads of read_max
  const char* data = buf.data();
  std::size_t at = pos;  // the next read
  std::size_t fast_end = eof ? 0 : std::min(end, special);
  std::uint64_t number = line_no;  // the file's line the next read begins in
  stop why;
  for (;;) {
    line l;
    bool took_lf;
    bool seen = false;
    const bool fast = at + read_whole <= fast_end;
    if (fast) {
      const read_facts f = scan_read<watched>(data + at, read_max);
      l.at = at;
      l.len = f.end;
      seen = f.watched;
      took_lf = f.end < read_max;
      at += took_lf ? f.end + 1 : read_max;
    } else {
      // Lines are read on through the bytes at hand; the page is asked
      // whether it wants more when they are used up, so that what it holds
      // stays within a buffer's worth of lines past what it asked for.
      if (!page.wanted()) {
        why = stop::enough;
        break;
      }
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
    }
    l.text = data + l.at;
    l.trimmed = trim_len(l.text, l.len);
    l.watched = fast ? seen : std::string_view(l.text, l.trimmed).find(watched) != std::string_view::npos;
    l.number = number;
    number += took_lf;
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
