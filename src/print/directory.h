// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
//
// directory.h - a printed directory: the households as blocks in two columns, page after page, with the
// directory's title and page numbers, as a PDF file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "print/length.h"
#include "print/metrics.h"
#include "print/page_content.h"
#include "print/pdf_writer.h"
#include "platform/byte_sink.h"

namespace pewrol::print {

struct paper {
  std::string_view name;
  length width, height;
};

extern const paper letter;  // US Letter, 8-1/2 x 11 inches
extern const paper a4;      // A4, 210 x 297 mm

// The paper called `name`, "letter" or "a4", in capitals or small letters; null for any other.
const paper* find_paper(std::string_view name);

// One entry of the directory, in UTF-8: the surname and the first names head the entry in bold, and the lines
// under them follow in this order (the children on one line).
struct directory_entry {
  std::string surname;
  std::string names;  // e.g. "Walter & Ruth"
  std::vector<std::string> postal_lines;
  std::vector<std::string> phones;
  std::vector<std::string> emails;
  std::vector<std::string> children;
};

struct directory_result {
  std::size_t entries = 0;
  std::size_t pages = 0;
  std::vector<std::size_t> split;  // the entries (numbered from 0) taller than a column, split across columns
  std::uint64_t unmapped = 0;      // characters printed as '?': they have no form in the fonts' encoding
  bool too_large = false;          // the file outgrew what a PDF file can address: it is no PDF file
};

// Sets the entries as they are added, down the left column and then the right one, page after page, each page
// written to `out` as soon as it is full, with its number at its foot; `title` heads the first page. An entry is
// one block: it starts a new column where it does not fit the rest of one, and is split only when it is taller
// than a whole column (its heading repeated, "(continued)", at the top of each column it goes on in). Lines too
// wide for the column are broken at blanks; nothing is cut.
class directory_writer {
public:
  directory_writer(byte_sink& out, const paper& p, std::string_view title);

  void add(const directory_entry& e);
  // Writes the last page and completes the file with `info`.
  directory_result finish(const document_info& info);

private:
  struct set_line {  // a line of a block as it is set: a part of `text` or `again`
    font f;
    length size;
    length offset;  // from the column's left edge
    std::string_view text;
  };
  void add_wrapped(std::vector<set_line>& to, font f, length size, std::string_view s, length first, length rest);
  length room() const;
  void next_column();
  void new_page();
  void end_page();
  void put(const set_line& l);

  const paper& sheet;
  pdf_writer pdf;
  page_content page;
  std::size_t page_number = 0;
  length column_width;
  int column = 0;
  length column_top = 0;  // where a column of this page begins
  length y = 0;           // the top of the next line
  directory_result result;
  // The entry being set: its text in WinAnsiEncoding (heading, lines, children), its lines, and the heading its
  // block repeats where it is split.
  std::string text, again;
  std::vector<std::size_t> ends;  // of the entry's parts in `text`
  std::vector<set_line> lines, again_lines;
  std::vector<std::string_view> pieces;
};

// The layout's measures, for the tests that hold the pages against them.
inline constexpr length directory_margin = points(54);  // 3/4 inch on every side
inline constexpr length directory_gutter = points(18);  // between the columns
inline constexpr length directory_title_size = points(16);
inline constexpr length directory_heading_size = points(10);
inline constexpr length directory_text_size = points(9);
inline constexpr length directory_footer_size = points(8);

}  // namespace pewrol::print
