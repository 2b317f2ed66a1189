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
constexpr std::size_t head = header_size(0);  // signature and card count
constexpr std::size_t picture_head = 8;       // width, height, x and y ahead of a picture's bits

constexpr char32_t replacement = 0xFFFD;

// Reads the file's numbers in order from a place in it. A read that would run
// past the end reads nothing, and neither does any read after it: overrun()
// then says so, and the caller names the part of the card it was in.
class cursor {
public:
  cursor(std::string_view b, std::size_t at) : b_(b), at_(at) {}  // at <= b.size()
  std::size_t at() const { return at_; }
  bool overrun() const { return overrun_; }
  std::uint32_t u16() { return fits(2) ? get16(step(2)) : 0; }
  std::uint32_t u32() { return fits(4) ? get32(step(4)) : 0; }
  void skip(std::uint64_t n) {
    if (fits(n)) at_ += static_cast<std::size_t>(n);
  }
  std::string_view take(std::size_t n) {
    if (!fits(n)) return {};
    at_ += n;
    return b_.substr(at_ - n, n);
  }

private:
  bool fits(std::uint64_t n) {
    if (!overrun_ && b_.size() - at_ >= n) return true;
    overrun_ = true;
    return false;
  }
  const unsigned char* step(std::size_t n) {
    at_ += n;
    return reinterpret_cast<const unsigned char*>(b_.data()) + at_ - n;
  }

  std::string_view b_;
  std::size_t at_;
  bool overrun_ = false;
};

card_deck refused(card_fault fault, std::string what) {
  card_deck d;
  d.fault = fault;
  d.what = std::move(what);
  return d;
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

card_deck read_card_file(std::string_view b) {
  if (b.substr(0, 3) != signature) return refused(card_fault::damaged, "it does not begin with MGC");
  if (b.size() < head) return refused(card_fault::damaged, "it ends inside its header");
  const std::size_t n = get16(reinterpret_cast<const unsigned char*>(b.data()) + head - 2);
  const std::size_t index_end = head + sizeof(chdr) * n;
  if (index_end > b.size())
    return refused(card_fault::damaged,
                   "its index of " + std::to_string(n) + " cards runs past the end of the file");

  const auto card_no = [](std::size_t k) { return "card " + std::to_string(k); };
  card_deck d;
  d.cards.reserve(n);
  std::size_t start = index_end;  // where the card before began
  std::size_t end = index_end;    // and ended: the next one may begin there
  for (std::size_t i = 0; i < n; ++i) {
    cursor entry(b, head + sizeof(chdr) * i);
    entry.skip(offsetof(chdr, loffset));
    const std::size_t at = entry.u32();
    entry.skip(offsetof(chdr, text) - offsetof(chdr, loffset) - sizeof(chdr::loffset));
    stored_card card;
    card.index = entry.take(sizeof(chdr::text));
    card.index = card.index.substr(0, card.index.find('\0'));

    const std::string name = card_no(i + 1);
    if (at < index_end) return refused(card_fault::damaged, "the data of " + name + " begin inside the index");
    // Cards that shared or overlapped their data would have a file print
    // far more than it holds.
    if (at < start)
      return refused(card_fault::damaged, "the data of " + name + " come before those of " + card_no(i));
    if (at < end) return refused(card_fault::damaged, "the data of " + name + " begin inside those of " + card_no(i));
    if (at > b.size()) return refused(card_fault::damaged, "the data of " + name + " begin past the end of the file");

    cursor c(b, at);
    const std::uint32_t bits = c.u16();
    if (c.overrun()) return refused(card_fault::damaged, "the data of " + name + " begin past the end of the file");
    if (bits != 0) {
      c.skip(picture_head + bits);
      if (c.overrun())
        return refused(card_fault::damaged, "the picture on " + name + " runs past the end of the file");
      card.art = card_art::picture;
    }
    card.text = c.take(c.u16());
    if (c.overrun()) return refused(card_fault::damaged, "the text of " + name + " runs past the end of the file");
    d.cards.push_back(card);
    start = at;
    end = c.at();
  }
  return d;
}

int report_refusal(const card_deck& deck, const std::string& name, std::ostream& out) {
  switch (deck.fault) {
    case card_fault::none:
      return 0;
    case card_fault::damaged:
      say(out, msg::not_a_card_file, name, deck.what);
      return 2;
  }
  return 2;
}

int list_cards(std::string_view bytes, const std::string& name, std::ostream& out) {
  const card_deck deck = read_card_file(bytes);
  if (const int status = report_refusal(deck, name, out)) return status;
  std::size_t number = 0;
  for (const stored_card& c : deck.cards) {
    out << ++number << ". " << shown(c.index) << "\n";
    if (c.art == card_art::picture) out << "    [picture]\n";
    // Each CR LF ends a row; what follows the last one, if anything, is a row too.
    for (std::string_view t = c.text; !t.empty();) {
      const std::size_t crlf = t.find("\r\n");
      out << "    " << shown(t.substr(0, crlf)) << "\n";
      t = crlf == std::string_view::npos ? std::string_view() : t.substr(crlf + 2);
    }
    out << "\n";
  }
  out << deck.cards.size() << " cards\n";
  return 0;
}

int load_card_file(platform& sys, const std::string& name, std::string& bytes, std::ostream& out) {
  opened<input> in = name == "-" ? sys.standard_input() : sys.open(name);
  if (!in.file) {
    say_failed(out, in.why, msg::file_open_failed, name);
    return 3;
  }
  bytes.clear();
  std::vector<char> buf(1 << 16);
  for (;;) {
    std::size_t got = 0;
    if (const status s = in.file->read(buf.data(), buf.size(), got); !s.ok()) {
      say_failed(out, s, msg::read_failed, name);
      return 3;
    }
    if (got == 0) return 0;
    bytes.append(buf.data(), got);
  }
}

int list_card_file(platform& sys, const std::string& name, std::ostream& out) {
  std::string bytes;
  if (const int status = load_card_file(sys, name, bytes, out)) return status;
  return list_cards(bytes, name, out);
}

}  // namespace pewrol
