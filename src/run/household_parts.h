// run/ - one run of the program: the reader's households to the writer the command line asks for.
//
// household_parts.h - a household as the workbook, the labels and the
// printed directory show it: the one place those outputs take their text
// from the household as printed (household.h), all of it UTF-8.
//
// A label is the name line ("Head & Spouse SURNAME") over the postal lines
// (the street lines and the city line, as printed); no phone, no e-mail. A
// directory entry is the surname and the first names, the postal lines, the
// phones (each after its kind, "Cell: ", where the printout gives one), the
// e-mails and the children. The workbook has the csv's columns and, row for
// row, the csv's cells, each as the text it stands for (no quotes, no mark
// before a formula).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "household/household.h"
#include "print/directory.h"
#include "print/labels.h"

namespace pewrol {

// The label of `h` into `l`, its `household` the surname as the card has it
// (the directory's 8-bit text, which the messages quote): false, and `l`
// without lines, when the household has no postal line.
bool label_of(const household& h, print::label& l);
// The directory entry of `h` into `e`.
void entry_of(const household& h, print::directory_entry& e);
// The workbook's header row: the csv's.
std::span<const std::string_view> workbook_header();
// The number-th household's row of the workbook into `cells`, one a column.
void row_of(const household& h, std::size_t number, std::vector<std::string>& cells);

// `h` with every name printed in capitals (surname, head, spouse, children)
// in title case (household/title_case.h), into `out`: the rest of the
// household as printed, and its card, as they are.
void names_in_title_case(const household& h, household& out);

}  // namespace pewrol
