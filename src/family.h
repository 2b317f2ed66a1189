// family.h - the card writer: the household being assembled, its card, and the
// card file built from all the cards.
//
// The card file is written only when the whole run has succeeded, through the
// platform layer's output: a new file that takes the old one's place in one
// step. Until then the cards wait in a carddata.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "carddata.h"
#include "platform.h"

// One index entry, byte for byte as in the card file.
struct chdr {
  unsigned char nun[6];      // reserved, zero
  unsigned char loffset[4];  // offset of the card's data block, little-endian
  unsigned char filz;        // flag byte, zero
  char text[41];             // index line, NUL, zero fill
};
static_assert(sizeof(chdr) == 52, "an index entry is 52 bytes in the card file");

inline void put16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline uint32_t get32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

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
  void famname(std::string_view a);   // surname, 30
  void dadname(std::string_view a);   // head of the household, 19
  void momname(std::string_view a);   // spouse, 19
  void addrline(std::string_view a);  // one more address line, 29
  void childline(std::string_view a); // one more child, 17

  // Writes the household held as one card and empties the record; does nothing
  // when no household is held.
  void dump();

  // Writes the card count, the index and the cards into the new card file,
  // makes it durable and puts it in place. Returns 0 or the exit status.
  int finish();

  int failed() const { return rc; }  // 0, or the exit status the run must end with

  // Read-only views of the record and the writer.
  bool held() const { return famnam.has_value(); }
  const std::string& surname() const { return *famnam; }
  const std::string& head() const { return dad; }
  const std::string& spouse() const { return mom; }
  const std::vector<std::string>& addresses() const { return addr; }
  const std::vector<std::string>& kids() const { return children; }
  std::size_t crdcnt() const { return crdstk.size(); }  // cards written so far

private:
  void getstring(std::string_view b, std::string& rr, int16_t len);
  void empty_record();
  int write_failed();  // reports a failed write; the status
  int data_failed();   // reports what went wrong with the card data; the status

  // The household record; famnam is empty exactly when no household is held.
  std::vector<std::string> children;
  std::string dad;
  std::string mom;
  std::optional<std::string> famnam;
  std::vector<std::string> addr;

  // The writer.
  std::ostream& con;
  std::string crdname;            // the card file's name as given
  std::unique_ptr<output> fp;     // the new card file, until it is in place
  carddata data;                  // each card's block, in card order
  std::string body;         // the card being laid out
  std::vector<chdr> crdstk; // one index entry a card; its size is the card count
  int rc = 0;
};
