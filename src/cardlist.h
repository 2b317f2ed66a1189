// cardlist.h - a card file shown as text (--list), for a terminal or a pipe.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace pewrol {

class platform;

// Prints every card of the card file `bytes` on `out`, in file order:
//   "N. INDEX LINE", then "    ROW" for each row of its text (the text split at
//   CR LF), "    [picture]" first when the card has one, and a blank line;
// at the end "N cards". The bytes are read as Windows-1252 and printed as UTF-8;
// control characters and the bytes Windows-1252 leaves undefined print as U+FFFD,
// so no card can send the terminal a control sequence.
// The whole file is checked before anything is printed: when its signature, its
// card count or a card's offset, picture or text does not fit, it prints only
// "NAME is not a card file: WHAT." and returns 2. Otherwise returns 0.
int list_cards(std::string_view bytes, const std::string& name, std::ostream& out);

// Reads the card file `name` through `sys` (standard input for "-") and lists
// it: 3 with " File open on NAME failed." or "Read failed on NAME" when it
// cannot be read, else as list_cards.
int list_card_file(platform& sys, const std::string& name, std::ostream& out);

}  // namespace pewrol
