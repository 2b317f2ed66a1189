// family.h - the card writer: the household being assembled, its card, and the
// card file built from all the cards.
//
// family.cpp holds the household record and the card layout; cardfile.cpp
// writes the finished card file. It is written only when the whole run has
// succeeded, through the platform layer's output: a new file that takes the
// old one's place in one step. Until then the cards wait in a carddata.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "blank.h"
#include "bulk.h"
#include "carddata.h"
#include "cardformat.h"
#include "codepage.h"
#include "platform.h"

namespace pewrol {

// One field of the household record, held in place: the widest field is 30
// characters.
struct field {
  static constexpr std::size_t room = 32;
  std::array<char, room> text{};
  std::size_t len = 0;
  std::size_t size() const { return len; }
  const char* data() const { return text.data(); }
  operator std::string_view() const { return {text.data(), len}; }
};

// The spouse slot holds this after each card: a one-blank name, read as no spouse.
extern const char* const stdblank;

class family {
public:
  // Prepares the card file `fn` on `sys`. On failure the message is printed and
  // failed() tells the status; nothing is changed. Card data past `cap` bytes
  // go to a spool file.
  family(platform& sys, const std::string& fn, std::ostream& con, std::size_t cap = carddata::default_cap);
  ~family();  // removes the new card file of a run that did not finish
  family(const family&) = delete;
  family& operator=(const family&) = delete;

  // Setters of the household record. Each is given a directory line from the
  // field's first column on (empty when the line ends before it) and keeps its
  // own copy of the field: cut at its width, trailing blanks removed, the first
  // character always kept.
  void famname(std::string_view a) {  // surname, 30
    getstring(a, famnam, fam_w);
    fam_held = true;
  }
  void dadname(std::string_view a) { getstring(a, dad, dad_w); }  // head of the household, 19
  void momname(std::string_view a) { getstring(a, mom, mom_w); }  // spouse, 19
  void addrline(std::string_view a) {  // one more address line, 29
    if (naddr == addr.size()) addr.emplace_back();
    getstring(a, addr[naddr++], addr_w);
  }
  void childline(std::string_view a) {  // one more child, 17
    if (nkids == children.size()) children.emplace_back();
    getstring(a, children[nkids++], child_w);
  }

  // Writes the household held as one card and empties the record; does nothing
  // when no household is held.
  void dump();

  // How the card file's text is written: through `table` (null: the bytes as
  // they are), the characters written as '?' added to `count`, which also
  // holds those the reading counted. Set before the first dump().
  void write_as(const character_set& cs, unmapped_count& count);
  // At most `n` cards a card file (0: no limit but the format's). When the run
  // makes more, finish() shares them out over NAME-1.crd, NAME-2.crd, ...,
  // and refuses, with status 1 and nothing changed, when one of those names
  // leads to the file `keep` (the directory file; empty for none).
  void max_per_file(std::size_t n, const std::string& keep) {
    per_file = n;
    dirname = keep;
  }

  // Writes the card count, the index and the cards into the new card file,
  // makes it durable and puts it in place. Split into parts, every part is
  // written and made durable before the first is put in place, and a line per
  // part is printed once all are. Returns 0 or the exit status.
  int finish();

  int failed() const { return rc; }  // 0, or the exit status the run must end with

  // Read-only copies of the record (for tests; the run itself never needs them).
  bool held() const { return fam_held; }
  std::string_view surname() const { return famnam; }
  std::string_view head() const { return dad; }
  std::string_view spouse() const { return mom; }
  std::vector<std::string> addresses() const { return {addr.begin(), addr.begin() + naddr}; }
  std::vector<std::string> kids() const { return {children.begin(), children.begin() + nkids}; }
  std::size_t crdcnt() const { return crdstk.size(); }  // cards written so far
  // After finish(): the cards of the largest card file written.
  std::size_t largest() const { return parts.empty() ? crdstk.size() : parts.front(); }
  // Characters written as '?' so far (see write_as).
  std::uint64_t unmapped() const { return count ? count->n : 0; }

private:
  // Field widths of the household record.
  static constexpr std::size_t fam_w = 30, dad_w = 19, mom_w = 19, addr_w = 29, child_w = 17;
  static_assert(fam_w <= field::room && dad_w <= field::room && addr_w <= field::room && child_w <= field::room);

  // The setters are here, to be inlined where the reader calls them: they run
  // for every field of every household.
  static void getstring(std::string_view b, field& rr, std::size_t len) {
    const std::size_t n = trim_len(b.data(), std::min(b.size(), len));
    // A field is most often cut from a longer line: then one copy of fixed
    // size, which the compiler does in a few moves.
    char* d = rr.text.data();
    const char* p = b.data();
    if (b.size() >= field::room) {
      std::memcpy(d, p, field::room);
    } else if (n >= 16) {  // two moves of a fixed size that may overlap
      std::memcpy(d, p, 16);
      std::memcpy(d + n - 16, p + n - 16, 16);
    } else if (n >= 8) {
      std::memcpy(d, p, 8);
      std::memcpy(d + n - 8, p + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(d, p, 4);
      std::memcpy(d + n - 4, p + n - 4, 4);
    } else {
      for (std::size_t i = 0; i < n; ++i) d[i] = p[i];
    }
    rr.len = n;
  }
  void empty_record();
  int write_failed(const std::string& name, const status& why);  // reports a failed write on `name`; the exit status
  int data_failed(const std::string& name);   // reports what went wrong with the card data; the exit status
  // Writes cards [first, first + n) to `out` as a card file of their own;
  // false on failure, reported as a failure of `name`.
  bool write_cards(output& out, const std::string& name, std::size_t first, std::size_t n);
  int finish_parts();  // finish() for a run shared out over several card files
  std::string_view surname_on(std::size_t card) const;  // its index line up to the first comma

  // The household record. Its lists keep their storage from one household to
  // the next: only the first naddr address lines and nkids children are the
  // household's, and famnam counts only while fam_held.
  std::vector<field> children;
  std::size_t nkids = 0;
  field dad;
  field mom;
  field famnam;
  bool fam_held = false;
  std::vector<field> addr;
  std::size_t naddr = 0;

  // The writer.
  platform& sys;
  std::ostream& con;
  std::string crdname;            // the card file's name as given
  std::unique_ptr<output> fp;     // the new card file, until it is in place
  carddata data;                  // each card's block, in card order
  std::string body;         // the card being laid out
  std::vector<chdr, bulk_allocator<chdr>> crdstk;  // one index entry a card, its line as read; its size is the card count
  const character_set* table = nullptr;  // the set the text is mapped from, if it must be
  unmapped_count* count = nullptr;
  std::size_t per_file = 0;         // the most cards a file takes; 0 for no limit
  std::string dirname;              // the file no card file may replace
  std::vector<std::size_t> parts;   // after finish(): the cards of each file written
  int rc = 0;
};

}  // namespace pewrol
