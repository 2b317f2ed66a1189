// card/ - the card file: households laid out as cards, written into a card file, and card files read back.
//
// lister.cpp - reading a card file strictly, and printing it as UTF-8 text.
//
// The two formats differ in their header and in what a card may hold beside
// its text. MGC: signature, card count, index; a card's data are the bitmap's
// size (0 for none), its width, height, x and y and bits, then the text's
// length and the text. RRG: signature, the last object's ID, card count,
// index; a card's data are an object flag (0 for none), the object's ID, the
// OLE object, the character width and height and the object's rectangle and
// type, then the text's length and the text. The index is the same in both:
// 52 bytes a card, the place of its data at byte 6, the index line from byte
// 11. Every number is little-endian.
#include "card/lister.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "card/format.h"
#include "household/codepage.h"
#include "platform/files.h"
#include "platform/utf8.h"

namespace pewrol {

namespace {
constexpr std::string_view mgc_signature = signature;
constexpr std::string_view rrg_signature = "RRG";
constexpr std::string_view unicode_signature = "DKO";  // Windows NT's card files, with 16-bit characters
constexpr std::size_t mgc_head = header_size(0);       // signature and card count
constexpr std::size_t rrg_head = 9;                    // signature, last object's ID and card count
constexpr std::size_t picture_head = 8;   // width, height, x and y ahead of a picture's bits
constexpr std::size_t object_id = 4;      // ahead of an OLE object
constexpr std::size_t object_tail = 14;   // character width and height, rectangle and type after it
constexpr std::size_t extent = 8;         // an OLE picture's width and height, in 0.01 mm

// The kinds of OLE object, as an object's format number says.
constexpr std::uint32_t ole_linked = 1;
constexpr std::uint32_t ole_embedded = 2;
constexpr std::uint32_t ole_static = 3;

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

// An OLE 1 structure begins with its version, whose first byte is the major
// number: the card program reads 1 only. Writers of OLE 1 differ in the
// minor number, the second byte, so that one is not checked.
bool ole_1(std::uint32_t version) { return (version & 0xFF) == 1; }

std::string version_of(std::uint32_t version) {
  return "OLE version " + std::to_string(version & 0xFF) + "." + std::to_string(version >> 8 & 0xFF);
}

// Steps over the picture an embedded or linked object shows on its card.
// Returns what keeps pewrol from reading it, or "".
std::string skip_presentation(cursor& c) {
  const std::uint32_t version = c.u32();
  if (!c.overrun() && !ole_1(version)) return "shows a picture of " + version_of(version);
  c.skip(4);  // format number
  std::string_view kind = c.take(c.u32());
  kind = kind.substr(0, kind.find('\0'));  // the name's length counts its NUL
  if (kind == "METAFILEPICT" || kind == "BITMAP" || kind == "DIB") {
    c.skip(extent);
  } else if (c.u32() == 0) {  // a clipboard format known by its name only
    c.skip(c.u32());          // the name
  }
  c.skip(c.u32());  // the picture's bytes
  return "";
}

// Steps over an OLE object: each of its strings and blocks of data is led by
// its length, and the object's kind says which of them follow. Returns what
// keeps pewrol from reading it, or "".
std::string skip_object(cursor& c) {
  const std::uint32_t version = c.u32();
  if (!c.overrun() && !ole_1(version)) return "is of " + version_of(version);
  const std::uint32_t kind = c.u32();
  c.skip(c.u32());  // class name
  switch (kind) {
    case ole_static:
      c.skip(extent);
      c.skip(c.u32());  // the picture's bytes
      return "";
    case ole_embedded:
    case ole_linked:
      c.skip(c.u32());  // topic
      c.skip(c.u32());  // item
      if (kind == ole_embedded) {
        c.skip(c.u32());  // the object's own data
      } else {
        c.skip(c.u32());  // network name
        c.skip(8);        // network type and driver version, link update options
      }
      return skip_presentation(c);
    default:
      if (c.overrun()) return "";
      return "is of kind " + std::to_string(kind) + ", neither embedded, linked nor static";
  }
}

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
  const std::string_view sig = b.substr(0, 3);
  if (sig == unicode_signature) return refused(card_fault::unsupported, "its cards are in Unicode (signature DKO)");
  const bool rrg = sig == rrg_signature;
  if (sig != mgc_signature && !rrg) return refused(card_fault::damaged, "it does not begin with MGC or RRG");
  const std::size_t head = rrg ? rrg_head : mgc_head;
  if (b.size() < head) return refused(card_fault::damaged, "it ends inside its header");
  const std::size_t n = get16(reinterpret_cast<const unsigned char*>(b.data()) + head - 2);
  const std::size_t index_end = head + sizeof(index_entry) * n;
  if (index_end > b.size())
    return refused(card_fault::damaged,
                   "its index of " + std::to_string(n) + " cards runs past the end of the file");

  const auto card_no = [](std::size_t k) { return "card " + std::to_string(k); };
  card_deck d;
  d.cards.reserve(n);
  std::size_t start = index_end;  // where the card before began
  std::size_t end = index_end;    // and ended: the next one may begin there
  for (std::size_t i = 0; i < n; ++i) {
    cursor entry(b, head + sizeof(index_entry) * i);
    entry.skip(offsetof(index_entry, data_offset));
    const std::size_t at = entry.u32();
    entry.skip(offsetof(index_entry, title) - offsetof(index_entry, data_offset) - sizeof(index_entry::data_offset));
    stored_card card;
    card.index = entry.take(sizeof(index_entry::title));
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
    const std::uint32_t art = c.u16();  // bitmap size, or object flag
    if (c.overrun()) return refused(card_fault::damaged, "the data of " + name + " begin past the end of the file");
    if (art != 0 && !rrg) {
      c.skip(picture_head + art);
      if (c.overrun())
        return refused(card_fault::damaged, "the picture on " + name + " runs past the end of the file");
      card.art = card_art::picture;
    } else if (art != 0) {
      c.skip(object_id);
      const std::string unknown = skip_object(c);
      if (unknown.empty()) c.skip(object_tail);
      if (c.overrun())
        return refused(card_fault::damaged, "the object on " + name + " runs past the end of the file");
      if (!unknown.empty()) return refused(card_fault::unsupported, "the object on " + name + " " + unknown);
      card.art = card_art::object;
    }
    card.text = c.take(c.u16());
    if (c.overrun()) return refused(card_fault::damaged, "the text of " + name + " runs past the end of the file");
    d.cards.push_back(card);
    start = at;
    end = c.at();
  }
  return d;
}

outcome refuse(const card_deck& deck, const std::string& name, note_sink& notes) {
  switch (deck.fault) {
    case card_fault::none:
      return {};
    case card_fault::damaged:
      notes.add({note::not_a_card_file, {name, deck.what}});
      break;
    case card_fault::unsupported:
      notes.add({note::unreadable_card_file, {name, deck.what}});
      break;
  }
  return outcome::content();
}

std::string listing_of(const card_deck& deck) {
  std::string out;
  std::size_t number = 0;
  for (const stored_card& c : deck.cards) {
    out.append(std::to_string(++number)).append(". ").append(shown(c.index)).append("\n");
    if (c.art == card_art::picture) out.append("    [picture]\n");
    if (c.art == card_art::object) out.append("    [object]\n");
    for_each_row(c.text, [&](std::string_view row) { out.append("    ").append(shown(row)).append("\n"); });
    out.append("\n");
  }
  out.append(std::to_string(deck.cards.size())).append(" cards\n");
  return out;
}

outcome load_card_file(platform& sys, const std::string& name, std::string& bytes, note_sink& notes) {
  opened<input> in = open_input(sys, name);
  if (!in.file) {
    notes.add({note::file_open_failed, {name}, in.why});
    return outcome::system(in.why);
  }
  bytes.clear();
  std::vector<char> buf(1 << 16);
  for (;;) {
    std::size_t got = 0;
    if (const status s = in.file->read(buf.data(), buf.size(), got); !s.ok()) {
      notes.add({note::read_failed, {name}, s});
      return outcome::system(s);
    }
    if (got == 0) return {};
    bytes.append(buf.data(), got);
  }
}

outcome list_card_file(platform& sys, const std::string& name, note_sink& notes, std::string& listing) {
  std::string bytes;
  if (outcome o = load_card_file(sys, name, bytes, notes); !o.ok()) return o;
  const card_deck deck = read_card_file(bytes);
  if (outcome o = refuse(deck, name, notes); !o.ok()) return o;
  listing = listing_of(deck);
  return {};
}

}  // namespace pewrol
