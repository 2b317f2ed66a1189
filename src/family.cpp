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
// Field widths of the household record.
constexpr int16_t fam_w = 30, dad_w = 19, mom_w = 19, addr_w = 29, child_w = 17;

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
std::ptrdiff_t trimmed(const std::string& s) {
  return static_cast<std::ptrdiff_t>(std::min(s.find('('), s.size()));
}
}  // namespace

family::family(platform& s, const std::string& fn, std::ostream& c, std::size_t cap)
    : mom(), sys(s), con(c), crdname(fn), fp(s.create(fn)), data(s, cap) {
  if (!fp) {
    con << "Couldn't create " << fn << "\n";
    rc = 3;
  }
}

family::~family() {
  if (fp) fp->discard();  // nothing to do once it is in place; a failure here changes no outcome
}

void family::getstring(std::string_view b, std::string& rr, int16_t len) {
  std::size_t n = std::min(b.size(), static_cast<std::size_t>(len));
  while (n > 1 && isblk(b[n - 1])) --n;  // the first character always stays
  rr.assign(b.data(), n);
}

void family::famname(std::string_view a) { getstring(a, famnam.emplace(), fam_w); }
void family::dadname(std::string_view a) { getstring(a, dad, dad_w); }
void family::momname(std::string_view a) { getstring(a, mom, mom_w); }
void family::addrline(std::string_view a) { getstring(a, addr.emplace_back(), addr_w); }
void family::childline(std::string_view a) { getstring(a, children.emplace_back(), child_w); }

void family::empty_record() {
  famnam.reset();
  dad.clear();
  mom.assign(1, *stdblank);  // the one-blank name: no spouse
  addr.clear();
  children.clear();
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
  if (rc || !famnam) return;

  std::ptrdiff_t addlen = 0;
  for (const auto& a : addr) addlen = std::max(addlen, static_cast<std::ptrdiff_t>(a.size()));
  std::ptrdiff_t cname_len = 0;
  std::ptrdiff_t cm = -1;
  for (std::size_t k = 0; k < children.size(); ++k) {
    auto w = static_cast<std::ptrdiff_t>(children[k].size());
    if (w > cname_len) cname_len = w, cm = static_cast<std::ptrdiff_t>(k);
  }
  if (cname_len + addlen > fit_w) {  // measure again without the parenthesised notes
    cname_len = 0;
    cm = -1;
    for (std::size_t k = 0; k < children.size(); ++k) {
      auto w = trimmed(children[k]);
      if (w > cname_len) cname_len = w, cm = static_cast<std::ptrdiff_t>(k);
    }
  }
  if (cname_len + addlen > fit_w) {
    con << "Detail line too long. " << *famnam << "\n";
    con << "    " << children[static_cast<std::size_t>(cm)] << "\n";
    // The children start one blank after the longest address line; rows are cut at 40.
  } else {
    addlen = (addlen - cname_len + fit_w) / 2;
  }

  body.clear();  // a member: its storage serves every card
  const std::size_t rows = std::max(addr.size(), children.size());
  const auto kidcol = static_cast<std::size_t>(addlen + 1);
  for (std::size_t i = 0; i < rows; ++i) {
    const std::size_t start = body.size();
    if (i < addr.size()) body += addr[i];
    else body += "  ";
    if (i < children.size()) {
      if (body.size() - start < kidcol) body.append(kidcol - (body.size() - start), ' ');
      body += children[i];
    }
    if (body.size() - start > card_w) body.resize(start + card_w);
    body += "\r\n";
  }

  const uint64_t n = crdstk.size() + 1;
  if (n > max_cards || body.size() > max_body ||
      header_size(n) + data.size() + block_head + body.size() > max_file) {
    con << "Directory too large for one card file.\n";
    rc = 2;
    return;
  }

  // Messages quote the directory's bytes; only what goes into the card file is
  // mapped (the index lines as the file is written).
  if (table) map_dos(*table, body.data(), body.size(), *count);

  unsigned char head[block_head] = {0, 0, 0, 0};  // no bitmap; the text length
  put16(head + 2, static_cast<uint16_t>(body.size()));
  const uint64_t at = data.size();
  if (!data.append(head, sizeof head) || !data.append(body.data(), body.size())) {
    data_failed(crdname);
    return;
  }

  chdr& e = crdstk.emplace_back();  // value-initialised: every byte zero
  put32(e.loffset, static_cast<uint32_t>(at));  // in the card data, for now
  std::size_t k = 0;  // the index line, cut at card_w, straight into the entry
  auto put = [&](std::string_view part) {
    const std::size_t m = std::min(part.size(), card_w - k);
    std::memcpy(e.text + k, part.data(), m);
    k += m;
  };
  put(*famnam);
  put(", ");
  put(dad);
  if (mom.size() > 1) {
    put(" & ");
    put(mom);
  }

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
  std::vector<unsigned char> head(static_cast<std::size_t>(H));
  std::memcpy(head.data(), signature, 3);
  put16(head.data() + 3, static_cast<uint16_t>(n));
  // Where this file's cards begin and end in the card data.
  const uint64_t from = n ? get32(crdstk[first].loffset) : data.size();
  const uint64_t to = first + n < crdstk.size() ? get32(crdstk[first + n].loffset) : data.size();
  unsigned char* p = head.data() + 5;
  for (std::size_t i = first; i < first + n; ++i) {
    chdr e = crdstk[i];
    put32(e.loffset, static_cast<uint32_t>(get32(e.loffset) - from + H));  // now in the card file
    if (table) map_dos(*table, e.text, sizeof e.text, *count);
    std::memcpy(p, &e, sizeof e);
    p += sizeof e;
  }
  if (!out.write(head.data(), head.size())) {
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
