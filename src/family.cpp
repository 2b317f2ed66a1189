// family.cpp - the household record and the card layout: each household laid
// out as one card, its block added to the card data and its index entry kept.
#include "family.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "blank.h"
#include "console.h"
#include "messages.h"

namespace pewrol {

const char* const stdblank = " ";

namespace {
constexpr std::size_t card_w = 40;    // characters in a card row and an index line
constexpr std::ptrdiff_t fit_w = 39;  // widest address and child columns laid out untrimmed

// Width of a child's entry for fitting: the part before its first "(".
std::ptrdiff_t trimmed(std::string_view s) {
  return static_cast<std::ptrdiff_t>(std::min(s.find('('), s.size()));
}
}  // namespace

family::family(platform& s, const std::string& fn, std::ostream& c, std::size_t cap)
    : sys(s), con(c), crdname(fn), data(s, cap), crdstk(bulk_allocator<chdr>(s)) {
  // The index never grows past what the format counts: holding that much from
  // the start spares copying it as it grows, and the system gives memory only
  // to the entries written.
  crdstk.reserve(max_cards);
  opened<output> made = s.create(fn);
  fp = std::move(made.file);
  if (!fp) {
    say_failed(con, made.why, msg::couldnt_create, fn);
    rc = 3;
  }
}

family::~family() {
  if (fp) fp->discard();  // nothing to do once it is in place; a failure here changes no outcome
}

void family::empty_record() {
  fam_held = false;
  dad.len = 0;
  mom.text[0] = *stdblank;  // the one-blank name: no spouse
  mom.len = 1;
  naddr = 0;
  nkids = 0;
}

void family::write_as(const character_set& cs, unmapped_count& c) {
  table = cs.maps_to_windows1252() ? &cs : nullptr;
  count = &c;
}

void family::dump() {
  if (rc || !fam_held) return;

  std::ptrdiff_t addlen = 0;
  for (std::size_t k = 0; k < naddr; ++k) addlen = std::max(addlen, static_cast<std::ptrdiff_t>(addr[k].size()));
  // The widest child as `width` measures it: its width, and the first child that wide.
  std::ptrdiff_t cname_len = 0;
  std::ptrdiff_t cm = -1;
  auto widest = [&](auto width) {
    cname_len = 0;
    cm = -1;
    for (std::size_t k = 0; k < nkids; ++k) {
      const std::ptrdiff_t w = width(children[k]);
      if (w > cname_len) cname_len = w, cm = static_cast<std::ptrdiff_t>(k);
    }
  };
  widest([](std::string_view c) { return static_cast<std::ptrdiff_t>(c.size()); });
  if (cname_len + addlen > fit_w) widest(trimmed);  // measure again without the parenthesised notes
  if (cname_len + addlen > fit_w) {
    say(con, msg::detail_too_long, quoted{famnam}, quoted{children[static_cast<std::size_t>(cm)]});
    // The children start one blank after the longest address line; rows are cut at 40.
  } else {
    addlen = (addlen - cname_len + fit_w) / 2;
  }

  // The block: its head, then each row cut at 40 characters and ended by CR LF.
  // The rows are written in place in body, whose storage serves every card.
  const std::size_t rows = std::max(naddr, nkids);
  const auto kidcol = static_cast<std::size_t>(addlen + 1);
  // Each piece is copied as a whole field slot or a whole row of blanks, moves
  // of fixed size; what lands past a piece's end is written over by the next
  // piece or the row's CR LF, or lies past the block. Hence the room after a row.
  constexpr std::size_t spill = card_w + field::room;
  if (body.size() < block_head + rows * (card_w + 2) + spill) body.resize(block_head + rows * (card_w + 2) + spill);
  static constexpr char blanks[card_w + 1] = "                                        ";
  const std::size_t col = std::min(kidcol, card_w);
  char* const b = body.data();
  char* q = b + block_head;
  for (std::size_t i = 0; i < rows; ++i) {
    std::size_t w = 2;  // the row's width so far: a row without an address starts with two blanks
    if (i < naddr) {
      std::memcpy(q, addr[i].data(), field::room);
      w = addr[i].size();
    } else {
      std::memcpy(q, blanks, 2);
    }
    if (i < nkids) {
      std::memcpy(q + w, blanks, card_w);  // the gap up to the children's column
      w = std::max(w, col);
      std::memcpy(q + w, children[i].data(), field::room);
      w += children[i].size();
    }
    q += std::min(w, card_w);  // rows are cut at 40
    *q++ = '\r';
    *q++ = '\n';
  }
  const auto text = static_cast<std::size_t>(q - b) - block_head;

  const uint64_t n = crdstk.size() + 1;
  if (n > max_cards || text > max_body || header_size(n) + data.size() + block_head + text > max_file) {
    say(con, msg::too_large);
    rc = 2;
    return;
  }

  // Messages quote the directory's bytes; only what goes into the card file is
  // mapped (the index lines as the file is written).
  if (table) table->to_windows1252(b + block_head, text, *count);

  std::memset(b, 0, 2);  // no bitmap
  put16(reinterpret_cast<unsigned char*>(b) + 2, static_cast<uint16_t>(text));
  const uint64_t at = data.size();
  if (!data.append(b, block_head + text)) {
    data_failed(crdname);
    return;
  }

  chdr& e = crdstk.emplace_back();  // value-initialised: every byte zero
  put32(e.loffset, static_cast<uint32_t>(at));  // in the card data, for now
  // The index line, built with fixed-size moves as the rows are, then cut at
  // card_w into the entry, zero filled.
  char line[2 * card_w + 3 * field::room];
  std::size_t k = 0;
  auto put = [&](const char* p, std::size_t n) {
    std::memcpy(line + k, p, field::room);
    k += n;
  };
  static constexpr char comma[field::room] = ", ", amp[field::room] = " & ";
  put(famnam.data(), famnam.size());
  put(comma, 2);
  put(dad.data(), dad.size());
  if (mom.size() > 1) {
    put(amp, 3);
    put(mom.data(), mom.size());
  }
  std::memset(line + k, 0, card_w);
  std::memcpy(e.text, line, card_w);

  empty_record();
}

}  // namespace pewrol
