// read/ - the reader: the directory file's bytes to lines, lines to pages, and a page's columns to households.
//
// columns.h - where a page's parts stand: its heading's lines, and the
// columns of a household block, counted from the page's left margin (line
// 4 of the heading block begins "SURNAME/ADDRESS/PHONE"; households begin at
// line 6):
//
//   0         1         2         3         4         5
//   0123456789012345678901234567890123456789012345678901
//   GREEN                          Mark                     surname at 0, head at 31
//     12 Hill Street               Ruth                     address at 2, spouse at 31
//     Northtown                      Amy                    children at 33
//     ------------------------------------------------      separator: '-' at 2 and 33
#pragma once

#include <cstddef>

namespace pewrol::columns {

inline constexpr std::ptrdiff_t heading_line = 4;     // the line of a page that holds the column heading
inline constexpr std::ptrdiff_t first_household = 6;  // the first household line under the heading

inline constexpr std::ptrdiff_t surname = 0, head = 31, address = 2, child = 33;  // spouse: at head, a line down

}  // namespace pewrol::columns
