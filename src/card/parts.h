// card/ - the card file: households laid out as cards, written into a card file, and card files read back.
//
// parts.h - sharing the cards of one run out over several card files (--max-cards).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pewrol {

// The cards each file takes, in directory order: one file when `cards` fit in
// `max` (at least 1), else ceil(cards / max) files whose sizes differ by at
// most one, the first files taking the extra cards.
std::vector<std::size_t> share_out(std::size_t cards, std::size_t max);

// The name of part k (from 1) of card file `name`: "-k" goes before the last
// extension of the file's name (stmarks.crd -> stmarks-2.crd), or at the end
// of a name without one (stmarks -> stmarks-2). A dot that begins the file's
// name, or one in a folder's name, starts no extension.
std::string part_name(const std::string& name, std::size_t k);

}  // namespace pewrol
