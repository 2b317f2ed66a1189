// read/ - the reader: the directory file's bytes to lines, lines to pages, and a page's columns to households.
//
// decoder.cpp - UTF-8 and UTF-16 to Windows-1252, as the directory file is read.
#include "read/decoder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "household/bytes16.h"

namespace pewrol {

namespace {
constexpr std::size_t first_bufsize = 1 << 12;  // bytes read from the file at first
constexpr std::size_t bufsize = 1 << 16;        // at most, once reads have filled the smaller buffers
constexpr std::size_t longest = 4;        // bytes of the longest character (UTF-8, UTF-16 pair)
constexpr char32_t invalid = 0xFFFD;
constexpr int ctrl_z = 26;

}  // namespace

std::size_t plain_ascii_run(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

std::size_t ascii_run(const unsigned char* p, std::size_t n) {
  // 128 and 64 bytes at a time (sixteen to a test where the host has
  // vectors), then 8, then the plain twin for the rest.
  constexpr std::uint64_t high = 0x8080808080808080u;
  std::size_t i = 0;
  auto word = [p](std::size_t at) {
    std::uint64_t w;
    std::memcpy(&w, p + at, sizeof w);
    return w;
  };
  if constexpr (bytes16::native_vectors) {
    // The top bits of 128 bytes, then 64, ORed in vectors and read in one
    // instruction.
    using namespace bytes16;
    const char* c = reinterpret_cast<const char*>(p);
    auto any_high = [c](std::size_t at) { return load(c + at) | load(c + at + 16) | load(c + at + 32) | load(c + at + 48); };
    for (; i + 128 <= n; i += 128)
      if (bits(any_high(i) | any_high(i + 64))) break;
    for (; i + 64 <= n; i += 64)
      if (bits(any_high(i))) break;
  } else {
    for (; i + 64 <= n; i += 64)
      if ((word(i) | word(i + 8) | word(i + 16) | word(i + 24) | word(i + 32) | word(i + 40) | word(i + 48) |
           word(i + 56)) & high)
        break;
  }
  for (; i + 8 <= n; i += 8)
    if (const std::uint64_t h = word(i) & high) {
      // The first byte from 0x80 up in memory order: the lowest one on a
      // little-endian host, the highest on a big-endian one.
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(h) : std::countl_zero(h);
      return i + static_cast<std::size_t>(bit / 8);
    }
  return i + plain_ascii_run(p + i, n - i);
}

std::size_t plain_text_run(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && p[i] < 0x80 && p[i] != ctrl_z) ++i;
  return i;
}

#if defined(PEWROL_AVX2)
// The top bits and the Ctrl-Zs of 128 bytes in one test, the 32-byte steps
// ORed; then 32 bytes at a time, where the first such byte is read off the
// test's bits, and the plain twin for the rest.
[[gnu::target("avx2")]] std::size_t avx2_text_run(const unsigned char* p, std::size_t n) {
  const __m256i z = _mm256_set1_epi8(ctrl_z);
  std::size_t i = 0;
  for (; i + 128 <= n; i += 128) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 64));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 96));
    const __m256i high = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    const __m256i zs = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, z), _mm256_cmpeq_epi8(b, z)),
                                       _mm256_or_si256(_mm256_cmpeq_epi8(c, z), _mm256_cmpeq_epi8(d, z)));
    if (_mm256_movemask_epi8(_mm256_or_si256(high, zs))) break;
  }
  for (; i + 32 <= n; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    // A byte's top bit is set for a byte from 0x80 up and for a Ctrl-Z's answer alike.
    if (const auto stop = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(a, _mm256_cmpeq_epi8(a, z)))))
      return i + static_cast<std::size_t>(std::countr_zero(stop));
  }
  return i + plain_text_run(p + i, n - i);
}
#endif

template <class Run>
void utf8_judge::judge(const unsigned char* p, std::size_t n, bool ends, Run run) {
  // The state in locals while the bytes go by, back in the members at the end.
  unsigned due = need, from = lo, to = hi;
  bool whole = seen;
  for (std::size_t i = 0; i < n;) {
    if (ends && p[i] == ctrl_z) {  // the end of the text: what follows is no part of it
      stopped = true;
      break;
    }
    if (due == 0) {
      i += run(p + i, n - i);
      if (i == n || (ends && p[i] == ctrl_z)) continue;
      utf8_lead l;
      if (!utf8_lead_of(p[i++], l)) {
        bad = stopped = true;
        return;
      }
      due = l.len - 1;
      from = l.lo;
      to = l.hi;
      continue;
    }
    if (p[i] < from || p[i] > to) {
      bad = stopped = true;
      return;
    }
    ++i;
    from = 0x80;
    to = 0xBF;
    whole |= --due == 0;
  }
  need = due;
  lo = from;
  hi = to;
  seen = whole;
  if (stopped && need > 0) bad = true;  // a character the Ctrl-Z cut off
}

void utf8_judge::feed(const char* data, std::size_t n) {
  if (stopped) return;
  const auto* p = reinterpret_cast<const unsigned char*>(data);
#if defined(PEWROL_AVX2)
  // One pass finds the Ctrl-Z and the bytes from 0x80 up together.
  if (host_has_avx2()) return judge(p, n, true, avx2_text_run);
#endif
  if (const void* z = std::memchr(p, ctrl_z, n)) {  // the end of the text: what follows is no part of it
    n = static_cast<std::size_t>(static_cast<const unsigned char*>(z) - p);
    stopped = true;
  }
  judge(p, n, false, ascii_run);
}

decoding_input::decoding_input(std::unique_ptr<input> i, bool u, unmapped_count& c)
    : in(std::move(i)), count(c), utf8(u) {}

text_form decoding_input::form() {
  start();
  return how;
}

void decoding_input::start() {
  if (started) return;
  started = true;
  buf.resize(first_bufsize);
  while (end < 3 && more()) {
  }
  const auto* b = reinterpret_cast<const unsigned char*>(buf.data());
  if (end >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    how = text_form::utf16le;
    pos = 2;
  } else if (end >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    how = text_form::utf16be;
    pos = 2;
  } else if (end >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    how = text_form::utf8;
    pos = 3;
  } else if (utf8) {
    how = text_form::utf8;
  }
}

bool decoding_input::more() {
  if (eof || error) return false;
  if (pos > 0) {  // keep what is left at the front: at most one character's start
    std::memmove(buf.data(), buf.data() + pos, end - pos);
    end -= pos;
    pos = 0;
  }
  if (filled && buf.size() < bufsize) buf.resize(buf.size() * 2);  // the file is long: longer reads
  std::size_t got = 0;
  failure = in->read(buf.data() + end, buf.size() - end, got);
  error = !failure.ok();
  filled = got == buf.size() - end;
  if (got == 0) {
    eof = true;
    return false;
  }
  end += got;
  return true;
}

// Decodes the character at s, of which avail bytes are held: how many bytes it
// takes, and in c the character or `invalid`; 0 when avail bytes are the start
// of a character that the file may still complete. An invalid sequence gives
// one `invalid` for its longest start that could have begun a character, as
// decode_utf8 does for UTF-8.
std::size_t decoding_input::decode_one(const unsigned char* s, std::size_t avail, char32_t& c) const {
  if (how == text_form::utf8) return decode_utf8(s, avail, eof, c);

  c = invalid;
  auto unit = [&](std::size_t at) -> char32_t {
    return how == text_form::utf16le ? char32_t(s[at]) | char32_t(s[at + 1]) << 8
                                     : char32_t(s[at]) << 8 | char32_t(s[at + 1]);
  };
  if (avail < 2) return eof ? avail : 0;
  const char32_t u = unit(0);
  if (u < 0xD800 || u > 0xDFFF) {
    c = u;
    return 2;
  }
  if (u >= 0xDC00) return 2;                 // a low surrogate alone
  if (avail < 4) return eof ? 2 : 0;
  const char32_t l = unit(2);
  if (l < 0xDC00 || l > 0xDFFF) return 2;    // a high surrogate alone: the next unit stands by itself
  c = 0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00);
  return 4;
}

status decoding_input::read(char* p, std::size_t n, std::size_t& got) {
  got = 0;
  start();
  if (how == text_form::bytes) {
    // A read that failed while the first bytes were looked at fails the file
    // before any of them is handed on: they may hold the Ctrl-Z that ends the
    // text, after which nobody would read again to hear of the failure.
    if (error) return failure;
    if (pos < end) {  // the first bytes, read to look for a mark
      got = std::min(n, end - pos);
      std::memcpy(p, buf.data() + pos, got);
      pos += got;
      judge.feed(p, got);
      return {};
    }
    if (eof) return {};
    const status s = in->read(p, n, got);
    judged_to_end |= s.ok() && got == 0;
    judge.feed(p, got);
    return s;
  }

  std::size_t out = 0;
  while (out < n && !ended) {
    if (end - pos < longest && !eof && !error) more();
    if (error) return failure;
    if (pos == end) break;
    // Plain ASCII, the bulk of a directory, goes straight through.
    const auto* b = reinterpret_cast<const unsigned char*>(buf.data()) + pos;
    std::size_t k = 0;
    if (how == text_form::utf8) {
      const std::size_t most = std::min(n - out, end - pos);
      while (k < most && b[k] < 0x80) ++k;
      if (const void* z = std::memchr(b, ctrl_z, k)) k = static_cast<std::size_t>(static_cast<const unsigned char*>(z) - b);
      std::memcpy(p + out, b, k);
      pos += k;
    } else {
      const std::size_t most = std::min(n - out, (end - pos) / 2);
      const std::size_t lo = how == text_form::utf16le ? 0 : 1;  // the low byte's place in a unit
      for (; k < most && b[2 * k + 1 - lo] == 0 && b[2 * k + lo] < 0x80 && b[2 * k + lo] != ctrl_z; ++k)
        p[out + k] = static_cast<char>(b[2 * k + lo]);
      pos += 2 * k;
    }
    out += k;
    if (k > 0) continue;
    char32_t c;
    const std::size_t used = decode_one(reinterpret_cast<const unsigned char*>(buf.data()) + pos, end - pos, c);
    if (used == 0) continue;  // more() reads on; at the end of the file every start decodes
    pos += used;
    const int w = to_cp1252(c);
    if (w < 0) {
      ++count.n;
      if (keeping) kept.add(handed + out, c);
    }
    p[out++] = static_cast<char>(w < 0 ? '?' : w);
    ended = w == ctrl_z;  // the end of the text, as in a DOS file: nothing after it is decoded or counted
  }
  got = out;
  handed += out;
  return {};
}

char32_t replaced_chars::at(std::uint64_t place) const {
  const auto it = std::lower_bound(list.begin(), list.end(), place,
                                   [](const replaced& r, std::uint64_t p) { return r.place < p; });
  return it != list.end() && it->place == place ? it->c : U'?';
}

}  // namespace pewrol
