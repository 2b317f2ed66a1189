// household/ - a household as the directory printed it, its text in the outputs' forms, and what a run notes.
//
// uid.h - the identifier a contacts program keeps a household by: the same
// for the same household from run to run, and when only its phones or
// e-mails change. A name-based UUID (RFC 4122, version 5: SHA-1 of a
// namespace of pewrol's own and the name) of its surname, its head and its
// first postal line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace pewrol {

// SHA-1 (FIPS 180-4) of bytes given in pieces of any size.
class sha1 {
public:
  void add(std::string_view bytes);
  std::array<std::uint8_t, 20> digest();  // once, after the last add()

private:
  void block(const std::uint8_t* p);
  std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::array<std::uint8_t, 64> pending{};
  std::size_t held = 0;        // bytes in `pending`
  std::uint64_t length = 0;    // bytes added in all
};

// One 64-byte block into the hash state h: with the processor's SHA
// instructions where it has them (x86 with the SHA extensions), else with
// sha1_block_plain(), which defines what it gives.
void sha1_block(std::uint32_t (&h)[5], const std::uint8_t* p);
void sha1_block_plain(std::uint32_t (&h)[5], const std::uint8_t* p);
// Whether sha1_block() uses the SHA instructions on this processor.
bool sha1_instructions();

using uuid = std::array<std::uint8_t, 16>;

// The version 5 UUID of `name` in the namespace `space`: of the pieces of
// `name` one after the other.
uuid uuid_v5(const uuid& space, std::initializer_list<std::string_view> name);
// As text: 8-4-4-4-12 hexadecimal digits, in small letters.
inline constexpr std::size_t uuid_chars = 36;
void uuid_text(const uuid& u, char (&out)[uuid_chars]);
void uuid_digits(const uuid& u, char* out);  // the same at out[0, uuid_chars)
std::string uuid_text(const uuid& u);

// A household's UUID, from its surname, head and first postal line (UTF-8;
// empty where it has none). Its UID is "urn:uuid:" and the UUID as text.
uuid household_uuid(std::string_view surname, std::string_view head, std::string_view first_postal_line);
// A card's UUID, in the same namespace, from its index line and the rows of
// its text.
uuid card_uuid(std::string_view index_line, std::span<const std::string_view> rows);

}  // namespace pewrol
