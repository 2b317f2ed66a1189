// run/ - one run of the program: the reader's households to the writer the command line asks for.
//
// household_parts.h - a household as the workbook, the labels and the
// printed directory show it, in UTF-8: the one place those outputs take
// their text from the household.
//
// A label is the name line ("Head & Spouse SURNAME") over the postal lines:
// the address lines that are street or the city line, in the printout's
// order; no phone, no e-mail. A directory entry is the surname and the first
// names, the postal lines, the phones, the e-mails and the children. The
// workbook has the csv's columns and, row for row, the csv's cells, each as
// the text it stands for (no quotes, no mark before a formula).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "household/address.h"
#include "household/codepage.h"
#include "household/household.h"
#include "print/directory.h"
#include "print/labels.h"

namespace pewrol {

class household_parts {
public:
  // The households' text is in `cs`, which must outlive the object.
  explicit household_parts(const character_set& cs) : set(cs) {}

  // The label of `h` into `l`, its `household` the surname's bytes as the
  // messages quote them: false, and `l` without lines, when the household
  // has no postal line.
  bool label_of(const household& h, print::label& l);
  // The directory entry of `h` into `e`.
  void entry_of(const household& h, print::directory_entry& e);
  // The workbook's header row: the csv's.
  static std::span<const std::string_view> workbook_header();
  // The number-th household's row of the workbook into `cells`, one a column.
  void row_of(const household& h, std::size_t number, std::vector<std::string>& cells);

private:
  std::string utf8(std::string_view text) const;
  void postal_lines(const household& h, std::vector<std::string>& lines);
  std::string first_names(const household& h) const;

  const character_set& set;
  address a;  // the last household's address, its storage kept for the next
};

// `h` with every name printed in capitals (surname, head, spouse, children)
// in title case (household/title_case.h), into `out`; the addresses as they
// are. The names are in `cs`: each is taken to UTF-8, set in title case and
// taken back, a letter whose other case the set does not hold keeping its
// own.
void names_in_title_case(const household& h, household& out, const character_set& cs);

}  // namespace pewrol
