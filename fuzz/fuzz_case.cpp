// fuzz_case.cpp - the head of a fuzzing input, read and written.
#include "fuzz_case.h"

#include <algorithm>

#include "household/codepage.h"

namespace fuzzing {

using pewrol::directory_text;

namespace {
constexpr std::size_t most_text = 96 << 10;  // a repeated text is cut here
constexpr std::size_t most_cut = 256;        // reads cut to the schedule's sizes; those after get all they ask
constexpr call kinds[] = {call::create, call::write, call::sync, call::commit, call::settle, call::read, call::remove};
constexpr directory_text texts[] = {directory_text::bytes, directory_text::cp437, directory_text::cp850,
                                    directory_text::utf8};

// The place of v in the table t.
template <class T, std::size_t N>
int place(const T (&t)[N], T v) {
  return static_cast<int>(std::find(std::begin(t), std::end(t), v) - std::begin(t));
}
}  // namespace

std::string fuzz_case::text_bytes() const {
  if (repeats == 1 || body.empty()) return body;
  const std::size_t n = std::min(repeats, std::max<std::size_t>(most_text / body.size(), 1));
  std::string t;
  t.reserve(n * body.size());
  for (std::size_t i = 0; i < n; ++i) t += body;
  return t;
}

fuzz_case read_case(const uint8_t* data, std::size_t size) {
  uint8_t h[head_size] = {};
  std::copy(data, data + std::min(size, head_size), h);
  fuzz_case c;
  c.text = texts[h[0] & 3];
  const int e = h[0] >> 2 & 7;
  c.encode = e <= 4 ? static_cast<encoding>(e) : encoding::as_is;
  c.from_stdin = h[0] >> 5 & 1;
  c.spelling = h[0] >> 6;
  c.refused = h[1];
  c.max_cards = h[1] < 250 ? h[1] : h[1] == 250 ? 599 : h[1] == 251 ? 65535 : 0;
  c.reads = h[2];
  c.fault = (h[3] & 7) != 0;
  if (c.fault) c.fault_kind = kinds[(h[3] & 7) - 1];
  c.fault_at = 1 + h[4] + 256 * (h[3] >> 3);
  c.window = h[5];
  c.card_memory_set = h[6] != 0;
  c.card_memory = h[6] ? std::size_t(h[6] - 1) * 64 : 0;
  const int r = h[7] & 15;
  c.repeats = r == 11 ? 16 : 1;
  c.strays = h[7] >> 4 & 3;
  c.names = h[7] >> 6;
  if (size > head_size) c.body.assign(reinterpret_cast<const char*>(data) + head_size, size - head_size);
  return c;
}

std::string write_case(const fuzz_case& c) {
  uint8_t h[head_size] = {};
  h[0] = static_cast<uint8_t>(place(texts, c.text) | static_cast<int>(c.encode) << 2 | c.from_stdin << 5 |
                              c.spelling << 6);
  if (c.spelling == 3) h[1] = static_cast<uint8_t>(c.refused);
  else h[1] = static_cast<uint8_t>(c.max_cards == 599 ? 250 : c.max_cards == 65535 ? 251 : c.max_cards);
  h[2] = c.reads;
  if (c.fault) {
    h[3] = static_cast<uint8_t>((place(kinds, c.fault_kind) + 1) | ((c.fault_at - 1) / 256) << 3);
    h[4] = static_cast<uint8_t>((c.fault_at - 1) % 256);
  }
  h[5] = static_cast<uint8_t>(c.window);
  h[6] = c.card_memory_set ? static_cast<uint8_t>(c.card_memory / 64 + 1) : 0;
  const int r = c.repeats == 16 ? 11 : 0;
  h[7] = static_cast<uint8_t>(r | c.strays << 4 | c.names << 6);
  return std::string(reinterpret_cast<const char*>(h), head_size) + c.body;
}

file_names names_of(const fuzz_case& c, const std::string& folder) {
  switch (c.names) {
    case 1: return {folder + "dir.txt", folder + ".cards", folder + ".cards-", ""};  // a leading dot starts no extension
    case 2: return {folder + "out-2.crd", folder + "out.crd", folder + "out-", ".crd"};  // a part would be the directory
    case 3: return {folder + "v1.0/dir.txt", folder + "v1.0/out", folder + "v1.0/out-", ""};  // a dot in a folder
    default: return {folder + "dir.txt", folder + "out.crd", folder + "out-", ".crd"};
  }
}

std::string encoded(const std::string& t, encoding e) {
  if (e == encoding::as_is) return t;
  std::string out;
  out.reserve(t.size() * 2 + 3);
  if (e == encoding::utf8_mark) out = "\xEF\xBB\xBF";
  if (e == encoding::utf16le) out = "\xFF\xFE";
  if (e == encoding::utf16be) out = "\xFE\xFF";
  for (char b : t) {
    const char32_t u = pewrol::from_cp1252(static_cast<unsigned char>(b));  // U+FFFD for the five undefined bytes
    if (e == encoding::utf8 || e == encoding::utf8_mark) {
      if (u < 0x80) out += b;
      else pewrol::put_utf8(out, u);
    } else {
      const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
      const char unit[2] = {e == encoding::utf16le ? lo : hi, e == encoding::utf16le ? hi : lo};
      out.append(unit, 2);
    }
  }
  return out;
}

std::uint32_t read_sizes::random() {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

std::size_t read_sizes::next(std::size_t n) {
  ++count;
  const unsigned kind = s & 15, more = s >> 4;
  std::size_t m = n;
  if (s == 0 || count > most_cut) m = n;
  else if (kind <= 12) m = 1 + random() % (std::size_t(4) << kind);  // 1 to 2^(kind + 2) bytes
  else if (kind == 13) m = more + 1;                                   // always the same few
  else if (kind == 14) m = count % 2 ? 1 : n;                          // one byte, then all, in turn
  else m = count == 1 ? more + 1 : n;                                  // a short first read, then all
  return std::min(m, n);
}

}  // namespace fuzzing
