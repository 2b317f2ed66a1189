// run/ - one run of the program: the reader's households to the writer the command line asks for.
//
// file_exports.h - the outputs that are files of their own writers (the
// workbook, the labels, the printed directory), each as an export_format, so
// that the run writes them as it writes every export: the same reader, the
// same messages, the same safe replacement of the output file.
//
// The labels and the directory hand their PDF file's bytes on as its pages
// fill; the workbook hands the whole file at the end, since its sheet's
// column widths come before its rows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/format.h"
#include "export/kinds.h"
#include "household/codepage.h"
#include "print/directory.h"
#include "print/labels.h"

namespace pewrol {

// How the printed outputs are laid out, and what their files carry.
struct print_choices {
  const print::label_sheet* sheet = &print::sheet_5160;  // the labels' sheet
  int skip = 0;                                          // labels left empty on the first sheet
  const print::paper* paper = &print::letter;            // the directory's paper
  std::optional<std::int64_t> created;                   // the files' creation date, in seconds since 1970
};

// The export `kind` (xlsx, labels or directory; null for another) for
// households whose text is in `cs`. The directory's title is the first line
// of `heading` that is not blank (the printout's first heading lines, as the
// reader hands them once it has read a page carrying the heading): it is
// read when the first household comes. Characters the PDF files print as '?'
// are added to `unmapped`, whose sum the run's warning says.
std::unique_ptr<export_format> make_file_export(export_kind kind, const character_set& cs, const print_choices& how,
                                                const std::vector<std::string>& heading, unmapped_count& unmapped);

}  // namespace pewrol
