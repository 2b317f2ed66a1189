// card/ - the card file: households laid out as cards, written into a card file, and card files read back.
//
// index.h - the index entries of a run, one a card, kept until the card
// file is written.
//
// The entries are held in blocks of bulk room that double in size as cards
// come: a small directory takes a few kilobytes, and a block once made never
// moves, so growing copies nothing.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/bulk.h"
#include "card/format.h"
#include "platform/platform.h"

namespace pewrol {

class card_index {
public:
  explicit card_index(platform& s) : sys(s) {}

  // A new entry at the end, every byte zero. Throws std::bad_alloc.
  index_entry& add() {
    if (used == room) grow();
    index_entry* e = last + used++;
    std::memset(e, 0, sizeof *e);
    ++count;
    return *e;
  }

  std::size_t size() const { return count; }

  // Entry i, below size().
  index_entry& operator[](std::size_t i) {
    const std::size_t k = block_of(i);
    return entries(k)[i - start_of(k)];
  }
  const index_entry& operator[](std::size_t i) const { return const_cast<card_index&>(*this)[i]; }

  // Calls f(index_entry* p, std::size_t n) for each run of entries held side by
  // side, in order, that together are the entries [from, from + n).
  template <class F>
  void runs(std::size_t from, std::size_t n, F f) {
    for (std::size_t k = block_of(from); n > 0; ++k) {
      const std::size_t at = from - start_of(k), m = std::min(n, size_of(k) - at);
      f(entries(k) + at, m);
      from += m;
      n -= m;
    }
  }

private:
  // The first block holds 128 entries, each next one twice as many up to
  // 32,768 (1.7 MB, less than a huge page: a few cards more never take one),
  // and every block after that as many.
  static constexpr std::size_t first_block = 128, doublings = 8, widest = first_block << doublings;
  static constexpr std::size_t doubled = first_block * ((std::size_t(2) << doublings) - 1);  // entries of those blocks

  static std::size_t size_of(std::size_t k) { return first_block << std::min(k, doublings); }
  static std::size_t start_of(std::size_t k) {  // block k's first entry
    return k <= doublings ? first_block * ((std::size_t(1) << k) - 1) : doubled + (k - doublings - 1) * widest;
  }
  static std::size_t block_of(std::size_t i) {
    if (i >= doubled) return doublings + 1 + (i - doubled) / widest;
    return static_cast<std::size_t>(std::bit_width(i / first_block + 1)) - 1;
  }
  index_entry* entries(std::size_t k) const { return reinterpret_cast<index_entry*>(blocks[k].get()); }
  void grow() {
    const std::size_t n = size_of(blocks.size());
    blocks.emplace_back(sys, n * sizeof(index_entry));
    last = entries(blocks.size() - 1);
    room = n;
    used = 0;
  }

  platform& sys;
  std::vector<bulk_block> blocks;
  index_entry* last = nullptr;  // the last block's entries
  std::size_t used = 0;  // entries used in the last block
  std::size_t room = 0;  // entries the last block holds
  std::size_t count = 0;
};

}  // namespace pewrol
