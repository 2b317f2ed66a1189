// list_check.h - the card lister on arbitrary bytes, its outcome checked
// against a reading of the card file of the check's own.
#pragma once

#include <cstddef>
#include <cstdint>

// Lists `data` as a card file and aborts with a message on stderr when the
// outcome breaks one of the rules:
//   always:       the status is 0 or 2; the output is valid UTF-8 with no control
//                 character but the line feed.
//   the check's own reading of the file (MGC or RRG, pictures and objects
//   stepped over, every card's data after the index and after the card
//   before) decides the rest:
//   a card file:  status 0, and the listing is the one that reading makes, byte
//                 for byte: index lines, [picture] and [object], every row, as
//                 UTF-8 from Windows-1252; the cards' data lie after the index,
//                 in card order, none overlapping another's; and the listing
//                 is at most three bytes a byte of the file, and the count line.
//   damaged:      status 2 and the one line "NAME is not a card file: WHAT."
//   of a kind pewrol cannot read (signature DKO, an object of another OLE
//   version or kind):
//                 status 2 and the one line "NAME is not a card file pewrol can read: WHAT."
void check_list(const uint8_t* data, std::size_t size);
