// household/ - a household as the directory printed it, its text in the outputs' forms, and what a run notes.
//
// uid.cpp - SHA-1, and the name-based UUID of a household.
#include "household/uid.h"

#include <cstring>
#include <utility>

// Built for x86 by GCC or Clang: the SHA instructions, used where the
// processor has them.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define PEWROL_SHA_INSTRUCTIONS 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define PEWROL_SHA_INSTRUCTIONS 0
#endif

namespace pewrol {

namespace {
std::uint32_t rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// pewrol's namespace for the names of households: a random UUID, made once.
constexpr uuid household_space = {0x9c, 0x3c, 0xc2, 0x66, 0x7f, 0x9e, 0x46, 0xd1,
                                  0xb9, 0x4d, 0x0c, 0x60, 0xd3, 0xe3, 0x9e, 0x69};
}  // namespace

namespace {
// Round t of the 80, all unrolled: the schedule's words are made as the rounds
// go, sixteen at a time in a ring, and each round's function and constant are
// chosen when compiling.
template <int t>
[[gnu::always_inline]] inline void sha1_round(const std::uint8_t* p, std::uint32_t (&w)[16], std::uint32_t& a, std::uint32_t& b,
                                              std::uint32_t& c, std::uint32_t& d, std::uint32_t& e) {
  std::uint32_t x;
  if constexpr (t < 16) {
    x = std::uint32_t(p[4 * t]) << 24 | std::uint32_t(p[4 * t + 1]) << 16 | std::uint32_t(p[4 * t + 2]) << 8 |
        std::uint32_t(p[4 * t + 3]);
    w[t] = x;
  } else {
    x = rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
    w[t & 15] = x;
  }
  std::uint32_t f, k;
  if constexpr (t < 20)
    f = d ^ (b & (c ^ d)), k = 0x5A827999;
  else if constexpr (t < 40)
    f = b ^ c ^ d, k = 0x6ED9EBA1;
  else if constexpr (t < 60)
    f = (b & c) | (d & (b | c)), k = 0x8F1BBCDC;
  else
    f = b ^ c ^ d, k = 0xCA62C1D6;
  const std::uint32_t temp = rotl(a, 5) + f + e + k + x;
  e = d;
  d = c;
  c = rotl(b, 30);
  b = a;
  a = temp;
}
template <int... T>
[[gnu::always_inline]] inline void sha1_rounds(const std::uint8_t* p, std::uint32_t (&w)[16], std::uint32_t& a, std::uint32_t& b,
                                               std::uint32_t& c, std::uint32_t& d, std::uint32_t& e,
                                               std::integer_sequence<int, T...>) {
  (sha1_round<T>(p, w, a, b, c, d, e), ...);
}
}  // namespace

void sha1_block_plain(std::uint32_t (&h)[5], const std::uint8_t* p) {
  std::uint32_t w[16];  // the first 16 words are read from p as their rounds come
  std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  sha1_rounds(p, w, a, b, c, d, e, std::make_integer_sequence<int, 80>());
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

#if PEWROL_SHA_INSTRUCTIONS
namespace {
// Rounds 4g to 4g + 3 with the SHA instructions: the schedule's words four
// at a time in m[0..3] (a ring), e the fifth word of the state, in turn.
template <int g>
[[gnu::always_inline, gnu::target("sha,sse4.1")]] inline void sha1_four(const std::uint8_t* p, __m128i (&m)[4],
                                                                      __m128i (&e)[2], __m128i& abcd) {
  constexpr int now = g % 4, next = (g + 1) % 4, back = (g + 3) % 4, two_back = (g + 2) % 4;
  if constexpr (g < 4) {
    const __m128i big_endian = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    m[now] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * g)), big_endian);
  }
  if constexpr (g == 0)
    e[0] = _mm_add_epi32(e[0], m[0]);
  else
    e[g % 2] = _mm_sha1nexte_epu32(e[g % 2], m[now]);
  e[(g + 1) % 2] = abcd;
  if constexpr (g >= 3 && g <= 18) m[next] = _mm_sha1msg2_epu32(m[next], m[now]);
  abcd = _mm_sha1rnds4_epu32(abcd, e[g % 2], g / 5);
  if constexpr (g >= 1 && g <= 16) m[back] = _mm_sha1msg1_epu32(m[back], m[now]);
  if constexpr (g >= 2 && g <= 17) m[two_back] = _mm_xor_si128(m[two_back], m[now]);
}
template <int... G>
[[gnu::always_inline, gnu::target("sha,sse4.1")]] inline void sha1_fours(const std::uint8_t* p, __m128i (&m)[4],
                                                                       __m128i (&e)[2], __m128i& abcd,
                                                                       std::integer_sequence<int, G...>) {
  (sha1_four<G>(p, m, e, abcd), ...);
}

[[gnu::target("sha,sse4.1")]] void sha1_block_instructions(std::uint32_t (&h)[5], const std::uint8_t* p) {
  // The instructions keep a, b, c and d in one vector, a in its top word.
  const __m128i abcd_before = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0x1B);
  const __m128i e_before = _mm_set_epi32(static_cast<int>(h[4]), 0, 0, 0);
  __m128i m[4], e[2] = {e_before, e_before}, abcd = abcd_before;
  sha1_fours(p, m, e, abcd, std::make_integer_sequence<int, 20>());
  e[0] = _mm_sha1nexte_epu32(e[0], e_before);
  abcd = _mm_shuffle_epi32(_mm_add_epi32(abcd, abcd_before), 0x1B);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h), abcd);
  h[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e[0], 3));
}
}  // namespace

bool sha1_instructions() {
  // The processor says: CPUID leaf 7 EBX bit 29 for SHA, leaf 1 ECX bit 19
  // for SSE4.1.
  static const bool has = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 19))) return false;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return (b & (1u << 29)) != 0;
  }();
  return has;
}
void sha1_block(std::uint32_t (&h)[5], const std::uint8_t* p) {
  if (sha1_instructions())
    sha1_block_instructions(h, p);
  else
    sha1_block_plain(h, p);
}
#else
bool sha1_instructions() { return false; }
void sha1_block(std::uint32_t (&h)[5], const std::uint8_t* p) { sha1_block_plain(h, p); }
#endif

void sha1::block(const std::uint8_t* p) { sha1_block(h, p); }

void sha1::add(std::string_view bytes) {
  if (bytes.empty()) return;  // an empty view's data may be null, which memcpy may not be given
  length += bytes.size();
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t n = bytes.size();
  if (held > 0) {
    const std::size_t take = std::min(n, pending.size() - held);
    std::memcpy(pending.data() + held, p, take);
    held += take;
    p += take;
    n -= take;
    if (held < pending.size()) return;
    block(pending.data());
    held = 0;
  }
  for (; n >= 64; p += 64, n -= 64) block(p);
  if (n > 0) std::memcpy(pending.data(), p, n);
  held = n;
}

std::array<std::uint8_t, 20> sha1::digest() {
  // A 1 bit, zeros up to 56 bytes of the last block, and the length in bits.
  const std::uint64_t bits = length * 8;
  const std::uint8_t one = 0x80;
  add(std::string_view(reinterpret_cast<const char*>(&one), 1));
  const std::uint8_t zero[64] = {};
  const std::size_t pad = held <= 56 ? 56 - held : 120 - held;
  add(std::string_view(reinterpret_cast<const char*>(zero), pad));
  std::uint8_t len[8];
  for (int i = 0; i < 8; ++i) len[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  add(std::string_view(reinterpret_cast<const char*>(len), 8));
  std::array<std::uint8_t, 20> out;
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 4; ++k) out[4 * i + k] = static_cast<std::uint8_t>(h[i] >> (24 - 8 * k));
  return out;
}

namespace {
// The version 5 UUID of a name's SHA-1, given its first 16 bytes: those,
// version and variant set.
uuid version_5(uuid u) {
  u[6] = static_cast<std::uint8_t>((u[6] & 0x0F) | 0x50);  // version 5
  u[8] = static_cast<std::uint8_t>((u[8] & 0x3F) | 0x80);  // the variant of RFC 4122
  return u;
}
uuid uuid_of(sha1& s) {
  const std::array<std::uint8_t, 20> d = s.digest();
  uuid u;
  std::memcpy(u.data(), d.data(), u.size());
  return version_5(u);
}
sha1 in_space(const uuid& space) {
  sha1 s;
  s.add(std::string_view(reinterpret_cast<const char*>(space.data()), space.size()));
  return s;
}
}  // namespace

namespace {
// A name's message is short: with the namespace and the padding it fits in
// one block or two, hashed straight from one buffer.
constexpr std::size_t short_message = 128;

// The version 5 UUID of the message m[0, at): the padding put after it, in
// short_message bytes (at + 9 at most that).
uuid uuid_of_short(std::uint8_t (&m)[short_message], std::size_t at) {
  // A 1 bit, zeros, and the length in bits in the last 8 bytes.
  const std::size_t end = at + 9 <= 64 ? 64 : short_message;
  m[at] = 0x80;
  std::memset(m + at + 1, 0, end - 8 - (at + 1));
  const std::uint64_t bits = std::uint64_t{at} * 8;
  for (int i = 0; i < 8; ++i) m[end - 8 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  for (std::size_t b = 0; b < end; b += 64) sha1_block(h, m + b);
  uuid u;  // the digest's first four words, most significant byte first
  for (std::size_t i = 0; i < 4; ++i) {
    u[4 * i] = static_cast<std::uint8_t>(h[i] >> 24);
    u[4 * i + 1] = static_cast<std::uint8_t>(h[i] >> 16);
    u[4 * i + 2] = static_cast<std::uint8_t>(h[i] >> 8);
    u[4 * i + 3] = static_cast<std::uint8_t>(h[i]);
  }
  return version_5(u);
}

// Appends s to the message at m + at.
std::size_t put(std::uint8_t* m, std::size_t at, std::string_view s) {
  if (!s.empty()) std::memcpy(m + at, s.data(), s.size());  // an empty view's data may be null
  return at + s.size();
}
}  // namespace

uuid uuid_v5(const uuid& space, std::initializer_list<std::string_view> name) {
  std::size_t total = space.size();
  for (const std::string_view piece : name) total += piece.size();
  if (total + 9 > short_message) {
    sha1 s = in_space(space);
    for (const std::string_view piece : name) s.add(piece);
    return uuid_of(s);
  }
  std::uint8_t m[short_message];
  std::size_t at = put(m, 0, {reinterpret_cast<const char*>(space.data()), space.size()});
  for (const std::string_view piece : name) at = put(m, at, piece);
  return uuid_of_short(m, at);
}

namespace {
// A byte's two hexadecimal digits, for each byte.
constexpr std::array<std::array<char, 2>, 256> hex_pairs = [] {
  constexpr char hex[] = "0123456789abcdef";
  std::array<std::array<char, 2>, 256> t{};
  for (std::size_t b = 0; b < t.size(); ++b) t[b] = {hex[b >> 4], hex[b & 15]};
  return t;
}();
}  // namespace

void uuid_text(const uuid& u, char (&out)[uuid_chars]) { uuid_digits(u, out); }

void uuid_digits(const uuid& u, char* out) {
  // Where each byte's two digits go: groups of 8, 4, 4, 4 and 12 digits, a hyphen between.
  static constexpr unsigned char at[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
  for (std::size_t i = 0; i < u.size(); ++i) std::memcpy(out + at[i], hex_pairs[u[i]].data(), 2);
  out[8] = out[13] = out[18] = out[23] = '-';
}

std::string uuid_text(const uuid& u) {
  char t[uuid_chars];
  uuid_text(u, t);
  return {t, uuid_chars};
}

uuid household_uuid(std::string_view surname, std::string_view head, std::string_view first_postal_line) {
  // A line feed parts the three: none of them holds one. The pieces are
  // named one by one, not as a list: a list made just before it is summed
  // would be read back in wider loads than it was stored in, each of which
  // waits for the stores.
  const std::size_t total = household_space.size() + surname.size() + head.size() + first_postal_line.size() + 2;
  if (total + 9 > short_message) return uuid_v5(household_space, {surname, "\n", head, "\n", first_postal_line});
  std::uint8_t m[short_message];
  std::memcpy(m, household_space.data(), household_space.size());
  std::size_t at = put(m, household_space.size(), surname);
  m[at++] = '\n';
  at = put(m, at, head);
  m[at++] = '\n';
  return uuid_of_short(m, put(m, at, first_postal_line));
}

uuid card_uuid(std::string_view index_line, std::span<const std::string_view> rows) {
  // A card's name: "card", then its index line and each row after a line
  // feed, so that no card's name is a household's.
  sha1 s = in_space(household_space);
  s.add("card\n");
  s.add(index_line);
  for (const std::string_view row : rows) {
    s.add("\n");
    s.add(row);
  }
  return uuid_of(s);
}

}  // namespace pewrol
