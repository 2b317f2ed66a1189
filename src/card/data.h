// card/ - the card file: households laid out as cards, written into a card file, and card files read back.
//
// data.h - the card data of a run, held until the card file is written.
//
// The card count and the index come before the card data in the card file, so
// the data wait until the last card is known. They stay in memory up to a cap
// and only a run that goes past it moves them to a spool file and goes on
// there, so memory stays bounded whatever the size of the directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "household/notes.h"
#include "platform/bulk.h"
#include "platform/platform.h"

namespace pewrol {

class card_data {
public:
  static constexpr std::size_t default_cap = std::size_t(32) << 20;  // bytes held in memory at most

  enum class fault { none, create, write, read };

  explicit card_data(platform& sys, std::size_t cap = default_cap);

  // Says that the data are to take a huge page or more: memory is then taken
  // a huge page at a time from the start (next_bulk_block()).
  void expect_large() { large = true; }

  // Appends n bytes. False on failure; failure() tells which.
  bool append(const void* p, std::size_t n);
  // Room for up to n bytes to be appended, to write them in place: where
  // they go in the data when the data have that room at hand, else room of
  // its own. take(m) then appends the first m bytes written there (m at most
  // n), as append() of them would; what is not taken before the next room()
  // or append() is forgotten.
  char* room(std::size_t n) {
    in_place = n <= at_hand;
    return in_place ? chunks.back().get() + last : staged(n);
  }
  bool take(std::size_t m) {
    if (!in_place) return append(stage.data(), m);
    last += m;
    total += m;
    at_hand -= m;
    return true;
  }
  // Writes the next n bytes to `out`: the copies, one after another, go through
  // the data front to back once (a split card file takes them part by part).
  // False on failure: failure() is fault::read when the spool could not be read
  // back or n is more than is left, fault::write when `out` refused them.
  bool copy_next(output& out, std::uint64_t n);

  std::uint64_t size() const { return total; }
  bool spilled() const { return file != nullptr; }
  fault failure() const { return bad; }
  const status& failure_status() const { return why; }  // the system's reason for it
  // The note that says what went wrong, the data being those of the output
  // messages call `output`: no spool file could be made, or a write failed.
  run_note failure_note(std::string_view output) const {
    return bad == fault::create ? run_note(note::couldnt_create_temp, {}, why)
                                : run_note(note::write_failed, {output}, why);
  }

private:
  char* staged(std::size_t n);  // the staging room, of n bytes at least
  bool fail(fault f, const status& s);  // notes the failure; false
  bool spill();  // moves what memory holds to a new spool
  bool flush();  // the staging buffer to the spool
  void count_room();  // at_hand, once the chunks, the spool or a failure changed

  std::size_t next_chunk() const;  // the size of the chunk to take next: next_bulk_block()

  platform& sys;
  std::size_t cap;
  bool large = false;  // expect_large()
  std::vector<bulk_block> chunks;               // before the spill: the data, chunk by chunk
  std::size_t last = 0;                         // bytes used in the last chunk
  std::size_t at_chunk = 0, at_byte = 0;        // where the copies stand in memory: chunk, and byte in it
  std::unique_ptr<spool> file;                  // after the spill: the data so far
  std::uint64_t total = 0;
  std::uint64_t copied = 0;                     // bytes written out by the copies so far
  fault bad = fault::none;
  status why;
  // The bytes room() can give in place: the room left in the last chunk,
  // within the cap; none once the data are spilled or have failed.
  std::size_t at_hand = 0;
  // room() gave the room at hand in the last chunk (else the staging room,
  // kept from card to card).
  bool in_place = false;
  std::vector<char> stage;
};

}  // namespace pewrol
