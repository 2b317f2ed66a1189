// fuzz_check.h - one whole conversion of arbitrary bytes, in this process, with
// the properties every run must keep checked afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

// Converts `data` as the directory file (decoded, as the program does, when it
// starts with a byte-order mark) into a card file in this process's scratch
// folder, over a card file that was already there, and aborts with a message
// on stderr when the outcome breaks one of the rules:
//   done (0):      the card file reads back as a card file, holds no more cards
//                  than the input has lines, and the console ends in "Done!",
//                  after the warning on characters written as '?' when any were.
//   failed (2, 3): the old card file is untouched, byte for byte, and no
//                  "Done!" was printed.
//   always:        the status is 0, 2 or 3, and the scratch folder holds the
//                  card file alone (no temporary file left behind).
void check_one(const uint8_t* data, std::size_t size);
