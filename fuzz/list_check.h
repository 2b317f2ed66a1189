// list_check.h - the card lister on arbitrary bytes, with the properties every
// listing must keep checked afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

// Lists `data` as a card file and aborts with a message on stderr when the
// outcome breaks one of the rules:
//   always:       the status is 0 or 2; the output is valid UTF-8 with no control
//                 character but the line feed.
//   refused (2):  the output is the one line "NAME is not a card file: WHAT."
//   listed (0):   the output ends in "N cards", N being the card count of the
//                 file's header.
//   and a file the tests' own card file reader accepts is listed, card for
//   card and row for row.
void check_list(const uint8_t* data, std::size_t size);
