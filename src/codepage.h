// codepage.h - character sets: the DOS code pages a directory may be printed in,
// and Windows-1252, the one the card program reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pewrol {

// How the directory file's bytes are read (--codepage).
enum class charset {
  bytes,  // as they stand: one byte one character, copied to the cards unchanged
  cp437,  // DOS code page 437; the cards get the Windows-1252 forms
  cp850,  // DOS code page 850; likewise
  utf8,   // UTF-8, even without a byte-order mark
};

// The Windows-1252 byte of each DOS byte 0x80-0xFF (entry 0 is byte 0x80); '?'
// where the character has no Windows-1252 form.
using dos_table = std::array<unsigned char, 128>;
extern const dos_table cp437_to_1252;
extern const dos_table cp850_to_1252;

// The table of a DOS code page; null for the other charsets.
const dos_table* dos_table_of(charset cs);

// Characters written as '?' because they have no Windows-1252 form (or were no
// valid characters at all), counted over a run by every part that writes one.
struct unmapped_count {
  std::uint64_t n = 0;
};

// Maps the n bytes at p in place through t: bytes below 0x80 stay as they are.
// Adds the bytes that became '?' to `count`.
void map_dos(const dos_table& t, char* p, std::size_t n, unmapped_count& count);

// The Windows-1252 byte of Unicode code point c, or -1 when it has none.
int to_cp1252(char32_t c);

// The character Windows-1252 byte b stands for; U+FFFD for the five bytes it
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
char32_t from_cp1252(unsigned char b);

// Appends c as UTF-8 (c must be a Unicode scalar value).
void put_utf8(std::string& out, char32_t c);

}  // namespace pewrol
