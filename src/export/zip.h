// export/ - the households written in the formats other programs read: spreadsheets, contacts, data.
//
// zip.h - a ZIP archive of files stored as they are (no compression), the
// container of a workbook. Each file's CRC-32 and size stand in its local
// header, before its bytes, so that a reader going through the archive from
// its start (a stream reader) finds them where it looks first: the writer is
// handed each file whole, in pieces it need not join. Every file is dated
// 1980-01-01 00:00, the first day a ZIP date holds, and no other trace of the
// run goes in: the same files give the same archive, byte for byte, on every
// host.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/byte_sink.h"

namespace pewrol {

// The CRC-32 of ZIP (polynomial 0xEDB88320, bits reflected) of `bytes`,
// continuing `crc`, the CRC of the bytes before them (0 for none).
// crc32_plain takes one byte at a time through one table and is the
// definition; crc32_fast takes sixteen at a time through sixteen tables, and the
// tests hold the two equal at every length and alignment.
std::uint32_t crc32_plain(std::uint32_t crc, std::string_view bytes);
std::uint32_t crc32_fast(std::uint32_t crc, std::string_view bytes);
inline std::uint32_t crc32(std::uint32_t crc, std::string_view bytes) { return crc32_fast(crc, bytes); }

class zip_writer {
public:
  enum class failure {
    none,
    too_large,       // the archive would pass most_size bytes (4 GiB - 1)
    too_many_files,  // more than 65,535
    bad_name,        // empty, longer than 65,535 bytes, or the name of a file already added
    finished,        // a file added after finish()
  };

  // What 32-bit sizes and offsets hold: the largest archive written. A test
  // may give a smaller limit, to reach it with a few bytes.
  static constexpr std::uint64_t most_size = 0xFFFFFFFF;

  explicit zip_writer(byte_sink& out, std::uint64_t limit = most_size) : sink(out), most(limit < most_size ? limit : most_size) {}

  // Adds the file `name` (a path with '/' between its folders, UTF-8),
  // whose bytes are `pieces` one after the other. False, with nothing
  // written, when the archive cannot take it: see why(). A failure is
  // final: every later call fails too.
  bool add(std::string_view name, std::span<const std::string_view> pieces);
  bool add(std::string_view name, std::string_view bytes) { return add(name, std::span(&bytes, 1)); }

  // Writes the central directory and its end record: the archive is whole.
  // False after a failure of add(), or a second time; the bytes the sink has
  // then are no archive, and are to be thrown away. A file is taken only when
  // the whole archive, its central directory included, still fits in 32-bit
  // sizes, so finish() has nothing left that could pass them.
  bool finish();

  failure why() const { return failed; }
  std::uint64_t size() const { return offset; }  // the bytes given to the sink so far

private:
  bool fail(failure f) {
    failed = f;
    return false;
  }

  byte_sink& sink;
  const std::uint64_t most;
  std::string central;                  // the central directory's records, one a file, in order
  std::unordered_set<std::string> names;
  std::uint64_t offset = 0;             // where the next local header goes
  std::uint32_t files = 0;
  failure failed = failure::none;
  bool done = false;
};

}  // namespace pewrol
