// card/ - the card file: households laid out as cards, written into a card file, and card files read back.
//
// index.h - the index entries of a run, one a card, kept until the card
// file is written.
//
// An entry is kept packed: the card's place in the card data, the length of
// its index line and the line without its zero fill, some 27 bytes for a
// usual line instead of the 52 of the card file's entry, so that the index of
// a large directory takes half the memory, and half the fresh pages, it would
// take whole. The entries are made whole again, a run at a time, as the card
// file is written. The reserved bytes and the flag of an entry are zero in
// every card file, and are not kept.
//
// The packed entries lie in blocks of bulk room sized as next_bulk_block()
// says; a block once made never moves, and an entry never straddles two.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "card/format.h"
#include "platform/bulk.h"
#include "platform/platform.h"

namespace pewrol {

class card_index {
public:
  explicit card_index(platform& s) : sys(s) {}

  // A new entry at the end, every byte zero, for the caller to fill in (its
  // data offset and title) before it calls anything else of the index.
  // Throws std::bad_alloc.
  index_entry& add() {
    if (count > packed) pack();
    std::memset(&next, 0, sizeof next);
    ++count;
    return next;
  }

  std::size_t size() const { return count; }

  // Says that the entries are to take a huge page or more: its blocks are
  // then huge pages from the start (next_bulk_block()).
  void expect_large() { large = true; }

  // Entry i's place in the card data, and its index line up to its NUL; i
  // below size().
  uint32_t offset(std::size_t i) const {
    if (i == packed) return get32(next.data_offset);
    return get32(at(place_of(i)));
  }
  std::string_view line(std::size_t i) const {
    const char* t = next.title;
    std::size_t n = sizeof next.title;
    if (i != packed) {
      const unsigned char* r = at(place_of(i));
      t = reinterpret_cast<const char*>(r + head);
      n = r[4];
    }
    return {t, static_cast<std::size_t>(std::find(t, t + n, '\0') - t)};
  }

  // Calls f(index_entry* p, std::size_t m) for each run of the entries
  // [from, from + n), in order, made whole in room of the call's own, with
  // `shift` added to each data offset (modulo 2^32: to move the offsets from
  // the card data into a card file). f may change them further (to map a
  // title).
  template <class F>
  void entries(std::size_t from, std::size_t n, uint32_t shift, F f) const {
    if (n == 0) return;
    std::vector<index_entry> room(std::min(n, run));
    std::size_t left = from < packed ? std::min(n, packed - from) : 0;  // of them packed; the one after is `next`
    place p = left ? place_of(from) : place{};
    const unsigned char* r = left ? at(p) : nullptr;
    const unsigned char* block_end = left ? at({p.block, fill_of(p.block)}) : nullptr;
    while (n > 0) {
      const std::size_t m = std::min(n, room.size());
      for (index_entry *e = room.data(), *end = e + m; e != end; ++e) {
        if (left == 0) {
          *e = next;
          put32(e->data_offset, get32(e->data_offset) + shift);
          continue;
        }
        if (r == block_end) {
          ++p.block;
          r = at({p.block, 0});
          block_end = r + fill_of(p.block);
        }
        unpack(r, shift, *e);
        r += head + r[4];
        --left;
      }
      f(room.data(), m);
      n -= m;
    }
  }

private:
  // A packed entry: the data offset as the card file has it (4 bytes), the
  // title's length up to its last byte that is not zero (1 byte), that many
  // bytes of it.
  static constexpr std::size_t head = 5, widest = head + sizeof(index_entry::title);
  static constexpr std::size_t marked = 64;  // every how many entries the place is noted, for offset() and line()
  static constexpr std::size_t run = 1260;   // entries made whole at a time: 64 KiB, room used again and again

  struct place {
    std::size_t block = 0, at = 0;  // the block, and the byte in it
  };

  // The bytes of the title up to its last that is not zero: eight at a time
  // from its end.
  static std::size_t kept_length(const char* t) {
    std::size_t end = sizeof(index_entry::title);
    for (; end >= 8; end -= 8) {
      uint64_t w;
      std::memcpy(&w, t + end - 8, 8);
      if (w != 0) {
        const int zeros = std::endian::native == std::endian::little ? std::countl_zero(w) : std::countr_zero(w);
        return end - static_cast<std::size_t>(zeros / 8);
      }
    }
    while (end > 0 && t[end - 1] == '\0') --end;
    return end;
  }

  // The entry add() handed out last, packed at the end of the blocks. Its
  // whole width is copied, whatever the title's length: the next entry
  // overwrites what lies past it.
  void pack() {
    if (blocks.empty() || blocks.back().size() - used < widest || packed % marked == 0) make_room();
    unsigned char* r = last + used;
    const std::size_t len = kept_length(next.title);
    std::memcpy(r, next.data_offset, sizeof next.data_offset);
    r[4] = static_cast<unsigned char>(len);
    std::memcpy(r + head, next.title, sizeof next.title);
    used += head + len;
    ++packed;
  }
  // For pack(): a new block when the last cannot take a whole width, and the
  // place of every marked-th entry noted. Room first: running out of memory
  // leaves the index as it was.
  [[gnu::noinline]] void make_room() {
    const bool new_block = blocks.empty() || blocks.back().size() - used < widest;
    if (packed % marked == 0) room_for_one(marks);
    if (new_block) {
      room_for_one(fills);
      room_for_one(blocks);
      bulk_block b(sys, std::max(next_bulk_block(blocks.empty() ? 0 : blocks.back().size(), large), widest));
      if (!blocks.empty()) fills.push_back(used);
      blocks.push_back(std::move(b));
      last = reinterpret_cast<unsigned char*>(blocks.back().get());
      used = 0;
    }
    if (packed % marked == 0) marks.push_back({blocks.size() - 1, used});
  }

  // The packed entry at r made whole into e, `shift` added to its offset.
  // Every packed entry has a whole width of its block after its start: the
  // title is read whole and the bytes past its kept length masked off.
  static void unpack(const unsigned char* r, uint32_t shift, index_entry& e) {
    const unsigned char* keep = kept_mask.data() + (sizeof e.title - r[4]);
    std::memset(e.reserved, 0, sizeof e.reserved);
    put32(e.data_offset, get32(r) + shift);
    e.flag = 0;
    for (std::size_t k = 0; k < sizeof e.title; ++k) e.title[k] = static_cast<char>(r[head + k] & keep[k]);
  }

  // kept_mask.data() + 41 - len: len bytes of 0xFF, then zeros to 41.
  static constexpr std::array<unsigned char, 2 * sizeof(index_entry::title)> kept_mask = [] {
    std::array<unsigned char, 2 * sizeof(index_entry::title)> m{};
    for (std::size_t k = 0; k < sizeof(index_entry::title); ++k) m[k] = 0xFF;
    return m;
  }();

  template <class V>
  static void room_for_one(V& v) {
    if (v.size() == v.capacity()) v.reserve(v.size() * 2 + 8);
  }

  const unsigned char* at(place p) const { return reinterpret_cast<const unsigned char*>(blocks[p.block].get()) + p.at; }
  std::size_t fill_of(std::size_t k) const { return k + 1 == blocks.size() ? used : fills[k]; }
  place after(place p) const {
    p.at += head + at(p)[4];
    if (p.at == fill_of(p.block) && p.block + 1 < blocks.size()) p = {p.block + 1, 0};
    return p;
  }
  // Where packed entry i lies, i below `packed`.
  place place_of(std::size_t i) const {
    place p = marks[i / marked];
    for (std::size_t k = i % marked; k > 0; --k) p = after(p);
    return p;
  }

  platform& sys;
  std::vector<bulk_block> blocks;
  unsigned char* last = nullptr;   // the last block's bytes
  std::vector<std::size_t> fills;  // bytes used in each block before the last
  std::vector<place> marks;        // where entries 0, marked, 2 * marked, ... lie
  std::size_t used = 0;            // bytes used in the last block
  std::size_t packed = 0;          // entries packed; entry `packed`, when below count, is `next`
  std::size_t count = 0;
  bool large = false;  // expect_large()
  index_entry next{};
};

}  // namespace pewrol
