// card/ - the card file: households laid out as cards, written into a card file, and card files read back.
//
// data.cpp - card data in memory, spilled to a spool file past the cap.
#include "card/data.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pewrol {

card_data::card_data(platform& s, std::size_t c) : sys(s), cap(c) {}

void card_data::count_room() {
  // Before the spill the data are within the cap, a size_t.
  at_hand = bad == fault::none && !file && !chunks.empty()
                ? static_cast<std::size_t>(std::min<std::uint64_t>(chunks.back().size() - last, cap - total))
                : 0;
}

bool card_data::append(const void* p, std::size_t n) {
  if (bad != fault::none) return false;
  const char* c = static_cast<const char*>(p);
  if (!file && total + n > cap && !spill()) return false;
  at_hand = 0;  // counted again once the bytes are in
  // After the spill the last chunk stages the writes to the spool.
  while (n > 0) {
    if (chunks.empty() || last == chunks.back().size()) {
      if (file && !chunks.empty()) {
        if (!flush()) return false;
      } else {
        chunks.emplace_back(sys, next_chunk());
        last = 0;
      }
    }
    const std::size_t m = std::min(n, chunks.back().size() - last);
    std::memcpy(chunks.back().get() + last, c, m);
    last += m;
    c += m;
    n -= m;
    total += m;
  }
  count_room();
  return true;
}

char* card_data::staged(std::size_t n) {
  if (stage.size() < n) stage.resize(n);
  return stage.data();
}

std::size_t card_data::next_chunk() const { return next_bulk_block(chunks.empty() ? 0 : chunks.back().size(), large); }

bool card_data::fail(fault f, const status& s) {
  bad = f;
  at_hand = 0;
  why = s;
  return false;
}

bool card_data::spill() {
  opened<spool> made = sys.scratch();
  file = std::move(made.file);
  if (!file) return fail(fault::create, made.why);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const std::size_t n = i + 1 == chunks.size() ? last : chunks[i].size();
    if (status s = file->write(chunks[i].get(), n); !s.ok()) return fail(fault::write, s);
  }
  if (chunks.size() > 1) chunks.erase(chunks.begin(), chunks.end() - 1);  // the largest stays, to stage the writes
  last = 0;
  return true;
}

bool card_data::flush() {
  if (last > 0)
    if (status s = file->write(chunks.back().get(), last); !s.ok()) return fail(fault::write, s);
  last = 0;
  return true;
}

bool card_data::copy_next(output& out, std::uint64_t n) {
  if (bad != fault::none) return false;
  if (n > total - copied) return fail(fault::read, status::from_errno(EIO));  // asks for more than there is
  if (!file) {
    while (n > 0) {
      const bulk_block& b = chunks[at_chunk];
      const std::size_t held = (at_chunk + 1 == chunks.size() ? last : b.size()) - at_byte;
      const auto m = static_cast<std::size_t>(std::min<std::uint64_t>(n, held));
      if (status s = out.write(b.get() + at_byte, m); !s.ok()) return fail(fault::write, s);
      copied += m;
      n -= m;
      at_byte += m;
      if (at_byte == b.size()) at_chunk++, at_byte = 0;
    }
    return true;
  }
  if (copied == 0) {  // the first copy: from the spool's start
    if (!flush()) return false;
    if (status s = file->rewind(); !s.ok()) return fail(fault::read, s);
    if (chunks.empty()) chunks.emplace_back(sys, next_chunk());
  }
  while (n > 0) {
    std::size_t got = 0;
    const bulk_block& b = chunks.back();
    const status s = file->read(b.get(), static_cast<std::size_t>(std::min<std::uint64_t>(n, b.size())), got);
    if (!s.ok()) return fail(fault::read, s);
    if (got == 0) return fail(fault::read, status::from_errno(EIO));  // the spool lost data
    if (status w = out.write(b.get(), got); !w.ok()) return fail(fault::write, w);
    copied += static_cast<std::uint64_t>(got);
    n -= static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace pewrol
