// export/ - the households written in the formats other programs read: spreadsheets, contacts, data.
//
// text.h - what the export formats share: writing UTF-8 text into room,
// numbers, and the parts of a household every format writes (its UID, its
// phones' kinds).
//
// A household is written with the functions of put::, each of which asks the
// room (platform/room.h) for what it writes and then writes it. A format
// escapes what its syntax asks for; most text needs nothing, and is found so
// in one look at its bytes and then copied whole.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "export/format.h"
#include "export/marks.h"
#include "household/codepage.h"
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
// s at q, in room already asked for.
inline char* copy(char* q, std::string_view s) {
  const std::size_t n = s.size();
  // Most pieces are short: moves of a fixed size, where memcpy would be a call.
  if (n <= 32)
    copy_short(q, s.data(), n);
  else
    std::memcpy(q, s.data(), n);
  return q + n;
}
inline char* text(text_buffer& b, char* q, std::string_view s) { return copy(b.fit(q, s.size()), s); }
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

// Writes s: its runs of bytes that Marks (marks.h) does not mark as they are,
// and each marked byte through escape(b, q, byte), which writes at q as put::
// does and returns the end.
template <class Marks, class Escape>
char* escaped(text_buffer& b, char* q, std::string_view s, Escape escape) {
  for (;;) {
    const std::size_t k = marks::first<Marks>(s);
    q = text(b, q, s.substr(0, k));
    if (k == s.size()) return q;
    q = escape(b, q, static_cast<unsigned char>(s[k]));
    s.remove_prefix(k + 1);
  }
}
}  // namespace put

// The numbers of rows written one after another (1, 2, 3, ...), as decimal
// text: the last one's digits counted on by one in place, where writing each
// number anew would divide it by ten for every digit. Any other number is
// written anew.
class counted_numbers {
public:
  std::string_view text(std::uint64_t n) {
    if (n == last + 1 && n != 0) {
      std::size_t i = most;
      while (i > from && digits[i - 1] == '9') digits[--i] = '0';
      if (i == from)
        digits[--from] = '1';  // 9...9 and one: a digit more
      else
        ++digits[i - 1];
    } else {
      char own[most];
      const std::size_t size = static_cast<std::size_t>(std::to_chars(own, own + most, n).ptr - own);
      from = most - size;
      std::memcpy(digits + from, own, size);
    }
    last = n;
    return {digits + from, most - from};
  }

private:
  static constexpr std::size_t most = 20;  // the digits of the largest 64-bit number
  char digits[most] = {};
  std::size_t from = most;  // the number's digits are digits[from, most)
  std::uint64_t last = 0;
};

// What a phone's label says it is, as the contact formats name the kinds of
// telephone: "home", "cell", "work", "fax", "pager"; "home" for a phone
// without a label or with one of no kind (Phone, Tel, Main).
std::string_view phone_type(std::string_view kind);

// A UID: "urn:uuid:" and a UUID (uid.h).
struct uid_text {
  char text[9 + 36];
  std::string_view view() const { return {text, sizeof text}; }
};
namespace put {
// Writes the household's UID, from its surname, head and first postal line,
// at q; returns the end. It is written in place: text made in a local and
// copied on at once would be read back in wider loads than it was stored in,
// each of which waits for the stores.
char* uid(text_buffer& b, char* q, const household& h);
}  // namespace put
// A card's UID, from its index line and the rows of its text (Windows-1252).
uid_text card_uid(std::string_view index_line, std::span<const std::string_view> rows);

// The character set of a card file's text.
inline const character_set& card_text() { return character_set::of(charset::windows1252); }
// A card file's text (Windows-1252) in UTF-8, appended to `out`.
void card_text_utf8(std::string& out, std::string_view text);

}  // namespace pewrol
