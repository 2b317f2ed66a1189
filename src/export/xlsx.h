// export/ - the households written in the formats other programs read: spreadsheets, contacts, data.
//
// xlsx.h - a workbook of one sheet (Office Open XML, SpreadsheetML, as Excel,
// LibreOffice and Python's openpyxl read it) made of a header row and rows
// of UTF-8 text, in a ZIP archive of stored files.
//
// Every cell is text, as it stands: 02118 stays 02118 and =SUM(A1) is the
// text "=SUM(A1)", never a number or a formula, so no cell needs the mark a
// CSV puts before a formula. The header row is bold and stays in view
// (frozen) above the others; each column is as wide as its widest line, up
// to a limit; a cell of more than one line, or with a line wider than that
// limit, wraps its lines, and its row is as tall as they are (up to the
// tallest row a spreadsheet takes). The cells are formatted as text, so that
// what a user types into them later stays text too.
//
// A cell holds what XML cannot carry written as a spreadsheet reads it back:
// a control character (tab and line feed excepted) as _xHHHH_, with a
// carriage return among them (XML would make a line feed of it), and an
// underscore that would begin such a sequence as _x005F_; a byte that is no
// UTF-8 becomes U+FFFD. A spreadsheet cell holds at most 32,767 characters
// (UTF-16 units): a longer cell is cut there, at a character's boundary,
// and counted in cut_cells() for the caller to say so.
//
// The rows are kept as the sheet's XML, row by row as they come (no tree of
// the document is built), since the widths of the columns come before the
// rows in the sheet; finish() then hands the workbook to its sink, the rows
// in the blocks they were written in. The same
// rows give the same bytes on every host: no date, no name of the run, a
// fixed order of everything.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/zip.h"

namespace pewrol {

class xlsx_writer {
public:
  enum class failure {
    none,
    too_many_rows,     // past the 1,048,576 rows of a sheet, header included
    too_many_columns,  // past its 16,384 columns
    too_large,         // past the 4 GiB a ZIP archive without its 64-bit records holds
    finished,          // a row added after finish(), or a second finish()
  };
  static constexpr std::uint64_t most_rows = 1048576;
  static constexpr std::size_t most_columns = 16384;
  static constexpr std::size_t most_cell = 32767;    // characters (UTF-16 units) of one cell
  static constexpr unsigned widest_column = 60;      // characters

  // A workbook whose sheet is named `sheet` (a name of 1 to 31 characters,
  // none of : \ / ? * [ ], not beginning or ending with an apostrophe;
  // another is taken as "Sheet1") and whose first row is `header`.
  explicit xlsx_writer(std::span<const std::string> header, std::string_view sheet = "Sheet1");
  explicit xlsx_writer(std::span<const std::string_view> header, std::string_view sheet = "Sheet1");

  // The next row: its cells from column A on; an empty cell is left blank.
  // False, with the row left out, when the sheet cannot take it (why()); a
  // failure is final.
  bool add_row(std::span<const std::string> cells);
  bool add_row(std::span<const std::string_view> cells);

  // The whole workbook, to `out`. False after a failure: the sink then has
  // nothing, or no workbook (when the archive itself failed, too_large),
  // which the caller throws away.
  bool finish(byte_sink& out);

  failure why() const { return failed; }
  std::uint64_t rows() const { return row_count; }         // the header included
  std::uint64_t cut_cells() const { return cut_count; }    // cells cut to most_cell characters

private:
  template <class Text>
  bool row(std::span<const Text> cells, bool header);
  void name_sheet(std::string_view sheet);
  bool fail(failure f) {
    failed = f;
    return false;
  }

  std::string sheet_name;             // as XML writes it
  std::vector<std::string> rows_xml;  // the <row> elements, in order, in blocks
  std::uint64_t rows_size = 0;        // their bytes
  std::vector<unsigned> widths;       // the widest line of each column, in characters
  std::vector<std::string> letters;   // each column's letters, A to XFD
  std::string scratch;                // a row's cells, before the row is put around them
  std::string row_start;              // and its start tag
  std::uint64_t row_count = 0, cut_count = 0;
  failure failed = failure::none;
  bool done = false;
};

}  // namespace pewrol
