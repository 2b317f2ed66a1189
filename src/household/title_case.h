// household/ - a household as the directory printed it, its text in the outputs' forms, and what a run notes.
//
// title_case.h - a name printed in capitals (ABERNATHY, O'CONNELL, DE LA
// CRUZ) in the case an envelope or an address book writes it (Abernathy,
// O'Connell, De la Cruz).
//
// A name is in capitals when it holds an upper-case letter and no
// lower-case one; a letter with no other case (ß, a Chinese character)
// counts as neither, and a name without letters is in no case. A name in
// capitals becomes:
//   - each letter that begins a word upper case, the others lower: a letter
//     begins a word when no letter or digit stands just before it (so after
//     a blank, a hyphen, an apostrophe, a period, a bracket: O'Connell,
//     Nguyen-Tran, J.R., 3rd);
//   - Mc before a letter at the start of a word McX (McAllister); no rule
//     for Mac, which would break Machado and Mack (Macdonald);
//   - the words de, la, del, van, von, der, den, du, des, da, di lower case
//     where they are not the name's first word (De la Cruz, Ludwig van
//     Beethoven), and II, III and IV, there, left in capitals (Smith III);
//   - a Greek sigma that ends a word ς.
// A name in mixed case (McALLISTER, Walter, de Vries) or lower case stays as
// it is, and so does every byte that is no UTF-8. Letters beyond ASCII are
// those of Latin-1, Latin Extended-A, the Romanian and Vietnamese ones,
// Greek and Cyrillic; the others keep their case.
#pragma once

#include <string>
#include <string_view>

namespace pewrol {

// Whether `name` (UTF-8) is printed in capitals, as above.
bool in_capitals(std::string_view name);

// `name` in title case when it is printed in capitals; otherwise `name`.
std::string title_case(std::string_view name);

}  // namespace pewrol
