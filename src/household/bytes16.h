// household/ - a household as the directory printed it, its text in the outputs' forms, and what a run notes.
//
// bytes16.h - tests of sixteen bytes at a time, for the code that looks at
// every byte of the directory or of a household's fields: the line reader,
// the trimming of a card's fields, the export formats and the reading of
// addresses. Each routine built on them has a plain twin of a byte at a time
// beside it, which defines what it gives, and which is called in its place
// where the host has no vector instructions (native_vectors).
//
// The vectors are the compiler's own (GCC and Clang): the host's vector
// instructions where it has them (SSE2 on x86-64, NEON on ARM, SIMD128 in
// WebAssembly), calls of plain code elsewhere. A test gives 0xFF in each byte of the answer whose byte of the
// vector is such a byte, 0 in the others; tests are joined with | and &.
// Vectors are loaded and read back in memory order, so the answers do not
// depend on the host's byte order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace pewrol::bytes16 {

// True when the host's vector instructions back the vectors: elsewhere each
// test would be a call of its own, and the plain twins are faster.
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__wasm_simd128__)
inline constexpr bool native_vectors = true;
#else
inline constexpr bool native_vectors = false;
#endif

using vec [[gnu::vector_size(16)]] = unsigned char;
using signed_vec [[gnu::vector_size(16)]] = signed char;
using halves [[gnu::vector_size(16)]] = std::uint64_t;

// The same sixteen bytes as another of the types above (the compiler's own
// bit cast: not every standard library the program is built with has
// std::bit_cast).
template <class To, class From>
To as(const From& f) {
  static_assert(sizeof(To) == sizeof(From));
  return __builtin_bit_cast(To, f);
}

// The sixteen bytes at p.
inline vec load(const char* p) {
  vec v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
// The first and the last eight of the 8 to 16 bytes at p (they overlap when
// there are fewer than 16): every byte of them, some twice.
inline vec load_ends(const char* p, std::size_t n) {
  std::uint64_t a, b;
  std::memcpy(&a, p, 8);
  std::memcpy(&b, p + n - 8, 8);
  return as<vec>(halves{a, b});
}

// A comparison's answer (-1 or 0 in each byte) as bytes.
template <class Answer>
vec bytes(Answer a) {
  return as<vec>(a);
}
inline vec is(vec v, unsigned char c) { return bytes(v == c); }
// Bytes below c (c at most 0x7F), and the bytes of 0x80 and above: one
// comparison of the bytes as signed numbers.
inline vec below_or_high(vec v, signed char c) { return bytes(as<signed_vec>(v) < c); }
inline vec high(vec v) { return below_or_high(v, 0); }
// Bytes from lo to lo + count - 1.
inline vec in(vec v, unsigned char lo, unsigned char count) { return bytes(v - lo < count); }

// 0xFF in the first n bytes (n <= 16), 0 in the others.
inline vec first(std::size_t n) {
  alignas(16) static constexpr unsigned char ends[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  return load(reinterpret_cast<const char*>(ends) + 16 - n);
}

// The bits of every byte of v, ORed together into the eight bytes of a word:
// 0 exactly when v is all 0.
inline std::uint64_t any(vec v) {
  const halves h = as<halves>(v);
  return h[0] | h[1];
}

// Of an answer (0xFF or 0 in each byte): where its first 0xFF is, 16 when
// there is none;
inline std::size_t first_set(vec v) {
  const halves h = as<halves>(v);
  // In memory order: the lowest byte of a word comes first on a
  // little-endian host, the highest on a big-endian one.
  auto in_word = [](std::uint64_t w) {
    return static_cast<std::size_t>(std::endian::native == std::endian::little ? std::countr_zero(w)
                                                                               : std::countl_zero(w)) / 8;
  };
  return h[0] ? in_word(h[0]) : 8 + in_word(h[1]);
}
// and how many bytes are 0xFF.
inline std::size_t count(vec v) {
  constexpr std::uint64_t ones = 0x0101010101010101;
  const halves h = as<halves>(v & 1);
  // Each byte is 0 or 1: a product's top byte sums them.
  return static_cast<std::size_t>((h[0] * ones >> 56) + (h[1] * ones >> 56));
}

// An answer as sixteen bits, bit i for byte i (in memory order): one
// instruction where the host has it.
inline unsigned bits(vec v) {
#if defined(__SSE2__)
  return static_cast<unsigned>(_mm_movemask_epi8(as<__m128i>(v)));
#elif defined(__wasm_simd128__)
  return static_cast<unsigned>(wasm_i8x16_bitmask(as<v128_t>(v)));
#else
  unsigned b = 0;
  for (int i = 0; i < 16; ++i) b |= static_cast<unsigned>(v[i] >> 7) << i;
  return b;
#endif
}

}  // namespace pewrol::bytes16
