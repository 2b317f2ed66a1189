// cardlist.h - card files read strictly, in both formats the Windows 3.x card
// program writes, and shown as text (--list) for a terminal or a pipe.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace pewrol {

class platform;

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

// Prints the one line that refuses the card file `name`, "NAME is not a card
// file: WHAT." or "NAME is not a card file pewrol can read: WHAT.", and returns
// 2; returns 0, printing nothing, when `deck` was read.
int report_refusal(const card_deck& deck, const std::string& name, std::ostream& out);

// Prints every card of the card file `bytes` on `out`, in file order:
//   "N. INDEX LINE", then "    ROW" for each row of its text (the text split at
//   CR LF), "    [picture]" or "    [object]" first when the card has one, and
//   a blank line; at the end "N cards". The bytes are read as Windows-1252 and
//   printed as UTF-8; control characters and the bytes Windows-1252 leaves
//   undefined print as U+FFFD, so no card can send the terminal a control
//   sequence.
// The whole file is read before anything is printed: a file read_card_file
// refuses gets only report_refusal's line, and 2. Otherwise returns 0.
int list_cards(std::string_view bytes, const std::string& name, std::ostream& out);

// Reads the whole file `name` through `sys` (standard input for "-") into
// `bytes`: 0, or 3 with " File open on NAME failed." or "Read failed on NAME"
// and the system's reason on the line after.
int load_card_file(platform& sys, const std::string& name, std::string& bytes, std::ostream& out);

// load_card_file, then list_cards.
int list_card_file(platform& sys, const std::string& name, std::ostream& out);

}  // namespace pewrol
