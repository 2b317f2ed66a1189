// platform/ - the seam to the operating system, and the values every folder above it shares.
//
// room.h - text written through a pointer into room held for it, bounded in
// every build: a writer asks fit() for room before each write, and writes no
// further than it asked for. The writers that copy fields in moves of a fixed
// size (which may store past a field's end, to be written over by what
// follows) write this way, where appending to a string would check and copy
// byte by byte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace pewrol {

class text_room {
public:
  // Where the text ends: the place to write on from, with room for n bytes
  // after it.
  char* end(std::size_t n = 0) { return fit(buf.get() + used, n); }
  // `at` (a place in the room, at most its end), with room for n bytes after
  // it: `at` itself, or where the text up to it moved when the room grew.
  char* fit(char* at, std::size_t n) {
    if (static_cast<std::size_t>(buf.get() + cap - at) < n) at = grow(at, n);
    return at;
  }
  // The text is everything up to `at`, which must lie in the room: a place
  // outside it stops the program before anything uses the text.
  void take(const char* at) {
    if (at < buf.get() || at > buf.get() + cap) std::abort();
    used = static_cast<std::size_t>(at - buf.get());
  }

  // Where the room ends: a writer that keeps it in a local may test its own
  // place against it, and ask fit() when that finds too little.
  const char* room_end() const { return buf.get() + cap; }

  std::size_t size() const { return used; }
  char* data() { return buf.get(); }
  std::string_view text() const { return {buf.get(), used}; }
  // Appends s.
  void append(std::string_view s) {
    char* q = end(s.size());
    if (!s.empty()) std::memcpy(q, s.data(), s.size());
    take(q + s.size());
  }
  // Hands the text to `out` and empties the room.
  void move_to(std::string& out) {
    out.append(buf.get(), used);
    used = 0;
  }
  void clear() { used = 0; }  // the room stays, for the next text

private:
  [[gnu::noinline]] char* grow(char* at, std::size_t n) {
    const std::size_t keep = at ? static_cast<std::size_t>(at - buf.get()) : 0;  // at lies in the room
    const std::size_t want = std::max(2 * cap, keep + n + 4096);
    std::unique_ptr<char[]> b(new char[want]);
    if (keep) std::memcpy(b.get(), buf.get(), keep);
    buf = std::move(b);
    cap = want;
    return buf.get() + keep;
  }

  std::unique_ptr<char[]> buf;
  std::size_t cap = 0, used = 0;
};

}  // namespace pewrol
