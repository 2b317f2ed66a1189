// export/ - the households written in the formats other programs read: spreadsheets, contacts, data.
//
// text.h - what the export formats share: writing a household's text into
// room, text in UTF-8 from a household's character set, numbers, and the
// rows of a card's text.
//
// A household is written with the functions of put::, each of which asks the
// room (platform/room.h) for what it writes and then writes it: a store a
// character and a few fixed-size moves a field. The text then goes to the
// output string in one piece. Most text is plain (nothing to escape, nothing
// to map to UTF-8): a field is tested sixteen bytes at a time (bytes16.h) and
// then copied whole.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "household/address.h"
#include "household/bytes16.h"
#include "household/codepage.h"
#include "export/format.h"
#include "household/household.h"

namespace pewrol {

// One flag per byte value.
using byte_set = std::array<bool, 256>;

// The bytes of `bytes`.
constexpr byte_set bytes_of(std::string_view bytes) {
  byte_set s{};
  for (const char c : bytes) s[static_cast<unsigned char>(c)] = true;
  return s;
}

// The bytes a format copies as they are: ASCII but the control characters
// (unless `controls`) and the bytes of `except`.
constexpr byte_set plain_ascii(std::string_view except, bool controls) {
  byte_set p{};
  for (std::size_t b = 0; b < 0x80; ++b) p[b] = controls || (b >= 0x20 && b != 0x7F);
  for (const char c : except) p[static_cast<unsigned char>(c)] = false;
  return p;
}

// A format's marks (marks.h) flag each byte it cannot copy as it is with the
// top bit, word::flag, and may mark a byte it only takes note of (a comma,
// which puts a CSV cell in quotes) with the bit below it, word::note; no
// other bits. What put::marks_in_room gives is the marks of all the bytes
// ORed together into a word: tested with word::tops and word::notes.
namespace word {
inline constexpr unsigned char flag = 0x80, note = 0x40;
inline constexpr std::uint64_t ones = 0x0101010101010101, tops = ones * flag, notes = ones * note;
}  // namespace word

// Text to write, and whether field::room bytes may be read from its first (it
// begins a field of the household record, or a copy as wide): its words are
// then tested whole whatever its length. `plain` when it is known already to
// need nothing done, and `noted` when it is known, too, to hold a byte its
// format takes note of (a comma, which puts a CSV cell in quotes). Small, so
// that it is passed in registers.
struct piece {
  const char* data;
  std::uint32_t size;
  bool in_room = false;
  bool plain = false;
  bool noted = false;
  piece(std::string_view s) : data(s.data()), size(static_cast<std::uint32_t>(s.size())) {}
  piece(const char* s) : piece(std::string_view(s)) {}
  piece(const field& f) : data(f.data()), size(static_cast<std::uint32_t>(f.size())), in_room(true) {}
  piece(std::string_view s, bool room, bool known_plain = false) : piece(s) {
    in_room = room;
    plain = known_plain;
  }
  std::string_view text() const { return {data, size}; }
};
static_assert(sizeof(piece) <= 16);

// Writing into a text_buffer: each function takes the room and where to
// write, asks the room for what it writes, and returns where its text ends,
// so that the place stays in a register (a store through a char* in memory
// could be taken to change the pointer itself).
namespace put {
// A string literal, in moves of a size known when compiling.
template <std::size_t N>
char* text(text_buffer& b, char* q, const char (&s)[N]) {
  q = b.fit(q, N - 1);
  std::memcpy(q, s, N - 1);
  return q + N - 1;
}
inline char* text(text_buffer& b, char* q, std::string_view s) {
  q = b.fit(q, s.size());
  if (!s.empty()) std::memcpy(q, s.data(), s.size());
  return q + s.size();
}
inline char* byte(text_buffer& b, char* q, char c) {
  q = b.fit(q, 1);
  *q = c;
  return q + 1;
}
inline char* number(text_buffer& b, char* q, std::uint64_t n) {
  constexpr std::size_t most = 20;  // the digits of the largest 64-bit number
  q = b.fit(q, most);
  return std::to_chars(q, q + most, n).ptr;
}

// The marks a format's Marks (marks.h) give the bytes of a piece. Each has a
// fast form, sixteen bytes at a time, and a plain twin beside it, a byte at a
// time, which defines it; the one without a prefix is whichever the host
// does best. Only two things of a result count, the same in both: whether
// word::tops, and word::notes, find a bit set.

// True when a byte of the n >= 8 at p is flagged: of the vectors from p on,
// and of the last sixteen bytes (or the first and last eight).
template <class Marks>
bool fast_any_flagged(const char* p, std::size_t n, Marks flagged) {
  if (n < 16) return (bytes16::any(flagged.vector(bytes16::load_ends(p, n))) & word::tops) != 0;
  bytes16::vec any{};
  for (std::size_t k = 0; k + 16 <= n; k += 16) any |= flagged.vector(bytes16::load(p + k));
  return (bytes16::any(any | flagged.vector(bytes16::load(p + n - 16))) & word::tops) != 0;
}
template <class Marks>
bool plain_any_flagged(const char* p, std::size_t n, Marks flagged) {
  for (std::size_t i = 0; i < n; ++i)
    if (flagged.byte(static_cast<unsigned char>(p[i])) & word::flag) return true;
  return false;
}
template <class Marks>
bool any_flagged(const char* p, std::size_t n, Marks flagged) {
  return bytes16::native_vectors ? fast_any_flagged(p, n, flagged) : plain_any_flagged(p, n, flagged);
}

// The marks of the n bytes at p (0 < n <= field::room), from whose first
// field::room bytes may be read; the bytes after the n are not looked at.
// Most pieces are one vector.
template <class Marks>
[[gnu::always_inline]] inline std::uint64_t fast_marks_in_room(const char* p, std::size_t n, Marks flagged) {
  static_assert(field::room == 32);
  bytes16::vec marks = flagged.vector(bytes16::load(p)) & bytes16::first(n < 16 ? n : 16);
  if (n > 16) marks |= flagged.vector(bytes16::load(p + 16)) & bytes16::first(n - 16);
  return bytes16::any(marks);
}
template <class Marks>
std::uint64_t plain_marks_in_room(const char* p, std::size_t n, Marks flagged) {
  unsigned char marks = 0;
  for (std::size_t i = 0; i < n; ++i) marks |= flagged.byte(static_cast<unsigned char>(p[i]));
  return marks * word::ones;
}
template <class Marks>
[[gnu::always_inline]] inline std::uint64_t marks_in_room(const char* p, std::size_t n, Marks flagged) {
  if constexpr (bytes16::native_vectors)
    return fast_marks_in_room(p, n, flagged);
  else
    return plain_marks_in_room(p, n, flagged);
}
// True when no byte of the n is flagged.
template <class Marks>
[[gnu::always_inline]] inline bool unmarked_in_room(const char* p, std::size_t n, Marks flagged) {
  return (marks_in_room(p, n, flagged) & word::tops) == 0;
}
// Copies the n bytes at p: up to 32 in two moves of a fixed size that may overlap.
inline char* copy(text_buffer& b, char* q, const char* p, std::size_t n) {
  q = b.fit(q, n);
  if (n > 32)
    std::memcpy(q, p, n);
  else
    copy_short(q, p, n);
  return q + n;
}

// Writes p as it is when it is known to be plain, or flagged() marks none of
// its bytes (as the vector tests do), and returns its end; otherwise, and for
// text of fewer than eight bytes that is neither in room nor known, writes
// nothing and returns null. Inlined where it is called: called for every
// piece, it is most of the work.
template <class Marks>
[[gnu::always_inline]] inline char* if_plain(text_buffer& b, char* q, piece p, Marks flagged) {
  const std::size_t n = p.size;
  if (n == 0) return q;
  if (p.in_room) {
    if (!p.plain && !unmarked_in_room(p.data, n, flagged)) return nullptr;
    q = b.fit(q, field::room);
    std::memcpy(q, p.data, field::room);
    return q + n;
  }
  if (!p.plain && (n < 8 || any_flagged(p.data, n, flagged))) return nullptr;
  return copy(b, q, p.data, n);
}

// Writes each byte of s: plain bytes as they are, every other byte through
// special(b, q, byte), which writes at q as put:: does and returns the end.
// Kept out of the callers, so that their fast path stays small.
template <class Special>
[[gnu::noinline]] char* bytes(text_buffer& b, char* q, std::string_view s, const byte_set& plain, Special special) {
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (plain[u])
      q = byte(b, q, c);
    else
      q = special(b, q, u);
  }
  return q;
}
}  // namespace put

// The pieces of a household's address for one format: each address line is
// tested once, though most are written twice or more (as printed, and as the
// street, the phone, the city's parts).
class address_pieces {
public:
  // Tests each line of f with the format's flagged() (see put::if_plain).
  template <class Marks>
  void check(const household& f, const address& a, Marks flagged) {
    fam = &f;
    addr = &a;
    found.resize(f.address_count());
    for (std::size_t i = 0; i < found.size(); ++i) {
      const field& line = f.address(i);
      const std::uint64_t marks = line.size() ? put::marks_in_room(line.data(), line.size(), flagged) : 0;
      found[i] =
          static_cast<unsigned char>((marks & word::tops ? 0 : plain_bit) | (marks & word::notes ? noted_bit : 0));
    }
  }
  // Line i as printed.
  piece printed(std::size_t i) const { return known({fam->address(i), true}, i); }
  // Line i as the parts are written, without its leading blanks.
  piece text(std::size_t i) const {
    const std::string_view s = address::text(*fam, i);
    return known({s, s.data() == fam->address(i).data()}, i);
  }
  // The phone and the e-mail; empty when there is none.
  piece phone() const { return addr->phone == address::none ? piece("") : text(addr->phone); }
  piece email() const { return addr->email == address::none ? piece("") : text(addr->email); }
  // The parts of the city line, in the address's own copy of it, which has
  // room after each; empty when there is none.
  piece city() const { return part(addr->city); }
  piece region() const { return part(addr->region); }
  piece postal_code() const { return part(addr->postal_code); }

private:
  enum : unsigned char { plain_bit = 1, noted_bit = 2 };
  piece known(piece p, std::size_t i) const {
    p.plain = found[i] & plain_bit;
    p.noted = found[i] & noted_bit;
    return p;
  }
  // A part holds none of the bytes a format notes: only letters, digits,
  // blanks and . ' - (see read_address).
  piece part(std::string_view s) const {
    return {s, true, addr->city_line != address::none && (found[addr->city_line] & plain_bit)};
  }

  const household* fam = nullptr;
  const address* addr = nullptr;
  std::vector<unsigned char> found;  // per line: plain_bit, noted_bit; kept with its storage
};

// The character set of a card file's text.
inline const character_set& card_text() { return character_set::of(charset::windows1252); }

}  // namespace pewrol
