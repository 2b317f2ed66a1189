// fuzz_case.h - what one fuzzing input asks for: its first bytes choose the
// run, the rest is the directory text.
//
// The head is eight bytes; a byte the input does not reach reads as 0, and
// a head of zeros is the plain run: `pewrol dir.txt out.crd`, the file read
// as it stands, every read handed all it asks for, nothing failed.
//
//   byte 0  bits 0-1  --codepage: none, 437, 850, utf-8
//           bits 2-4  how the text is written before the run: as it stands; as
//                     UTF-8, UTF-16LE or UTF-16BE with a byte-order mark; as
//                     UTF-8 without one, read with --codepage utf-8 (5-7: as
//                     it stands)
//           bit 5     the directory comes from standard input ("-")
//           bits 6-7  the command line: "--name VALUE"; "--name=VALUE"; "--"
//                     before the file names and one more argument after them;
//                     a command line the program refuses or answers without
//                     converting (byte 1 picks it)
//   byte 1  --max-cards: 0 none, 1-249 that many, 250: 599, 251: 65535, 252-255 none
//   byte 2  the sizes of the reads of the directory file: 0 all a read asks
//           for, else a schedule of its own (read_sizes)
//   byte 3  bits 0-2: the kind of call that fails (none, create, write, sync,
//           commit, settle, read, remove); bits 3-7 and byte 4: which call of
//           that kind, k = 1 + byte 4 + 256 * (bits 3-7)
//   byte 5  the reader's page window: 0 the program's, else that many lines
//   byte 6  card data held in memory before a spool file: 0 the program's
//           32 MiB, else (byte 6 - 1) * 64 bytes
//   byte 7  bits 0-3: 11, the text repeated 16 times (to 96 KiB at most;
//           on the disk only), else once; bits 4-5: the card files of
//           an earlier run's parts already there (NAME-1 to NAME-k); bits
//           6-7: the file names (file_names)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "failing_platform.h"
#include "cli/options.h"

namespace fuzzing {

constexpr std::size_t head_size = 8;

// How the check writes the directory text before the run.
enum class encoding { as_is, utf8_mark, utf16le, utf16be, utf8 };

// The directory file's name and the card file's, and the names of the card
// file's parts: part_head + k + part_tail.
struct file_names {
  std::string dir, out, part_head, part_tail;
  std::string part(std::size_t k) const { return part_head + std::to_string(k) + part_tail; }
};

struct fuzz_case {
  pewrol::directory_text text = pewrol::directory_text::bytes;  // --codepage
  encoding encode = encoding::as_is;
  bool from_stdin = false;
  int spelling = 0;      // 0-2: how the options are written; 3: the command line `refused` of a table
  int refused = 0;
  std::size_t max_cards = 0;  // --max-cards; 0 for none
  std::uint8_t reads = 0;     // the read schedule
  call fault_kind = call::create;
  bool fault = false;         // the fault_at-th call of fault_kind fails
  int fault_at = 0;
  std::size_t window = 0;     // 0: the program's
  std::size_t card_memory = 0;
  bool card_memory_set = false;
  std::size_t repeats = 1;
  std::size_t strays = 0;     // parts of an earlier run already there
  int names = 0;
  std::string body;           // the directory text, once

  std::string text_bytes() const;  // the body as many times as it is repeated
};

fuzz_case read_case(const uint8_t* data, std::size_t size);
// The head that reads back as `c` (for the parts of it a head can say), then its body.
std::string write_case(const fuzz_case& c);

// The names of the files, under `folder` (empty, or a path ending in '/').
file_names names_of(const fuzz_case& c, const std::string& folder);

// The 8-bit text t written as the encoding says (Windows-1252 to Unicode).
std::string encoded(const std::string& t, encoding e);

// The sizes the reads of the directory file hand back: each read gets at
// most next(n) of the n bytes it asks for. Schedule 0 gives all; the low
// four bits k of any other pick a kind of schedule and the high four bits h
// vary it: k up to 12, random sizes from 1 to 2^(k + 2) bytes; 13, h + 1
// bytes each; 14, one byte and all in turn; 15, h + 1 bytes first, then all.
// After 256 reads every read gets all it asks for, so that a long text
// read a byte at a time takes no longer than a short one.
class read_sizes {
public:
  explicit read_sizes(std::uint8_t schedule) : s(schedule), state(0x9E3779B9u ^ schedule) {}
  std::size_t next(std::size_t n);

private:
  std::uint32_t random();
  std::uint8_t s;
  std::uint32_t state;
  std::size_t count = 0;
};

}  // namespace fuzzing
