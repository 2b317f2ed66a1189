// card/ - the card file: households laid out as cards, written into a card file, and card files read back.
//
// format.h - the card file's layout as the card writer builds it: the
// signature and card count, one 52-byte index entry a card, then each card's
// block (bitmap size, text length, text). Every number is little-endian,
// whatever the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace pewrol {

// One entry of the card file's index, byte for byte as in the card file.
struct index_entry {
  unsigned char reserved[6];     // zero
  unsigned char data_offset[4];  // where the card's data block begins in the file, little-endian: put32()
  unsigned char flag;            // zero
  char title[41];                // the index line, NUL, zero fill
};
static_assert(sizeof(index_entry) == 52, "an index entry is 52 bytes in the card file");

inline void put16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline uint16_t get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t get32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr char signature[] = "MGC";
constexpr std::size_t block_head = 4;  // bitmap size and text length ahead of a card body

// What the card file's format can count: 16-bit card count and text lengths,
// 32-bit signed offsets.
constexpr std::size_t max_cards = 65535;
constexpr std::size_t max_body = 65535;
constexpr uint64_t max_file = std::numeric_limits<int32_t>::max();

// The bytes ahead of the first card's block: signature, count and index.
constexpr uint64_t header_size(uint64_t cards) { return 5 + sizeof(index_entry) * cards; }

}  // namespace pewrol
