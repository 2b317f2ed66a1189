// household/ - a household as the directory printed it, its text in the outputs' forms, and what a run notes.
//
// codepage.h - character sets: the 8-bit sets a directory's text comes in (the
// DOS code pages it may be printed in, and Windows-1252, the one the card
// program reads), and their text in the forms the writers want.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace pewrol {

// How the directory file's bytes are read (--codepage).
enum class directory_text {
  bytes,  // as they stand: one byte one character, Windows-1252 on the cards
  cp437,  // DOS code page 437
  cp850,  // DOS code page 850
  utf8,   // UTF-8, even without a byte-order mark
};

// The 8-bit character set of a household's text, as the run reads it.
enum class charset {
  windows1252,  // the printout's bytes as they stand, or a UTF-8/UTF-16 file read as Windows-1252
  cp437,        // DOS code page 437 (--codepage 437)
  cp850,        // DOS code page 850 (--codepage 850)
};

// Characters written as '?' because they have no Windows-1252 form (or were no
// valid characters at all), counted over a run by every part that writes one.
struct unmapped_count {
  std::uint64_t n = 0;
};

// One 8-bit character set, and the one place its text is mapped to the forms
// the writers want.
class character_set {
public:
  static const character_set& of(charset cs);

  charset id() const { return cs; }
  // The character byte b stands for; U+FFFD where the set has none (the five
  // bytes Windows-1252 leaves undefined).
  char32_t unicode(unsigned char b) const { return uni[b]; }
  // True when text in this set must be mapped to be Windows-1252.
  bool maps_to_windows1252() const { return cs != charset::windows1252; }
  // Maps the n bytes at p in place to Windows-1252: bytes below 0x80 stay as
  // they are, a character with no Windows-1252 form becomes '?' and is added
  // to `count`. Windows-1252 text is left exactly as it is.
  void to_windows1252(char* p, std::size_t n, unmapped_count& count) const;
  // Appends `text` as UTF-8.
  void append_utf8(std::string& out, std::string_view text) const;
  // Writes byte b's character as UTF-8 at q, which has room for four bytes
  // (all four may be stored); returns the character's end.
  char* write_utf8(char* q, unsigned char b) const {
    std::memcpy(q, utf8[b].data(), 4);
    return q + utf8_size[b];
  }

private:
  explicit character_set(charset c);
  charset cs;
  std::array<char32_t, 256> uni{};
  std::array<unsigned char, 256> w1252{};  // '?' where there is no form
  std::array<bool, 256> no_form{};         // no Windows-1252 form
  std::array<std::array<char, 4>, 256> utf8{};  // each byte's character as UTF-8
  std::array<unsigned char, 256> utf8_size{};   // and its length
};

// The Windows-1252 byte of Unicode code point c, or -1 when it has none.
int to_cp1252(char32_t c);

// The character Windows-1252 byte b stands for; U+FFFD for the five bytes it
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
char32_t from_cp1252(unsigned char b);

}  // namespace pewrol
