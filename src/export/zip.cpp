// export/ - the households written in the formats other programs read: spreadsheets, contacts, data.
//
// zip.cpp - the archive's records, as the ZIP format (PKWARE's APPNOTE) lays
// them out: for each file a local header and its bytes, then a central
// directory of one record a file, then the end record that says where the
// directory is. Every integer little-endian, written byte by byte.
#include "export/zip.h"

#include <array>

namespace pewrol {

namespace {

constexpr std::uint32_t polynomial = 0xEDB88320;

// tables[0] is the CRC of each byte value; tables[k] the CRC of that byte
// followed by k zero bytes, so that sixteen bytes are taken in one step.
constexpr std::size_t step = 16;
constexpr auto tables = [] {
  std::array<std::array<std::uint32_t, 256>, step> t{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? polynomial ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (std::size_t k = 1; k < step; ++k)
    for (std::size_t n = 0; n < 256; ++n) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  return t;
}();

// Four bytes as the little-endian number they spell, on any host.
std::uint32_t le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

constexpr std::uint32_t local_signature = 0x04034B50, central_signature = 0x02014B50, end_signature = 0x06054B50;
constexpr std::size_t local_size = 30, central_size = 46, end_size = 22;  // each record without its name
constexpr std::uint32_t most_files = 0xFFFF;
constexpr std::uint16_t needs_version = 10;        // 1.0: files stored as they are
constexpr std::uint16_t made_by = 3 << 8 | 20;     // on Unix, by version 2.0: no reader takes the names for a DOS code page
constexpr std::uint16_t utf8_name = 0x0800;        // the name is UTF-8 (flag bit 11)
constexpr std::uint16_t dos_time = 0;              // 00:00:00
constexpr std::uint16_t dos_date = 0 << 9 | 1 << 5 | 1;  // 1980-01-01
constexpr std::uint32_t plain_file = 0100644u << 16;     // a regular file, rw-r--r--, in the external attributes

void put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

bool ascii(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::uint32_t crc32_plain(std::uint32_t crc, std::string_view bytes) {
  crc = ~crc;
  for (const char b : bytes) crc = tables[0][(crc ^ static_cast<unsigned char>(b)) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t crc32_fast(std::uint32_t crc, std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  crc = ~crc;
  for (; n >= step; p += step, n -= step) {
    // Each byte through the table of the bytes that follow it in the step.
    std::uint32_t next = 0;
    for (std::size_t w = 0; w < step / 4; ++w) {
      const std::uint32_t word = le32(p + 4 * w) ^ (w == 0 ? crc : 0);
      const std::size_t after = step - 4 * w - 1;
      next ^= tables[after][word & 0xFF] ^ tables[after - 1][(word >> 8) & 0xFF] ^
              tables[after - 2][(word >> 16) & 0xFF] ^ tables[after - 3][word >> 24];
    }
    crc = next;
  }
  for (; n > 0; ++p, --n) crc = tables[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

bool zip_writer::add(std::string_view name, std::span<const std::string_view> pieces) {
  if (failed != failure::none) return false;
  if (done) return fail(failure::finished);
  if (name.empty() || name.size() > 0xFFFF || names.contains(std::string(name))) return fail(failure::bad_name);
  if (files == most_files) return fail(failure::too_many_files);
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  for (const std::string_view p : pieces) {
    size += p.size();
    if (size > most) return fail(failure::too_large);
  }
  // The whole archive as it would then be: what is written, this file, the
  // central directory with its record, the end record.
  const std::uint64_t whole = offset + local_size + name.size() + size + central.size() + central_size + name.size() +
                              end_size;
  if (whole > most) return fail(failure::too_large);
  for (const std::string_view p : pieces) crc = crc32(crc, p);

  // The fields the local header and the central record share: the version
  // needed, the flags, the method (0, stored), the time and date, the CRC,
  // both sizes (the same: stored), the name's length, no extra field.
  std::string shared;
  put16(shared, needs_version);
  put16(shared, ascii(name) ? 0 : utf8_name);
  put16(shared, 0);
  put16(shared, dos_time);
  put16(shared, dos_date);
  put32(shared, crc);
  put32(shared, static_cast<std::uint32_t>(size));
  put32(shared, static_cast<std::uint32_t>(size));
  put16(shared, static_cast<std::uint16_t>(name.size()));
  put16(shared, 0);

  std::string local;
  put32(local, local_signature);
  local += shared;
  local += name;
  sink.write(local);
  for (const std::string_view p : pieces)
    if (!p.empty()) sink.write(p);

  // Then no comment, disk 0, no internal attributes, the external ones, and
  // where the local header is.
  put32(central, central_signature);
  put16(central, made_by);
  central += shared;
  put16(central, 0);
  put16(central, 0);
  put16(central, 0);
  put32(central, plain_file);
  put32(central, static_cast<std::uint32_t>(offset));
  central += name;

  names.emplace(name);
  offset += local.size() + size;
  ++files;
  return true;
}

bool zip_writer::finish() {
  if (failed != failure::none) return false;
  if (done) return fail(failure::finished);
  done = true;
  // This disk and the central directory's (0), its records on this disk and
  // in all, its size and where it begins, no comment.
  std::string end;
  put32(end, end_signature);
  put16(end, 0);
  put16(end, 0);
  put16(end, static_cast<std::uint16_t>(files));
  put16(end, static_cast<std::uint16_t>(files));
  put32(end, static_cast<std::uint32_t>(central.size()));
  put32(end, static_cast<std::uint32_t>(offset));
  put16(end, 0);
  sink.write(central);
  sink.write(end);
  offset += central.size() + end.size();
  central.clear();
  return true;
}

}  // namespace pewrol
