// card/ - the card file: households laid out as cards, written into a card file, and card files read back.
//
// index.h - the index entries of a run, one a card, kept until the card
// file is written.
//
// An entry is kept packed: the card's place in the card data, the length of
// its index line and the line without its zero fill, some 27 bytes for a
// usual line instead of the 52 of the card file's entry, so that the index of
// a large directory takes half the memory, and half the fresh pages, it would
// take whole. The card layout writes each index line straight into its place
// among the packed entries (next_title()), so that it is not copied again
// before the card file is written; the entries are made whole again, a run
// at a time, as the file is written. The reserved bytes and the flag of an
// entry are zero in every card file, and are not kept.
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

  // Where the next entry's index line is to be written: title_room bytes,
  // of which add() keeps the first `length`. The room stays the next entry's
  // until add() is called. Throws std::bad_alloc, the index as it was.
  static constexpr std::size_t title_room = 96;
  char* next_title() {
    if (blocks.empty() || blocks.back().size() - used < head + title_room || count % marked == 0) make_room();
    return reinterpret_cast<char*>(last + used + head);
  }
  // A new entry at the end: its place in the card data, and the first
  // `length` bytes (at most sizeof(index_entry::title)) of the line written
  // at next_title(), the rest of the title zero.
  void add(uint32_t offset, std::size_t length) {
    unsigned char* r = last + used;
    put32(r, offset);
    r[4] = static_cast<unsigned char>(length);
    if (count % marked == 0) marks.push_back({blocks.size() - 1, used});  // its room was made by next_title()
    used += head + length;
    ++count;
  }

  std::size_t size() const { return count; }

  // Says that the entries are to take a huge page or more: its blocks are
  // then huge pages from the start (next_bulk_block()).
  void expect_large() { large = true; }

  // Entry i's place in the card data, and its index line up to its NUL; i
  // below size().
  uint32_t offset(std::size_t i) const { return get32(at(place_of(i))); }
  std::string_view line(std::size_t i) const {
    const unsigned char* r = at(place_of(i));
    const char* t = reinterpret_cast<const char*>(r + head);
    return {t, static_cast<std::size_t>(std::find(t, t + r[4], '\0') - t)};
  }

  // Calls f(index_entry* p, std::size_t m) for each run of the entries
  // [from, from + n), in order, made whole in room of the call's own, with
  // `shift` added to each data offset (modulo 2^32: to move the offsets from
  // the card data into a card file). f may change them further (to map a
  // title).
  template <class F>
  void entries(std::size_t from, std::size_t n, uint32_t shift, F f) const {
    if (n == 0) return;
    // One entry more than a run: unpack() stores past the entry it makes.
    std::vector<index_entry> room(std::min(n, run) + 1);
    place p = place_of(from);
    const unsigned char* r = at(p);
    const unsigned char* block_end = at({p.block, fill_of(p.block)});
    while (n > 0) {
      const std::size_t m = std::min(n, room.size() - 1);
      for (index_entry *e = room.data(), *end = e + m; e != end; ++e) {
        if (r == block_end) {
          ++p.block;
          r = at({p.block, 0});
          block_end = r + fill_of(p.block);
        }
        unpack(r, shift, *e);
        r += head + r[4];
      }
      f(room.data(), m);
      n -= m;
    }
  }

private:
  // A packed entry: the data offset as the card file has it (4 bytes), the
  // length of its title kept (1 byte), that many bytes of it.
  static constexpr std::size_t head = 5;
  static_assert(title_room >= sizeof(index_entry::title));
  static constexpr std::size_t marked = 64;  // every how many entries the place is noted, for offset() and line()
  static constexpr std::size_t run = 1260;   // entries made whole at a time: 64 KiB, room used again and again

  struct place {
    std::size_t block = 0, at = 0;  // the block, and the byte in it
  };

  // For next_title(): a new block when the last cannot take the room of a
  // title, and room for the place of every marked-th entry. Room first:
  // running out of memory leaves the index as it was.
  [[gnu::noinline]] void make_room() {
    if (count % marked == 0) room_for_one(marks);
    if (blocks.empty() || blocks.back().size() - used < head + title_room) {
      room_for_one(fills);
      room_for_one(blocks);
      bulk_block b(sys, std::max(next_bulk_block(blocks.empty() ? 0 : blocks.back().size(), large), head + title_room));
      if (!blocks.empty()) fills.push_back(used);
      blocks.push_back(std::move(b));
      last = reinterpret_cast<unsigned char*>(blocks.back().get());
      used = 0;
    }
  }

  // The packed entry at r made whole into e, `shift` added to its offset.
  // Every packed entry has a title's room of its block after its start: the
  // title is read in moves of a fixed size, the bytes past its kept length
  // masked off, and stored past e's end too (into the next entry's first
  // bytes, which the next unpack() writes, or room kept for them).
  static constexpr std::size_t title_moved = 48;
  static_assert(title_room >= title_moved && title_moved >= sizeof(index_entry::title) &&
                title_moved - sizeof(index_entry::title) <= offsetof(index_entry, title));
  static void unpack(const unsigned char* r, uint32_t shift, index_entry& e) {
    const unsigned char* keep = kept_mask.data() + (sizeof e.title - r[4]);
    unsigned char t[title_moved];
    std::memcpy(t, r + head, title_moved);
    for (std::size_t k = 0; k < title_moved; ++k) t[k] &= keep[k];
    auto* at = reinterpret_cast<unsigned char*>(&e);
    std::memcpy(at + offsetof(index_entry, title), t, title_moved);
    unsigned char top[offsetof(index_entry, title)] = {};  // reserved, offset, flag
    put32(top + offsetof(index_entry, data_offset), get32(r) + shift);
    std::memcpy(at, top, sizeof top);
  }

  // kept_mask.data() + 41 - len: len bytes of 0xFF, then zeros to 41 + title_moved.
  static constexpr std::array<unsigned char, sizeof(index_entry::title) + title_moved> kept_mask = [] {
    std::array<unsigned char, sizeof(index_entry::title) + title_moved> m{};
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
  // Where entry i lies, i below size().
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
  std::size_t count = 0;
  bool large = false;  // expect_large()
};

}  // namespace pewrol
