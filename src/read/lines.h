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
// Most lines are read without a byte looked at twice: where the bytes at hand
// hold no NUL and no Ctrl-Z (found with the C library's own scans), a line is
// what comes before the next LF. The reader also looks out for one text (the
// page footer) through all it has read, in one search for many lines.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "household/notes.h"
#include "platform/outcome.h"
#include "platform/platform.h"

namespace pewrol {

// The index of the first byte of p[i, n) below 27 (LF, CR, NUL, Ctrl-Z, tab
// and the other control characters up to Ctrl-Z), or n: eight bytes at a
// time, and plain_first_control() a byte at a time, which defines it.
std::size_t first_control(const char* p, std::size_t i, std::size_t n);
std::size_t plain_first_control(const char* p, std::size_t i, std::size_t n);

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

  // Reads lines on, handing each to page.take(text, at, len, number): its
  // bytes are text[0, len), which is bytes() + at, len at most read_max, and
  // `number` is the file's line it was read from (from 1). `Page` also has:
  //   bool wanted(): asked when the bytes at hand are used up; false stops;
  //   std::size_t kept_from(std::size_t next): where the first line the page
  //     still holds begins in bytes(), `next` when it holds none;
  //   void moved(std::size_t by): the bytes from kept_from() on moved `by`
  //     towards the front of bytes(); told before the next take().
  // Inlined where it is called, so that the page's state stays in registers
  // while the lines go by.
  template <class Page>
  [[gnu::always_inline]] inline stop scan(Page& page);

  // True when `text` begins at a byte from `at` to `last` of bytes(), these
  // being within the line just handed out. One text is looked out for, the
  // same at every call (the page footer): one search goes on through all the
  // bytes at hand for many lines.
  template <const std::string_view& text>
  bool watched_in(std::size_t at, std::size_t last) {
    if (!(watch_match && watch_hi >= at && at >= watch_lo)) find_watched<text>(at, last);
    return watch_match && watch_hi <= last;
  }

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
  // Looks for `text` from buf[t] on, far enough to tell whether it starts at
  // most at `last`: see watch_lo.
  template <const std::string_view& text>
  [[gnu::noinline]] void find_watched(std::size_t t, std::size_t last);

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
  // What the search for the watched text found: it starts nowhere in
  // buf[watch_lo, watch_hi), and at watch_hi when watch_match.
  std::size_t watch_lo = 0, watch_hi = 0;
  bool watch_match = false;
};

template <const std::string_view& text>
void line_reader::find_watched(std::size_t t, std::size_t last) {
  // What is known covers [watch_lo, watch_hi): the text is not there, and
  // starts at watch_hi when watch_match. A line past it starts a search of
  // its own, so that words before the line (after a NUL, or the part of a
  // long line the read before took) are never taken for its text.
  if (t < watch_lo || watch_hi < t) {  // nothing known from t on
    watch_lo = watch_hi = t;
    watch_match = false;
  }
  if (!watch_match && watch_hi <= last) {
    // One search runs on through everything read so far: one for many lines.
    const std::size_t k = std::string_view(buf.data() + watch_hi, end - watch_hi).find(text);
    if (k != std::string_view::npos) {
      watch_hi += k;
      watch_match = true;
    } else {
      watch_hi = end - text.size() + 1;  // the line lies in what was read, so end - watch_hi >= text.size()
    }
  }
}

template <class Page>
line_reader::stop line_reader::scan(Page& page) {
  // The common case is done here, on local copies of the reader's state that
  // only read_line() changes: a whole read's bytes are at hand and hold no
  // NUL or Ctrl-Z, so the line is what comes before a LF.
  const char* data = buf.data();
  std::size_t at = pos;  // the next read
  std::size_t fast_end = eof ? 0 : std::min(end, special);
  std::uint64_t number = line_no;  // the file's line the next read begins in
  stop why;
  for (;;) {
    std::size_t off = at, len = 0;
    bool took_lf;
    if (at + read_max <= fast_end) {
      const void* lf = std::memchr(data + at, '\n', read_max);
      len = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - (data + at)) : read_max;
      took_lf = lf != nullptr;
      at += lf ? len + 1 : read_max;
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
      const bool got = read_line(off, len, took_lf, keep);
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
    const std::uint64_t this_line = number;
    number += took_lf;
    if (!page.take(data + off, off, len, this_line)) {
      why = stop::taken;
      break;
    }
  }
  pos = at;
  line_no = number;
  return why;
}

}  // namespace pewrol
