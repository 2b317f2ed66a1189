// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
//
// labels.h - mailing labels: one label an address, on the sheets of self-adhesive labels offices buy, as a PDF
// file printed at actual size.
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

// The layout of a sheet of labels: the paper, and a grid of equal labels on it.
struct label_sheet {
  std::string_view name;
  length page_width, page_height;
  int across, down;  // labels in a row, rows on a sheet
  length label_width, label_height;
  length top, left;                 // from the paper's top and left edges to the first label's
  length pitch_across, pitch_down;  // from a label's left (top) edge to the next one's
  int labels() const { return across * down; }
};

// US Letter, 3 x 10 labels of 2-5/8" x 1": the 5160 sheet, also sold as 8160, 5260 and 18160.
extern const label_sheet sheet_5160;
// A4, 3 x 7 labels of 63.5 x 38.1 mm: the L7160 sheet.
extern const label_sheet sheet_l7160;

// The sheet called `name`: "5160" or a name of the same sheet ("8160", "5260", "18160"), or "L7160" (also
// "l7160"); null for any other.
const label_sheet* find_label_sheet(std::string_view name);

// One label: the name line, then the postal lines, in UTF-8; `household` names it in the notes.
struct label {
  std::string household;
  std::string name;
  std::vector<std::string> lines;
};

// A label whose text did not all fit: the number of the label in the order they were added (from 0), and what
// was cut.
struct cut_label {
  std::size_t index;
  std::string household;
  bool too_wide;        // a line too wide at the smallest size, cut at its end
  bool too_many_lines;  // lines past the label's height at the smallest size: those before the last left off
};

struct labels_result {
  std::size_t labels = 0;
  std::size_t pages = 0;
  std::vector<cut_label> cut;
  std::uint64_t unmapped = 0;  // characters printed as '?': they have no form in the fonts' encoding
  bool too_large = false;      // the file outgrew what a PDF file can address: it is no PDF file
};

// Whether `skip` labels can be left empty on the first sheet: 0 up to one less than the sheet holds.
bool skip_fits(const label_sheet& sheet, std::int64_t skip);

// Lays the labels on the sheet in the order they are added, across each row and then down the sheet, sheet after
// sheet, each sheet a page, written to `out` as it fills. The text of a label stays inside the label and a
// margin: the name line in bold, then the postal lines, the block centred from top to bottom. A line too wide at
// the label's size is set smaller, down to 7 points, and so is the whole label when its lines are too many for
// its height; what fits at no size from 7 points on is cut (a line's end, or the lines before the last one), and
// the label named in the result. A label without text leaves its place empty.
class label_writer {
public:
  // `skip` labels of the first sheet are left empty (a sheet already partly used): 0 up to one less than the
  // sheet's labels, else std::invalid_argument (skip_fits tells beforehand).
  label_writer(byte_sink& out, const label_sheet& sheet, int skip);

  void add(const label& l);
  // The last sheet written, and the file completed with `info`. A run without labels gives one empty sheet.
  labels_result finish(const document_info& info);

private:
  void end_sheet();

  const label_sheet& sheet;
  int position;  // of the next label on the sheet, from 0; checked before the file is begun
  pdf_writer pdf;
  page_content page;
  labels_result result;
  struct line {  // a line of the label being set: a part of `text`
    font f;
    std::size_t begin, size;
  };
  std::string text;
  std::vector<line> lines;
};

// The layout's measures, for the tests that hold the pages against them.
inline constexpr length label_margin_across = points(9);    // 1/8 inch inside the label's left and right edges
inline constexpr length label_margin_down = points(9) / 2;  // 1/16 inch inside its top and bottom edges
inline constexpr length label_size = points(10);
inline constexpr length label_smallest_size = points(7);

}  // namespace pewrol::print
