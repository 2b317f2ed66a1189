// convert.h - the conversion loop: every household of the directory, page by
// page, onto a card.
#pragma once

#include <iosfwd>

namespace pewrol {

class page;
class family;

// Runs the whole conversion and, when it succeeds, puts the card file in place
// and prints "Done!". Returns the exit status: 0 done, 2 the directory's content
// ended the run, 3 a file or system failure.
int convert(page& tpage, family& wfam, std::ostream& con);

}  // namespace pewrol
