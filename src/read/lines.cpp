// read/ - the reader: the directory file's bytes to lines, lines to pages, and a page's columns to households.
//
// lines.cpp - the directory file's bytes read as lines.
#include "read/lines.h"

#include <bit>

namespace pewrol {

namespace {
constexpr std::size_t first_bufsize = 1 << 12;  // the read buffer's first size: a small file takes little
constexpr std::size_t bufsize = 1 << 17;        // the size it grows to while reads fill it; past it, for a longer page
constexpr int ctrl_z = 26;                      // ends the file, as in a DOS text file
constexpr unsigned ctrl_z_plus_1 = ctrl_z + 1;
}  // namespace

std::size_t plain_first_control(const char* p, std::size_t i, std::size_t n) {
  for (; i < n; ++i)
    if (static_cast<unsigned char>(p[i]) < ctrl_z_plus_1) return i;
  return n;
}

std::size_t first_control(const char* p, std::size_t i, std::size_t n) {
  // On a little-endian host, eight bytes at a time: a byte b < 27 is the only
  // kind for which (b - 27) borrows and leaves the top bit set with b's own
  // top bit clear, and no borrow reaches the bytes below the first such byte,
  // so the lowest flag found is exact. The rest a byte at a time.
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t ones = 0x0101010101010101, tops = 0x8080808080808080;
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (const uint64_t hit = (w - ones * ctrl_z_plus_1) & ~w & tops)
        return i + static_cast<std::size_t>(std::countr_zero(hit)) / 8;
    }
  }
  return plain_first_control(p, i, n);
}

std::size_t trim_read_rest(const char* p, std::size_t n) { return trim_len(p, n); }


line_reader::line_reader(std::unique_ptr<input> in, const std::string& fn, note_sink& n)
    : fp(std::move(in)), name(fn), notes(n) {}

bool line_reader::fill(std::size_t& keep) {
  if (!ended.ok()) return false;  // noted once; nothing more is read
  // The reads fill the buffer but for its last padding bytes.
  if (buf.empty()) buf.resize(first_bufsize + padding);
  std::size_t size = buf.size() - padding;
  if (size - end < std::min(size, bufsize) / 2) {
    // Make room: what is still needed (from the first byte kept on) goes to
    // the front when it fills at most half the buffer; else the buffer
    // grows. It grows as well while it is small and the reads fill it: the
    // file is long, and takes longer reads.
    const std::size_t base = keep;
    const std::size_t live = end - base;
    if (live <= size / 2 && !(filled && size < bufsize)) {
      std::memmove(buf.data(), buf.data() + base, live);
      keep -= base;
      moved_by += base;
      gone += base;
      pos -= base;
      special -= base;
      end = live;
    } else {
      size *= 2;
      buf.resize(size + padding);
    }
  }
  std::size_t got = 0;
  if (const status s = fp->read(buf.data() + end, size - end, got); !s.ok()) {  // not the end of the file
    notes.add({note::read_failed, {name}, s});
    ended = outcome::system(s);
    return false;
  }
  filled = got == size - end;
  const bool none = special == end;  // no NUL or Ctrl-Z up to here: look in the new bytes
  end += got;
  if (none) special = find_special(end - got);
  return got > 0;
}

// Reads up to read_max characters, stopping after a line feed. CR LF reads as
// one LF; a CR followed by anything else stays a character; Ctrl-Z ends the
// file. The file is read further only when the line needs its next byte. On
// true, the line's bytes are at buf[off]: len of them before the line end, or
// before a NUL, which ends the line's text, and took_lf says whether the read
// ended the file's line. False when the read found the end of the file before
// any character.
bool line_reader::read_line(std::size_t& off, std::size_t& len, bool& took_lf, std::size_t& keep) {
  took_lf = false;
  if (eof) return false;
  std::size_t from = pos;       // where the line starts, from the front of buf (which fill() may move)
  std::size_t j = 0;            // bytes of the line looked at
  std::size_t used = 0;         // characters the read takes (a CR LF is one)
  std::size_t taken = 0;        // bytes it takes from the file
  std::size_t text = read_max;  // where a NUL ended the text
  for (;;) {
    if (from + j == end) {
      const bool more_read = fill(keep);
      from = pos;  // where fill() moved the line to
      if (!more_read) {  // the file ends inside the line
        eof = true;
        used = taken = len = j;
        break;
      }
    }
    const char* p = buf.data() + from;
    const std::size_t lim = std::min(end - from, read_max);
    if (from + lim <= special) {  // no NUL or Ctrl-Z ahead: only a LF ends the line
      const void* lf = std::memchr(p + j, '\n', lim - j);
      j = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : lim;
    } else {
      j = first_control(p, j, lim);
    }
    if (j == lim) {
      if (lim < read_max) continue;  // the buffer ended first: read on
      // A full read. When its last character is the CR of a CR LF, the LF is
      // left to the next read, which it ends alone: that line has no text and
      // is dropped, as the CR LF read whole would leave nothing behind.
      used = taken = len = read_max;
      break;
    }
    const char c = p[j];
    if (c == '\n') {
      len = j;
      used = taken = j + 1;
      took_lf = true;
      break;
    }
    if (c == ctrl_z) {  // no character of the line
      eof = true;
      used = len = j;
      taken = j + 1;
      break;
    }
    if (c == '\0') text = std::min(text, j);
    ++j;  // a CR, a tab or another control character: part of the line
  }
  off = from;
  pos = from + taken;
  if (pos > special) special = find_special(pos);
  len = std::min(len, text);
  return used > 0;
}

std::size_t line_reader::find_special(std::size_t from) const {
  const char* p = buf.data();
  const void* z = std::memchr(p + from, '\0', end - from);
  const std::size_t to = z ? static_cast<std::size_t>(static_cast<const char*>(z) - p) : end;
  const void* e = std::memchr(p + from, ctrl_z, to - from);
  return e ? static_cast<std::size_t>(static_cast<const char*>(e) - p) : to;
}

}  // namespace pewrol
