// card/ - the card file: households laid out as cards, written into a card file, and card files read back.
//
// layout.h - one household laid out as a card: the index line, and the
// body of rows that shows the address lines on the left and the children on
// the right within the card's 40 columns.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "card/format.h"
#include "household/household.h"
#include "platform/room.h"

namespace pewrol {

inline constexpr std::size_t card_width = 40;  // characters in a card row and an index line

struct card {
  // The card's block as the card file holds it: bitmap size 0, the text's
  // length, then the text, each row followed by CR LF. The layout's own
  // storage: the writer may change the text's bytes in place (to map them to
  // another character set), not its length.
  char* block = nullptr;
  std::size_t size = 0;
  char* text() const { return block + block_head; }
  std::size_t text_size() const { return size - block_head; }

  // The index line "SURNAME, Head & Spouse", cut at 40 characters, index_size
  // of them; laid out by lay_out(h), then a NUL and zero bytes to the end:
  // sizeof(index_entry::title) bytes, an index entry's field as it stands.
  const char* index = nullptr;
  std::size_t index_size = 0;

  // A row could not hold the address and the widest child's name side by
  // side, even without the child's notes in brackets ("Detail line too
  // long"): that row is cut at column 40. widest_child is the child named.
  bool too_wide = false;
  std::size_t widest_child = 0;
};

class card_layout {
public:
  // Lays out the household h, which must be held. The card stays valid until
  // the next call.
  card& lay_out(const household& h);
  // The same, the card's block written at `room`, which has room_for(h)
  // bytes (the block, and what the layout's moves of a fixed size store past
  // it), and its index line at `title`, which has title_room bytes (what
  // lies past the line's index_size bytes there is no part of it). Each
  // stays valid as long as its room does.
  card& lay_out(const household& h, char* room, char* title);
  static std::size_t room_for(const household& h) {
    return block_head + std::max(h.card().address_count(), h.card().child_count()) * (card_width + 2) + row_most;
  }
  // The surname, the comma, the head and the ampersand end at most at
  // index_end, and the spouse's slot of field::room bytes is stored there.
  static constexpr std::size_t index_end = surname_width + 2 + head_width + 3;
  static constexpr std::size_t title_room = std::max(index_end + field::room, card_width + sizeof(index_entry::title));

private:
  // What a row stores at most from its start: blanks to column 40 and a
  // child's slot after them; each row then moves on at most 40 characters
  // and its CR LF.
  static constexpr std::size_t row_most = card_width + field::room + 2;
  text_room body;  // the block of lay_out(h), its room kept from card to card
  // The index line of lay_out(h) is put together here.
  char line[title_room];
  card c;
};

}  // namespace pewrol
