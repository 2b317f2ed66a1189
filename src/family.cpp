// family.cpp - the household record, the card layout and the card file assembly.
#include "family.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>

#include "blank.h"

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
unsigned seed() {
  try {
    return std::random_device{}();
  } catch (...) {  // no entropy source: the names need only differ, not be secret
    return static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
}
}  // namespace

family::family(const std::string& fn, std::ostream& c) : mom(), con(c), crdname(fn) {
  // The card file is written under a fresh name beside it, so an existing card
  // file stays as it was until the new one is complete.
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::mt19937 gen(seed());
  std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
  for (int tries = 0; tries < 100 && !fp; ++tries) {
    std::string name = fn + ".pewrol-";
    for (int k = 0; k < 6; ++k) name += letters[pick(gen)];
    errno = 0;
    fp.reset(std::fopen(name.c_str(), "wbx"));  // x: never opens a file that exists
    if (fp) tmpname = name;
    else if (errno != EEXIST) break;
  }
  if (!fp) {
    con << "Couldn't create " << fn << "\n";
    rc = 3;
    return;
  }
  std::setvbuf(fp.get(), fpbuf.get(), _IOFBF, iobuf);
  tfp.reset(std::tmpfile());  // unique, unlinked, gone when closed
  if (!tfp) {
    con << "Couldn't create a temporary file.\n";
    rc = 3;
    return;
  }
  std::setvbuf(tfp.get(), tfpbuf.get(), _IOFBF, iobuf);
}

family::~family() {
  if (!tmpname.empty()) {  // the run did not finish: leave no partial file
    fp.reset();
    std::remove(tmpname.c_str());
  }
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

int family::write_failed() {
  con << "Write failed on " << crdname << "\n";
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
      header_size(n) + tlen + block_head + body.size() > max_file) {
    con << "Directory too large for one card file.\n";
    rc = 2;
    return;
  }

  unsigned char head[block_head] = {0, 0, 0, 0};  // no bitmap; the text length
  put16(head + 2, static_cast<uint16_t>(body.size()));
  if (std::fwrite(head, 1, sizeof head, tfp.get()) != sizeof head ||
      std::fwrite(body.data(), 1, body.size(), tfp.get()) != body.size()) {
    write_failed();
    return;
  }

  chdr& e = crdstk.emplace_back();  // value-initialised: every byte zero
  put32(e.loffset, static_cast<uint32_t>(tlen));  // in the card-data file, for now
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
  tlen += block_head + body.size();

  empty_record();
}

int family::finish() {
  if (rc) return rc;
  std::FILE* out = fp.get();
  const uint64_t H = header_size(crdstk.size());

  unsigned char head[5] = {};
  std::memcpy(head, signature, 3);
  put16(head + 3, static_cast<uint16_t>(crdstk.size()));
  if (std::fwrite(head, 1, sizeof head, out) != sizeof head) return write_failed();
  for (chdr& e : crdstk) {
    put32(e.loffset, static_cast<uint32_t>(get32(e.loffset) + H));  // now in the card file
    if (std::fwrite(&e, sizeof e, 1, out) != 1) return write_failed();
  }

  // The card blocks follow the index, in card order.
  if (std::fflush(tfp.get()) != 0 || std::fseek(tfp.get(), 0, SEEK_SET) != 0) return write_failed();
  std::vector<char> buf(1 << 16);
  uint64_t copied = 0;
  for (;;) {
    std::size_t got = std::fread(buf.data(), 1, buf.size(), tfp.get());
    if (got == 0) break;
    if (std::fwrite(buf.data(), 1, got, out) != got) return write_failed();
    copied += got;
  }
  if (std::ferror(tfp.get()) || copied != tlen) return write_failed();
  tfp.reset();

  if (std::fflush(out) != 0 || std::ferror(out)) return write_failed();
  if (std::fclose(fp.release()) != 0) return write_failed();
  if (std::rename(tmpname.c_str(), crdname.c_str()) != 0) return write_failed();
  tmpname.clear();
  return 0;
}
