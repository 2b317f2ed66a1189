// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
//
// text_fit.h - fitting WinAnsi text into a width: the size that fits, the part that fits, lines broken at blanks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "print/length.h"
#include "print/metrics.h"

namespace pewrol::print {

// True when `text` set in `f` at `size` is no wider than `width`. Exact: no rounding.
bool fits(font f, std::string_view text, length size, length width);

// The largest size, in whole tenths of a point and at most `size`, at which `text` is no wider than `width`;
// `size` itself when the text fits at it, 0 when it fits at no size of a tenth of a point or more.
length fitting_size(font f, std::string_view text, length size, length width);

// How many bytes of `text`, from its start, are no wider than `width` at `size`.
std::size_t fitting_prefix(font f, std::string_view text, length size, length width);

// `text` broken into lines for a column, each a part of `text`, into `lines` (emptied first): the first line no
// wider than `first`, the others no wider than `rest`. Lines break at blanks, which end no line and begin none
// (those between two words of a line stay as they are); a word wider than a line is broken where it must be.
// Text of blanks alone gives no line.
void wrap(font f, std::string_view text, length size, length first, length rest, std::vector<std::string_view>& lines);

// Lines of text are set 1.2 times their size apart, and the glyphs' height (ascender and descender) is centred
// in each line's share of that: the distance from one line's top to the next, and from a line's top to its
// baseline.
constexpr length line_pitch(length size) { return size * 6 / 5; }
constexpr length baseline_below_line_top(length size) {
  return (line_pitch(size) - size * (ascender + descender) / 1000) / 2 + size * ascender / 1000;
}

}  // namespace pewrol::print
