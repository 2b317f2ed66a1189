// cardcheck.cpp - an independent reader of card files, for the tests.
#include "cardcheck.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {
uint32_t le(const std::string& b, std::size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

std::string fault(const std::string& what, std::size_t at) {
  std::ostringstream s;
  s << what << " at offset " << at;
  return s.str();
}
}  // namespace

std::string check_cardfile(const std::string& b, std::vector<card_read>* cards) {
  constexpr std::size_t entry = 52, row_max = 40;
  if (b.size() < 5) return fault("file shorter than its 5-byte header", 0);
  if (b.compare(0, 3, "MGC") != 0) return fault("no MGC signature", 0);
  const std::size_t n = le(b, 3, 2);
  const std::size_t H = 5 + entry * n;
  if (b.size() < H) return fault("index runs past the end of the file", b.size());
  if (b.size() > 0x7fffffffu) return fault("file over 2^31 - 1 bytes", 0);

  std::vector<card_read> got;
  std::size_t next = H;  // where the next card's block must begin
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t e = 5 + entry * i;
    for (std::size_t k = 0; k < 6; ++k)
      if (b[e + k] != 0) return fault("reserved bytes of an index entry not zero", e + k);
    if (b[e + 10] != 0) return fault("flag byte of an index entry not zero", e + 10);
    const std::size_t text = e + 11;
    std::size_t nul = b.find('\0', text);
    if (nul == std::string::npos || nul >= text + 41) return fault("index line without its NUL", text);
    for (std::size_t k = nul; k < text + 41; ++k)
      if (b[k] != 0) return fault("index line not zero-padded", k);
    card_read c;
    c.index = b.substr(text, nul - text);

    const std::size_t off = le(b, e + 6, 4);
    if (off != next) return fault("card block not where the one before ended", e + 6);
    if (off + 4 > b.size()) return fault("card block runs past the end of the file", off);
    if (le(b, off, 2) != 0) return fault("card has a bitmap", off);
    const std::size_t len = le(b, off + 2, 2);
    const std::size_t body = off + 4;
    if (body + len > b.size()) return fault("card text runs past the end of the file", off + 2);
    for (std::size_t p = body; p < body + len;) {
      std::size_t crlf = b.find("\r\n", p);
      if (crlf == std::string::npos || crlf + 2 > body + len) return fault("card row without its CR LF", p);
      if (crlf - p > row_max) return fault("card row over 40 characters", p);
      c.rows.push_back(b.substr(p, crlf - p));
      p = crlf + 2;
    }
    next = body + len;
    got.push_back(std::move(c));
  }
  if (next != b.size()) return fault("bytes after the last card", next);
  if (cards) *cards = std::move(got);
  return "";
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();  // in one pass: the iterators are slow on large files in a debug build
  return bytes.str();
}
