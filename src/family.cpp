// family.cpp - the household record, the card layout and the card file assembly.
#include "family.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <ostream>

#include "blank.h"
#include "split.h"

const char* const stdblank = " ";

namespace {
constexpr std::size_t card_w = 40;    // characters in a card row and an index line
constexpr std::ptrdiff_t fit_w = 39;  // widest address and child columns laid out untrimmed
constexpr char signature[] = "MGC";
constexpr std::size_t block_head = 4;  // bitmap size and text length ahead of a card body

// What the card file's format can count: 16-bit card count and text lengths,
// 32-bit signed offsets.
constexpr std::size_t max_cards = 65535;
constexpr std::size_t max_body = 65535;
constexpr uint64_t max_file = std::numeric_limits<int32_t>::max();

constexpr uint64_t header_size(uint64_t cards) { return 5 + sizeof(chdr) * cards; }

// Width of a child's entry for fitting: the part before its first "(".
std::ptrdiff_t trimmed(std::string_view s) {
  return static_cast<std::ptrdiff_t>(std::min(s.find('('), s.size()));
}
}  // namespace

family::family(platform& s, const std::string& fn, std::ostream& c, std::size_t cap)
    : sys(s), con(c), crdname(fn), fp(s.create(fn)), data(s, cap), crdstk(bulk_allocator<chdr>(s)) {
  // The index never grows past what the format counts: holding that much from
  // the start spares copying it as it grows, and the system gives memory only
  // to the entries written.
  crdstk.reserve(max_cards);
  if (!fp) {
    con << "Couldn't create " << fn << "\n";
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

void family::write_as(const dos_table* t, unmapped_count& c) {
  table = t;
  count = &c;
}

int family::write_failed(const std::string& name) {
  con << "Write failed on " << name << "\n";
  rc = 3;
  return rc;
}

void family::dump() {
  if (rc || !fam_held) return;

  std::ptrdiff_t addlen = 0;
  for (std::size_t k = 0; k < naddr; ++k) addlen = std::max(addlen, static_cast<std::ptrdiff_t>(addr[k].size()));
  std::ptrdiff_t cname_len = 0;
  std::ptrdiff_t cm = -1;
  for (std::size_t k = 0; k < nkids; ++k) {
    auto w = static_cast<std::ptrdiff_t>(children[k].size());
    if (w > cname_len) cname_len = w, cm = static_cast<std::ptrdiff_t>(k);
  }
  if (cname_len + addlen > fit_w) {  // measure again without the parenthesised notes
    cname_len = 0;
    cm = -1;
    for (std::size_t k = 0; k < nkids; ++k) {
      auto w = trimmed(children[k]);
      if (w > cname_len) cname_len = w, cm = static_cast<std::ptrdiff_t>(k);
    }
  }
  if (cname_len + addlen > fit_w) {
    con << "Detail line too long. " << std::string_view(famnam) << "\n";
    con << "    " << std::string_view(children[static_cast<std::size_t>(cm)]) << "\n";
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
    con << "Directory too large for one card file.\n";
    rc = 2;
    return;
  }

  // Messages quote the directory's bytes; only what goes into the card file is
  // mapped (the index lines as the file is written).
  if (table) map_dos(*table, b + block_head, text, *count);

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

int family::data_failed(const std::string& name) {
  if (data.failure() == carddata::fault::create) {
    con << "Couldn't create a temporary file.\n";
    rc = 3;
    return rc;
  }
  return write_failed(name);
}

bool family::write_cards(output& out, const std::string& name, std::size_t first, std::size_t n) {
  // The card count and the index, then the cards in card order: the file is
  // written once, front to back.
  const uint64_t H = header_size(n);
  unsigned char top[5];
  std::memcpy(top, signature, 3);
  put16(top + 3, static_cast<uint16_t>(n));
  // Where this file's cards begin and end in the card data.
  const uint64_t from = n ? get32(crdstk[first].loffset) : data.size();
  const uint64_t to = first + n < crdstk.size() ? get32(crdstk[first + n].loffset) : data.size();
  bool ok = out.write(top, sizeof top);
  if (!table) {
    // The entries are the file's bytes already (52 each, no padding). Each is
    // written once, so its offset is moved into the card file in place, and
    // they go out as they stand, with no copy.
    for (std::size_t i = first; i < first + n; ++i)
      put32(crdstk[i].loffset, static_cast<uint32_t>(get32(crdstk[i].loffset) - from + H));
    ok = ok && (n == 0 || out.write(crdstk.data() + first, n * sizeof(chdr)));
  } else {
    // Mapped entries are copies: the index lines as read serve the messages.
    // Every byte of the copy is written below: no zero fill first.
    const bulk_block index(sys, static_cast<std::size_t>(H - sizeof top));
    auto* p = reinterpret_cast<unsigned char*>(index.get());
    for (std::size_t i = first; i < first + n; ++i) {
      chdr e = crdstk[i];
      put32(e.loffset, static_cast<uint32_t>(get32(e.loffset) - from + H));  // now in the card file
      map_dos(*table, e.text, sizeof e.text, *count);
      std::memcpy(p, &e, sizeof e);
      p += sizeof e;
    }
    ok = ok && out.write(index.get(), static_cast<std::size_t>(H - sizeof top));
  }
  if (!ok) {
    write_failed(name);
    return false;
  }
  if (!data.copy_next(out, to - from)) {
    data_failed(name);
    return false;
  }
  return true;
}

int family::finish() {
  if (rc) return rc;
  parts = share_out(crdstk.size(), per_file ? per_file : max_cards);
  if (parts.size() > 1) return finish_parts();
  if (!write_cards(*fp, crdname, 0, crdstk.size())) return rc;
  if (!fp->sync() || !fp->commit()) return write_failed();
  // The new card file is in place from here on, even if making that durable fails.
  if (!fp->settle()) return write_failed();
  return 0;
}

std::string_view family::surname_on(std::size_t card) const {
  const std::string_view text(crdstk[card].text);
  return text.substr(0, text.find(','));
}

int family::finish_parts() {
  fp->discard();  // the name as given gets no card file
  fp.reset();
  std::vector<std::string> names;
  for (std::size_t j = 0; j < parts.size(); ++j) {
    names.push_back(part_name(crdname, j + 1));
    if (!dirname.empty() && sys.same_file(dirname, names[j])) {  // as for the card file's own name
      con << "The card file would overwrite the directory file.\n";
      rc = 1;
      return rc;
    }
  }
  std::vector<std::unique_ptr<output>> outs;
  std::size_t first = 0;
  for (std::size_t j = 0; j < parts.size(); ++j) {
    outs.push_back(sys.create(names[j]));
    if (!outs[j]) {
      con << "Couldn't create " << names[j] << "\n";
      rc = 3;
      return rc;
    }
    if (!write_cards(*outs[j], names[j], first, parts[j])) return rc;
    if (!outs[j]->sync()) return write_failed(names[j]);
    first += parts[j];
  }

  // Every file is complete and on the disk: now they take their names, in order.
  // A failure leaves the files before it with the new cards and the others as
  // they were; the message says which are which. Nothing is allocated from
  // here on: a run whose files are in place does not fail for want of memory.
  for (std::size_t j = 0; j < outs.size(); ++j) {
    const bool in_place = outs[j]->commit();
    if (in_place && outs[j]->settle()) continue;
    write_failed(names[j]);
    const std::size_t done = in_place ? j + 1 : j;
    if (done > 0) {
      con << "Already holding the new cards:";
      for (std::size_t k = 0; k < done; ++k) con << (k ? ", " : " ") << names[k];
      con << "\n";
    }
    return rc;
  }

  first = 0;
  for (std::size_t j = 0; j < parts.size(); ++j) {
    con << names[j] << ": " << parts[j] << " cards, " << surname_on(first) << " to "
        << surname_on(first + parts[j] - 1) << "\n";
    first += parts[j];
  }
  return 0;
}
