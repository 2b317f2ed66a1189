// cardlist.cpp - reading a card file strictly, and printing it as UTF-8 text.
#include "cardlist.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "cardformat.h"
#include "codepage.h"
#include "messages.h"
#include "platform.h"

namespace pewrol {

namespace {
constexpr std::size_t head_size = header_size(0);  // signature and card count
constexpr std::size_t picture_head = 8;  // width, height, x and y ahead of a picture's bits
constexpr char32_t replacement = 0xFFFD;

struct card_view {
  std::string_view index;
  bool picture;
  std::string_view text;
};

// The little-endian numbers of the file, at byte `at` of b.
const unsigned char* at_byte(std::string_view b, std::size_t at) {
  return reinterpret_cast<const unsigned char*>(b.data()) + at;
}
std::size_t le16(std::string_view b, std::size_t at) { return get16(at_byte(b, at)); }
std::size_t le32(std::string_view b, std::size_t at) { return get32(at_byte(b, at)); }

// The cards of b, or in `fault` what keeps b from being read as a card file.
std::vector<card_view> read_cards(std::string_view b, std::string& fault) {
  std::vector<card_view> cards;
  if (b.substr(0, 3) != signature) {
    fault = "it does not begin with MGC";
    return cards;
  }
  if (b.size() < head_size) {
    fault = "it ends inside its header";
    return cards;
  }
  const std::size_t n = le16(b, 3);
  const std::size_t index_end = head_size + sizeof(chdr) * n;
  if (index_end > b.size()) {
    fault = "its index of " + std::to_string(n) + " cards runs past the end of the file";
    return cards;
  }
  cards.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t e = head_size + sizeof(chdr) * i;
    std::string_view index = b.substr(e + offsetof(chdr, text), sizeof(chdr::text));
    index = index.substr(0, index.find('\0'));

    const std::string card = "card " + std::to_string(i + 1);
    std::size_t at = le32(b, e + offsetof(chdr, loffset));
    if (at < index_end) {
      fault = "the data of " + card + " begin inside the index";
      return {};
    }
    // Sizes are added to at only after they are known to fit in what is left.
    if (at > b.size() || b.size() - at < 2) {
      fault = "the data of " + card + " begin past the end of the file";
      return {};
    }
    const std::size_t bits = le16(b, at);
    at += 2;
    if (bits != 0) {
      if (b.size() - at < picture_head + bits) {
        fault = "the picture on " + card + " runs past the end of the file";
        return {};
      }
      at += picture_head + bits;
    }
    if (b.size() - at < 2) {
      fault = "the text of " + card + " runs past the end of the file";
      return {};
    }
    const std::size_t len = le16(b, at);
    at += 2;
    if (b.size() - at < len) {
      fault = "the text of " + card + " runs past the end of the file";
      return {};
    }
    cards.push_back({index, bits != 0, b.substr(at, len)});
  }
  return cards;
}

// s as UTF-8, every control character and undefined byte as U+FFFD.
std::string shown(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    put_utf8(r, b < 0x20 || b == 0x7F ? replacement : from_cp1252(b));
  }
  return r;
}
}  // namespace

int list_cards(std::string_view bytes, const std::string& name, std::ostream& out) {
  std::string fault;
  const std::vector<card_view> cards = read_cards(bytes, fault);
  if (!fault.empty()) {
    say(out, msg::not_a_card_file, name, fault);
    return 2;
  }
  std::size_t number = 0;
  for (const card_view& c : cards) {
    out << ++number << ". " << shown(c.index) << "\n";
    if (c.picture) out << "    [picture]\n";
    // Each CR LF ends a row; what follows the last one, if anything, is a row too.
    for (std::string_view t = c.text; !t.empty();) {
      const std::size_t crlf = t.find("\r\n");
      out << "    " << shown(t.substr(0, crlf)) << "\n";
      t = crlf == std::string_view::npos ? std::string_view() : t.substr(crlf + 2);
    }
    out << "\n";
  }
  out << cards.size() << " cards\n";
  return 0;
}

int list_card_file(platform& sys, const std::string& name, std::ostream& out) {
  opened<input> in = name == "-" ? sys.standard_input() : sys.open(name);
  if (!in.file) {
    say_failed(out, in.why, msg::file_open_failed, name);
    return 3;
  }
  std::string bytes;
  std::vector<char> buf(1 << 16);
  for (;;) {
    std::size_t got = 0;
    if (const status s = in.file->read(buf.data(), buf.size(), got); !s.ok()) {
      say_failed(out, s, msg::read_failed, name);
      return 3;
    }
    if (got == 0) break;
    bytes.append(buf.data(), got);
  }
  return list_cards(bytes, name, out);
}

}  // namespace pewrol
