// platform/ - the seam to the operating system, and the values every folder above it shares.
//
// win32_console.cpp - standard output and error on Windows.
//
// A console shows the bytes a program writes to it in its code page (437 or
// 850 in most Western offices), and the program's text is UTF-8: "Tomças"
// would show as "TomÃ§as". A console is therefore given UTF-16 with
// WriteConsoleW, which shows every letter in any code page. A file or a pipe
// gets the bytes through std::cout and std::cerr, as it always has.
#include "platform/windows.h"

#include <cstring>
#include <iostream>
#include <optional>
#include <streambuf>

#include "platform/utf8.h"
#include "platform/platform.h"

namespace pewrol {

namespace {
constexpr std::size_t console_chunk = 4096;  // bytes held before they are written

// UTF-8 to a console as UTF-16. What is put is held and written at the end of
// a line, when the room is full and at a flush: one WriteConsoleW a line. A
// character whose bytes are split between two writes is held until it is
// whole; bytes that are no UTF-8 show as U+FFFD. A failed WriteConsoleW fails
// the stream (badbit), as a failed write to a file does.
class console_buf : public std::streambuf {
public:
  explicit console_buf(HANDLE h) : con(h) { setp(bytes, bytes + console_chunk); }
  ~console_buf() override { drain(true); }  // a character still cut off shows as U+FFFD
  console_buf(const console_buf&) = delete;
  console_buf& operator=(const console_buf&) = delete;

protected:
  int_type overflow(int_type c) override {
    if (!drain(false)) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);  // drain() leaves room: at most a character's start is held
    pbump(1);
    return c;
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::streamsize put = std::streambuf::xsputn(s, n);  // overflow() writes as the room fills
    if (put == n && n > 0 && std::memchr(s, '\n', static_cast<std::size_t>(n)) && !drain(false)) return 0;
    return put;
  }

  int sync() override { return drain(false) ? 0 : -1; }

private:
  // Writes what is held, but for the start of a character the next bytes may
  // complete (all of it `at_end`). False when the console took it not.
  bool drain(bool at_end) {
    const auto* b = reinterpret_cast<const unsigned char*>(pbase());
    const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
    std::size_t at = 0, units = 0;
    while (at < n) {
      char32_t c = b[at];
      const std::size_t used = c < 0x80 ? 1 : decode_utf8(b + at, n - at, at_end, c);
      if (used == 0) break;
      at += used;
      if (c < 0x10000) {
        wide[units++] = static_cast<wchar_t>(c);
      } else {  // a surrogate pair
        wide[units++] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        wide[units++] = static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
      }
    }
    const bool ok = put(units);
    // The start of a character to the front; after a failure nothing is kept.
    const std::size_t kept = ok ? n - at : 0;
    std::memmove(bytes, bytes + at, kept);
    setp(bytes, bytes + console_chunk);
    pbump(static_cast<int>(kept));
    return ok;
  }

  bool put(std::size_t units) {
    const wchar_t* w = wide;
    while (units > 0) {
      DWORD done = 0;
      if (!WriteConsoleW(con, w, static_cast<DWORD>(units), &done, nullptr) || done == 0) return false;
      w += done;
      units -= done;
    }
    return true;
  }

  HANDLE con;
  char bytes[console_chunk];
  wchar_t wide[console_chunk];  // a byte gives one unit at most, a 4-byte character two
};

// The console's stream, for as long as the process runs: what is left in it
// is written when the process ends.
struct console_out {
  explicit console_out(HANDLE h) : buf(h), out(&buf) {}
  console_buf buf;
  std::ostream out;
};
}  // namespace

// A console Windows made for this process alone lists no other process: a
// command prompt, or the program that started this one in its console, is
// listed beside it.
bool console_of_its_own() {
  DWORD ids[2];
  if (GetConsoleProcessList(ids, 2) != 1) return false;
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) && GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}

void forget_keys() { FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE)); }

void wait_for_key() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  for (;;) {
    INPUT_RECORD r;
    DWORD got = 0;
    if (!ReadConsoleInputW(in, &r, 1, &got) || got == 0) return;
    if (r.EventType != KEY_EVENT || !r.Event.KeyEvent.bKeyDown) continue;  // the mouse, a resize, a key let go
    switch (r.Event.KeyEvent.wVirtualKeyCode) {
      case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_LWIN: case VK_RWIN:
      case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
        continue;
      default:
        return;
    }
  }
}

console_stream standard_stream(int fd) {
  const bool err = fd == 2;
  std::ostream& plain = err ? std::cerr : std::cout;
  const HANDLE h = GetStdHandle(err ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (h == INVALID_HANDLE_VALUE || h == nullptr || !GetConsoleMode(h, &mode))
    return {plain, false, false};  // a file or a pipe: the bytes as they are
  static std::optional<console_out> streams[2];
  std::optional<console_out>& s = streams[err ? 1 : 0];
  if (!s) {
    s.emplace(h);
    if (err) s->out.setf(std::ios_base::unitbuf);  // as std::cerr: each message out at once
  }
  return {s->out, true, true};
}

}  // namespace pewrol
