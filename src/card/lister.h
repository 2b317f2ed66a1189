// card/ - the card file: households laid out as cards, written into a card file, and card files read back.
//
// lister.h - card files read strictly, in both formats the Windows 3.x card
// program writes, and shown as text (--list) for a terminal or a pipe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "household/notes.h"
#include "platform/outcome.h"
#include "platform/platform.h"

namespace pewrol {

// What a card holds beside its text.
enum class card_art : unsigned char {
  none,
  picture,  // a bitmap: a card of an MGC card file
  object,   // an OLE object, embedded, linked or static: a card of an RRG card file
};

// One card as its card file holds it. The views point into the file's bytes.
struct stored_card {
  std::string_view index;  // the index line, without its NUL
  std::string_view text;   // the text as stored: Windows-1252, each row ended by CR LF
  card_art art = card_art::none;
};

// Calls row(text) for each row of a card's text: each CR LF ends one, and what
// follows the last, when anything does, is one more.
template <class Row>
void for_each_row(std::string_view text, Row&& row) {
  while (!text.empty()) {
    const std::size_t crlf = text.find("\r\n");
    row(text.substr(0, crlf));
    text = crlf == std::string_view::npos ? std::string_view() : text.substr(crlf + 2);
  }
}

// Why a card file was not read.
enum class card_fault : unsigned char {
  none,
  damaged,      // not a card file: it breaks the format, or cards share or overlap their data
  unsupported,  // a card file, of a kind pewrol cannot read
};

struct card_deck {
  std::vector<stored_card> cards;  // in file order; none when the file was refused
  card_fault fault = card_fault::none;
  std::string what;  // when refused, what is wrong: "the text of card 3 runs past the end of the file"
};

// Reads the card file `bytes`: signature MGC (cards with bitmaps) or RRG (cards
// with OLE objects). Strict as the card program writes them: the cards' data
// come after the index, in card order, and no card's picture, object or text
// overlaps another's; bytes between or after them are allowed. The cards view
// into `bytes`, which must outlive them.
card_deck read_card_file(std::string_view bytes);

// Notes the one line that refuses the card file `name`, "NAME is not a card
// file: WHAT." or "NAME is not a card file pewrol can read: WHAT.", and
// returns outcome::content(); done, noting nothing, when `deck` was read.
outcome refuse(const card_deck& deck, const std::string& name, note_sink& notes);

// The text of every card of `deck`, in file order:
//   "N. INDEX LINE", then "    ROW" for each row of its text (the text split at
//   CR LF), "    [picture]" or "    [object]" first when the card has one, and
//   a blank line; at the end "N cards". The bytes are read as Windows-1252 and
//   written as UTF-8; control characters and the bytes Windows-1252 leaves
//   undefined are written as U+FFFD, so no card can send the terminal a
//   control sequence.
std::string listing_of(const card_deck& deck);

// Reads the whole file `name` through `sys` (standard input for "-") into
// `bytes`; " File open on NAME failed." or "Read failed on NAME", with the
// system's reason, when it cannot.
outcome load_card_file(platform& sys, const std::string& name, std::string& bytes, note_sink& notes);

// load_card_file, then read_card_file: the listing of the card file `name`
// in `listing`. The whole file is read before anything is listed: a file
// read_card_file refuses gets only refuse()'s note, and no listing.
outcome list_card_file(platform& sys, const std::string& name, note_sink& notes, std::string& listing);

}  // namespace pewrol
