// card/ - the card file: households laid out as cards, written into a card file, and card files read back.
//
// writer.h - the card file writer: every household on a card, and the card
// file built from all the cards.
//
// The card count and the index come first in a card file but are known only
// after the last card, so the cards wait in a card_data and the file is
// written once, at finish(), through the platform layer's output: a new file
// that takes the old one's place in one step, only when the whole run has
// succeeded (or standard output, for "-", which gets it whole then).
//
// What one card file can hold: 65,535 cards, 65,535 bytes of text a card, 2 GB
// in all. The card program itself may not open or save more than 599 cards:
// max_per_file() shares the cards out over several files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/bulk.h"
#include "card/data.h"
#include "card/format.h"
#include "card/index.h"
#include "card/layout.h"
#include "household/codepage.h"
#include "household/notes.h"
#include "household/writer.h"
#include "platform/platform.h"

namespace pewrol {

class cardfile_writer final : public household_writer {
public:
  // The card file `name` on `sys`; what the writer notices goes to `notes`.
  // Card data past `cap` bytes go to a spool file. `unmapped` counts the characters without a
  // Windows-1252 form: those the reading found, and those the writer finds.
  // No card file, nor any part, is made larger than `limit` bytes.
  cardfile_writer(platform& sys, const std::string& name, note_sink& notes, unmapped_count& unmapped,
                  std::size_t cap = card_data::default_cap, uint64_t limit = max_file);
  ~cardfile_writer() override;  // removes the new card file of a run that did not finish
  cardfile_writer(const cardfile_writer&) = delete;
  cardfile_writer& operator=(const cardfile_writer&) = delete;

  // At most `n` cards a card file (0: no limit but the format's). When the run
  // makes more, finish() shares them out over NAME-1.crd, NAME-2.crd, ...;
  // none of those may lead to `keep` (the directory file; empty for none) or to
  // another of them. Set before open().
  void max_per_file(std::size_t n, const std::string& keep) {
    per_file = n;
    dirname = keep;
  }

  // The directory file's size, where it is known before it is read: a large
  // directory's card data and index take their memory a huge page at a time
  // from the start. Only a hint; set before add().
  void directory_size(std::uint64_t bytes) {
    if (bytes >= large_directory) data.expect_large(), index.expect_large();
  }

  outcome open() override;
  void text_in(const character_set& cs) override { set = &cs; }
  // Lays the household out as the next card ("Detail line too long" when a
  // row cannot hold it) and keeps it; "Directory too large for one card file."
  // when the card file could not take it.
  outcome add(const household& h) override;
  // Writes the card count, the index and the cards into the new card file,
  // makes it durable and puts it in place; then the warnings of the run.
  // Shared out, every part is written and made durable before the first is
  // put in place, and a line per part is noted once all are.
  outcome finish() override;

  std::size_t cards() const { return index.size(); }  // cards so far

private:
  // A directory of 8 MiB or more (some 40,000 usual households) has card data
  // of several huge pages and an index of about one.
  static constexpr std::uint64_t large_directory = std::uint64_t(8) << 20;
  // The card file's room is asked for from its first 2 MiB on, every 512 KiB
  // of cards: a smaller file is written about as cheaply as a second thread
  // would make its room.
  static constexpr std::uint64_t room_from = std::uint64_t(2) << 20;
  static constexpr std::uint64_t room_step = std::uint64_t(512) << 10;

  // The reports of add(), kept out of its way: a card too wide for its rows,
  // and one the card file cannot take ("Directory too large..." without
  // --max-cards, else the card's own message).
  [[gnu::cold, gnu::noinline]] void too_wide(const household& h, const card& c);
  [[gnu::cold, gnu::noinline]] outcome too_large(const household& h);
  // Asks the new card file, of `n` cards so far, for room for them.
  [[gnu::cold, gnu::noinline]] void more_room(uint64_t n);
  outcome ends(outcome o);  // keeps the outcome of a failure: nothing more is done
  outcome write_failed(const std::string& name, const status& why);  // notes a failed write of `name`
  outcome data_failed(const std::string& name);  // notes what went wrong with the card data
  outcome couldnt_create(const std::string& name, const status& why);  // notes a refused output
  // Writes cards [first, first + n), whose data are the next `bytes` of the
  // card data, to `out` as a card file of their own; a failure is noted as
  // one of `name`.
  outcome write_cards(output& out, const std::string& name, std::size_t first, std::size_t n, uint64_t bytes);
  outcome finish_parts();  // finish() for a run shared out over several card files
  // The card files NAME-K.crd from K = from on, up to the first missing: an earlier run's.
  std::vector<std::string> strays_from(std::size_t from);
  void warn() const;  // the run's warnings, once the card files are in place
  std::string_view surname_on(std::size_t card) const;  // its index line up to the first comma

  platform& sys;
  note_sink& notes;
  std::string name_given;          // the card file's name as given
  std::unique_ptr<output> card_file;  // the new card file, until it is in place
  card_data data;                  // each card's block, in card order
  card_layout layout;
  // One index entry a card, its line as read, its offset the card's place in
  // the card data (the low 32 bits: see finish_parts); its size is the card count.
  card_index index;
  const character_set* set = nullptr;  // the text's character set
  unmapped_count& unmapped;
  uint64_t file_limit;              // the most bytes a file takes
  std::size_t per_file = 0;         // the most cards a file takes; 0 for no limit
  std::string dirname;              // the file no card file may replace
  std::size_t largest = 0;          // after finish(): the cards of the largest card file written
  outcome ended;                    // a failure, after which nothing more is done
  uint64_t room_card = 1;           // the card at which the card file's size is looked at again
};

}  // namespace pewrol
