// list_check.cpp - one listing of arbitrary bytes, and the checks of its outcome.
//
// The check reads the card file itself, with nothing of the lister's: its own
// number reading, its own walk over OLE objects, its own Windows-1252 table
// and UTF-8 encoder. The two readings agree only when both follow the format.
#include "list_check.h"

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "card/lister.h"
#include "cli/driver.h"
#include "cli/messages.h"

using namespace pewrol;

namespace {
[[noreturn]] void violated(const std::string& what, int status, const std::string& out, std::size_t size) {
  std::cerr << "\n==== pewrol list check failed: " << what << "\n"
            << "input: " << size << " bytes; status: " << status << "\n"
            << "output (first 2000 bytes):\n" << out.substr(0, 2000) << "\n"
            << "==== end of pewrol list check report\n";
  std::cerr.flush();
  std::abort();
}

// Where s is not valid UTF-8, or holds a control character other than LF: the
// offset, or npos.
std::size_t unsafe_at(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if ((b < 0x20 && b != '\n') || b == 0x7F) return i;
      ++i;
      continue;
    }
    std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (len == 0 || b > 0xF4 || i + len > s.size()) return i;
    char32_t c = b & (0x7Fu >> len);
    for (std::size_t k = 1; k < len; ++k) {
      const auto n = static_cast<unsigned char>(s[i + k]);
      if ((n & 0xC0) != 0x80) return i;
      c = c << 6 | (n & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || (c >= 0x80 && c < 0xA0)) return i;
    i += len;
  }
  return std::string_view::npos;
}

// ---- The check's own reading of a card file.

struct past_end {};      // a read ran past the end of the file
struct unknown_part {};  // a part pewrol does not read: another OLE version, an object of another kind

class bytes_from {
public:
  bytes_from(const std::string& b, std::size_t at) : b_(b), at_(at) {}
  std::size_t at() const { return at_; }
  std::uint64_t number(int bytes) {
    if (at_ > b_.size() || b_.size() - at_ < static_cast<std::size_t>(bytes)) throw past_end{};
    std::uint64_t v = 0;
    for (int k = 0; k < bytes; ++k) v |= std::uint64_t(static_cast<unsigned char>(b_[at_ + k])) << (8 * k);
    at_ += static_cast<std::size_t>(bytes);
    return v;
  }
  std::string bytes(std::uint64_t n) {
    if (at_ > b_.size() || b_.size() - at_ < n) throw past_end{};
    at_ += static_cast<std::size_t>(n);
    return b_.substr(at_ - n, n);
  }
  void pass(std::uint64_t n) { bytes(n); }

private:
  const std::string& b_;
  std::size_t at_;
};

// OLE 1: version 1.x, the major number in the version's first byte.
void ole_version(bytes_from& r) {
  if ((r.number(4) & 0xFF) != 1) throw unknown_part{};
}

// The picture of an embedded or linked object.
void pass_presentation(bytes_from& r) {
  ole_version(r);
  r.number(4);  // format number
  std::string kind = r.bytes(r.number(4));
  if (const std::size_t nul = kind.find('\0'); nul != std::string::npos) kind.resize(nul);
  if (kind == "METAFILEPICT" || kind == "BITMAP" || kind == "DIB") {
    r.number(4);  // width
    r.number(4);  // height
  } else {
    const std::uint64_t clipboard_format = r.number(4);
    if (clipboard_format == 0) r.pass(r.number(4));  // its name
  }
  r.pass(r.number(4));  // the picture
}

void pass_object(bytes_from& r) {
  ole_version(r);
  const std::uint64_t format = r.number(4);
  r.pass(r.number(4));  // class
  if (format == 3) {  // static: a picture and nothing else
    r.number(4);
    r.number(4);
    r.pass(r.number(4));
    return;
  }
  if (format != 1 && format != 2) throw unknown_part{};
  r.pass(r.number(4));  // topic
  r.pass(r.number(4));  // item
  if (format == 2) {
    r.pass(r.number(4));  // native data
  } else {
    r.pass(r.number(4));  // network name
    r.number(4);          // network type and driver version
    r.number(4);          // link update options
  }
  pass_presentation(r);
}

enum class verdict { cards, damaged, unreadable };

struct card_seen {
  std::string index;
  std::string art;  // "", "picture" or "object"
  std::string text;
  std::size_t from = 0, to = 0;      // the card's data: [from, to)
  verdict read = verdict::cards;     // what reading them found
};

struct reading {
  verdict header = verdict::cards;  // what the signature, count and index say
  std::vector<card_seen> cards;     // each read at its place, whatever the others
  std::size_t data_from = 0;        // where the index ends
};

// One card's data at `at`; pictures and objects have their bytes passed over.
card_seen read_card(const std::string& b, std::size_t at, bool objects) {
  card_seen c;
  c.from = at;
  try {
    bytes_from r(b, at);
    if (const std::uint64_t first = r.number(2); first != 0) {
      if (objects) {
        r.number(4);  // object's ID
        pass_object(r);
        r.pass(14);  // character size, rectangle, object type
        c.art = "object";
      } else {
        r.pass(8 + first);  // width, height, x, y and the bitmap
        c.art = "picture";
      }
    }
    c.text = r.bytes(r.number(2));
    c.to = r.at();
  } catch (const past_end&) {
    c.read = verdict::damaged;
  } catch (const unknown_part&) {
    c.read = verdict::unreadable;
  }
  return c;
}

reading read_on_its_own(const std::string& b) {
  reading got;
  const std::string sig = b.substr(0, 3);
  if (sig == "DKO") return {verdict::unreadable, {}, 0};
  if (sig != "MGC" && sig != "RRG") return {verdict::damaged, {}, 0};
  const bool objects = sig == "RRG";
  const std::size_t index_at = objects ? 9 : 5;
  if (b.size() < index_at) return {verdict::damaged, {}, 0};
  const std::size_t n = bytes_from(b, index_at - 2).number(2);
  got.data_from = index_at + 52 * n;
  if (got.data_from > b.size()) return {verdict::damaged, {}, 0};
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t entry = index_at + 52 * i;
    card_seen c = read_card(b, bytes_from(b, entry + 6).number(4), objects);
    c.index = b.substr(entry + 11, 41);
    if (const std::size_t nul = c.index.find('\0'); nul != std::string::npos) c.index.resize(nul);
    got.cards.push_back(std::move(c));
  }
  return got;
}

// Windows-1252's characters for 0x80-0x9F; 0 where it has none.
constexpr char32_t cp1252_80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string as_utf8(const std::string& s) {
  std::string r;
  for (const char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    char32_t c = b >= 0x80 && b < 0xA0 ? cp1252_80[b - 0x80] : b;
    if (c == 0 || b < 0x20 || b == 0x7F) c = 0xFFFD;
    if (c < 0x80) {
      r += static_cast<char>(c);
    } else if (c < 0x800) {
      r += static_cast<char>(0xC0 | c >> 6);
      r += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      r += static_cast<char>(0xE0 | c >> 12);
      r += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      r += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return r;
}

// The listing of the cards read: rows split at CR LF, an empty last piece
// (text that ends in CR LF, or none) making no row.
std::string listing_of(const std::vector<card_seen>& cards) {
  std::string want;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    want += std::to_string(i + 1) + ". " + as_utf8(cards[i].index) + "\n";
    if (!cards[i].art.empty()) want += "    [" + cards[i].art + "]\n";
    std::vector<std::string> rows(1);
    const std::string& t = cards[i].text;
    for (std::size_t k = 0; k < t.size(); ++k) {
      if (t.compare(k, 2, "\r\n") == 0) {
        rows.emplace_back();
        ++k;
      } else {
        rows.back() += t[k];
      }
    }
    if (rows.back().empty()) rows.pop_back();
    for (const std::string& row : rows) want += "    " + as_utf8(row) + "\n";
    want += "\n";
  }
  return want + std::to_string(cards.size()) + " cards\n";
}
}  // namespace

void check_list(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ostringstream con;
  pewrol::console_notes notes(con);
  const pewrol::card_deck deck = pewrol::read_card_file(bytes);
  const pewrol::outcome o = pewrol::refuse(deck, "in.crd", notes);
  if (o.ok()) con << pewrol::listing_of(deck);
  const int status = pewrol::exit_status(o);
  const std::string out = con.str();

  if (status != 0 && status != 2) violated("exit status " + std::to_string(status) + " (0 or 2 expected)", status, out, size);
  if (const std::size_t at = unsafe_at(out); at != std::string_view::npos)
    violated("invalid UTF-8 or a control character at offset " + std::to_string(at), status, out, size);

  // The card file's own verdict, card by card in file order: the strict
  // rules first (a card's data after the index and after the card before),
  // then what reading the card found.
  const reading own = read_on_its_own(bytes);
  verdict expected = own.header;
  bool misplaced = false;
  std::size_t free_from = own.data_from;
  for (const card_seen& c : own.cards) {
    misplaced = c.from < free_from;
    expected = misplaced ? verdict::damaged : c.read;
    if (expected != verdict::cards) break;
    free_from = c.to;
  }

  if (expected != verdict::cards) {
    const std::string head =
        expected == verdict::damaged ? "in.crd is not a card file: " : "in.crd is not a card file pewrol can read: ";
    if (status == 0 && misplaced)
      violated("listed a file whose cards' data overlap or come out of card order", status, out, size);
    if (status == 0) violated("listed a file the check does not read as a card file", status, out, size);
    if (out.compare(0, head.size(), head) != 0 || out.size() < head.size() + 3 || out.substr(out.size() - 2) != ".\n" ||
        out.find('\n') != out.size() - 1)
      violated("the file is refused, but not with the one line \"" + head + "WHAT.\"", status, out, size);
    return;
  }

  if (status != 0) violated("a card file was refused", status, out, size);
  if (out != listing_of(own.cards)) violated("the listing differs from the cards the check reads", status, out, size);
  // What the strict rules buy: no byte of the file is printed twice.
  if (out.size() > 3 * size + std::to_string(own.cards.size()).size() + 7)
    violated("a listing of more than three bytes a byte of the file", status, out, size);
}
