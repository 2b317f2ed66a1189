// platform/ - the seam to the operating system, and the values every folder above it shares.
//
// bulk.h - large buffers taken from the platform's bulk room.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "platform/platform.h"

namespace pewrol {

// One buffer of bulk room, released when it goes.
class bulk_block {
public:
  bulk_block(platform& sys, std::size_t n) : sys(&sys), p(static_cast<char*>(sys.bulk(n))), n(n) {}
  ~bulk_block() {
    if (p) sys->unbulk(p, n);
  }
  bulk_block(bulk_block&& o) noexcept : sys(o.sys), p(std::exchange(o.p, nullptr)), n(o.n) {}
  bulk_block& operator=(bulk_block&& o) noexcept {
    std::swap(sys, o.sys);
    std::swap(p, o.p);
    std::swap(n, o.n);
    return *this;
  }
  char* get() const { return p; }
  std::size_t size() const { return n; }

private:
  platform* sys;
  char* p;
  std::size_t n;
};

// The size of the next block of bulk room for a store that grows front to
// back a block at a time (the card data, the index), after one of `last`
// bytes (0 for the first): small blocks, each twice the one before, up to 1
// MiB, so that a small directory takes little, and one of a few thousand
// households no huge page it would only begin to fill; then a huge page each,
// so that a large directory takes its room a huge page at a time rather than
// in thousands of small steps (the platform gives room of a huge page or more
// in huge pages where it can), and a block that stages the writes to a spool
// stays within the processor's caches. A store that is known to grow `large`
// starts with the huge page. Only what is written is ever touched: the rest
// of the last block costs nothing.
constexpr std::size_t next_bulk_block(std::size_t last, bool large = false) {
  constexpr std::size_t first = std::size_t(16) << 10, small = std::size_t(1) << 20;
  constexpr std::size_t huge = std::size_t(2) << 20;
  if (last == 0) return large ? huge : first;
  return last < small ? last * 2 : huge;
}

// A standard allocator over bulk room, for a vector that is reserved once.
template <class T>
struct bulk_allocator {
  using value_type = T;
  platform* sys;
  explicit bulk_allocator(platform& s) : sys(&s) {}
  template <class U>
  bulk_allocator(const bulk_allocator<U>& o) noexcept : sys(o.sys) {}
  T* allocate(std::size_t k) { return static_cast<T*>(sys->bulk(k * sizeof(T))); }
  void deallocate(T* q, std::size_t k) noexcept { sys->unbulk(q, k * sizeof(T)); }
  template <class U>
  bool operator==(const bulk_allocator<U>& o) const noexcept { return sys == o.sys; }
};

}  // namespace pewrol
