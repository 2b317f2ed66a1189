// carddata.cpp - card data in memory, spilled to a spool file past the cap.
#include "carddata.h"

#include <algorithm>
#include <cstring>

namespace pewrol {

carddata::carddata(platform& s, std::size_t c) : sys(s), cap(c) {}

bool carddata::append(const void* p, std::size_t n) {
  if (bad != fault::none) return false;
  const char* c = static_cast<const char*>(p);
  if (!file && total + n > cap && !spill()) return false;
  // After the spill the last chunk stages the writes to the spool.
  while (n > 0) {
    if (chunks.empty() || last == chunk) {
      if (file && !chunks.empty()) {
        if (!flush()) return false;
      } else {
        chunks.emplace_back(sys, chunk);
        last = 0;
      }
    }
    const std::size_t m = std::min(n, chunk - last);
    std::memcpy(chunks.back().get() + last, c, m);
    last += m;
    c += m;
    n -= m;
    total += m;
  }
  return true;
}

bool carddata::spill() {
  file = sys.scratch();
  if (!file) {
    bad = fault::create;
    return false;
  }
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const std::size_t n = i + 1 == chunks.size() ? last : chunk;
    if (!file->write(chunks[i].get(), n)) {
      bad = fault::write;
      return false;
    }
  }
  if (chunks.size() > 1) chunks.erase(chunks.begin() + 1, chunks.end());  // one chunk stays, to stage the writes
  last = 0;
  return true;
}

bool carddata::flush() {
  if (last > 0 && !file->write(chunks.back().get(), last)) {
    bad = fault::write;
    return false;
  }
  last = 0;
  return true;
}

bool carddata::copy_next(output& out, std::uint64_t n) {
  if (bad != fault::none) return false;
  if (n > total - copied) {  // asks for more than there is
    bad = fault::read;
    return false;
  }
  if (!file) {
    while (n > 0) {
      const auto i = static_cast<std::size_t>(copied / chunk);
      const auto off = static_cast<std::size_t>(copied % chunk);
      const std::size_t held = (i + 1 == chunks.size() ? last : chunk) - off;
      const auto m = static_cast<std::size_t>(std::min<std::uint64_t>(n, held));
      if (!out.write(chunks[i].get() + off, m)) {
        bad = fault::write;
        return false;
      }
      copied += m;
      n -= m;
    }
    return true;
  }
  if (copied == 0) {  // the first copy: from the spool's start
    if (!flush()) return false;
    if (!file->rewind()) {
      bad = fault::read;
      return false;
    }
    if (chunks.empty()) chunks.emplace_back(sys, chunk);
  }
  while (n > 0) {
    const std::ptrdiff_t got = file->read(chunks.back().get(), static_cast<std::size_t>(std::min<std::uint64_t>(n, chunk)));
    if (got <= 0) {  // an error, or the spool lost data
      bad = fault::read;
      return false;
    }
    if (!out.write(chunks.back().get(), static_cast<std::size_t>(got))) {
      bad = fault::write;
      return false;
    }
    copied += static_cast<std::uint64_t>(got);
    n -= static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace pewrol
