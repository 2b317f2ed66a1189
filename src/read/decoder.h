// read/ - the reader: the directory file's bytes to lines, lines to pages, and a page's columns to households.
//
// decoder.h - a directory file an editor saved again as Unicode, read as the
// 8-bit file it was: one Windows-1252 byte a character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "household/codepage.h"
#include "platform/platform.h"
#include "read/host.h"

namespace pewrol {

// The run of bytes below 0x80 at the start of [p, p + n): plain ASCII, the
// bulk of a directory, passed over while no character is open. ascii_run
// takes 128 and 64 bytes at a time, then words of eight bytes; plain_ascii_run takes
// a byte at a time and defines it.
std::size_t ascii_run(const unsigned char* p, std::size_t n);
std::size_t plain_ascii_run(const unsigned char* p, std::size_t n);
// The run of bytes below 0x80 other than Ctrl-Z at the start of [p, p + n):
// what the UTF-8 judge passes over, where the host has AVX2, 128 bytes at a
// time (avx2_text_run()); plain_text_run() takes a byte at a time and
// defines it.
std::size_t plain_text_run(const unsigned char* p, std::size_t n);
#if defined(PEWROL_AVX2)
std::size_t avx2_text_run(const unsigned char* p, std::size_t n);
#endif

// What the start of the file showed.
enum class text_form { bytes, utf8, utf16le, utf16be };

// Whether a file read as 8-bit bytes is UTF-8 all the same, as an editor
// saves a file again: its bytes from 0x80 up, before the Ctrl-Z that ends a
// directory, all form whole UTF-8 characters, and there is one at least.
// Plain ASCII reads the same either way, and is not said to be UTF-8. The
// bytes are given as the file is read, in pieces of any size: where the
// pieces end changes nothing.
class utf8_judge {
public:
  void feed(const char* p, std::size_t n);  // the file's next n bytes
  // The verdict on the bytes given so far. `at_end`: the file ended after
  // them, so that a character they cut off counts against it; otherwise it is
  // not judged.
  bool looks_utf8(bool at_end) const { return seen && !bad && (need == 0 || !at_end); }

private:
  // feed() of n bytes up to the Ctrl-Z `ends` says ends them (true: a
  // byte that `run` stops at may be one), passing over what `run` does.
  template <class Run>
  void judge(const unsigned char* p, std::size_t n, bool ends, Run run);

  unsigned need = 0;              // continuation bytes still to come
  unsigned lo = 0x80, hi = 0xBF;  // the range of the next one
  bool seen = false;              // a whole character from 0x80 up
  bool bad = false;               // a byte that forms no UTF-8
  bool stopped = false;           // a Ctrl-Z, or a bad byte: nothing after it is judged
};

// The characters of a Unicode file that its 8-bit text shows as '?' (those
// with no Windows-1252 form, and U+FFFD for each sequence that is no valid
// character), each with its place in that text: the exports write them in
// place of the '?'.
class replaced_chars {
public:
  void add(std::uint64_t place, char32_t c) { list.push_back({place, c}); }
  // The character the '?' at `place` stands for: '?' itself when it is one
  // of the file's own.
  char32_t at(std::uint64_t place) const;
  // The places before `place` are asked for no more.
  void drop_before(std::uint64_t place) {
    while (!list.empty() && list.front().place < place) list.pop_front();
  }
  bool empty() const { return list.empty(); }

private:
  struct replaced {
    std::uint64_t place;
    char32_t c;
  };
  std::deque<replaced> list;  // in the order of their places
};

// Reads another input and hands on its text as Windows-1252 bytes.
//
// The file's first bytes are read at the first call of read() or form(). A
// file that starts with a byte-order mark (FF FE, FE FF: UTF-16 of that byte order; EF BB BF: UTF-8) is
// decoded and the mark dropped; an unmarked file is decoded as UTF-8 when
// `utf8` is set, and otherwise handed on byte for byte, untouched. A character
// with no Windows-1252 form, and every invalid or cut-off sequence, becomes one
// '?', counted in `count`. A Ctrl-Z ends the decoded text, as it ends a DOS
// text file: it is handed on, and nothing after it is decoded or counted. A
// character may be split across the reads of the file underneath: the
// decoding does not depend on where the reads end. A read of the file that
// fails fails the next call of read(), before any byte it holds back is
// handed on, a Ctrl-Z among them or not.
class decoding_input : public input {
public:
  decoding_input(std::unique_ptr<input> in, bool utf8, unmapped_count& count);
  status read(char* p, std::size_t n, std::size_t& got) override;  // as input::read
  text_form form();  // what the file's start showed
  // Keeps, from now on, the character each '?' of the decoded text stands
  // for (for the runs that write the households in Unicode): until then, and
  // for a file handed on byte for byte, none is kept.
  void keep_replaced() { keeping = true; }
  replaced_chars& replaced() { return kept; }
  // True when the file is handed on byte for byte (no mark, and not read as
  // UTF-8) and what it has handed on so far looks like UTF-8 (utf8_judge).
  bool looks_utf8() const {
    return started && how == text_form::bytes && judge.looks_utf8((eof && pos == end) || judged_to_end);
  }

private:
  void start();  // reads the first bytes and looks for a mark, once
  bool more();  // reads more of the file behind what is held; false at its end or on an error
  std::size_t decode_one(const unsigned char* s, std::size_t avail, char32_t& c) const;

  std::unique_ptr<input> in;
  unmapped_count& count;
  bool utf8;                  // an unmarked file is UTF-8
  bool started = false;
  text_form how = text_form::bytes;
  std::vector<char> buf;      // bytes read, not yet decoded: [pos, end)
  std::size_t pos = 0, end = 0;
  bool filled = false;        // the last read filled the room it was given
  bool eof = false;           // the file underneath has ended
  bool ended = false;         // a Ctrl-Z ended the text
  bool error = false;         // a read of it failed
  status failure;             // how
  utf8_judge judge;           // of the bytes handed on as they are
  bool judged_to_end = false; // the judge has had the file's last byte
  bool keeping = false;       // the replaced characters are kept
  replaced_chars kept;
  std::uint64_t handed = 0;   // bytes of decoded text handed on so far
};

}  // namespace pewrol
