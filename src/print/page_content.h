// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
//
// page_content.h - what one page shows: lines of text, written as the operators of a PDF content stream.
#pragma once

#include <string>
#include <string_view>

#include "platform/room.h"
#include "print/length.h"
#include "print/metrics.h"

namespace pewrol::print {

// The content stream of a page. Coordinates are measured from the page's lower left corner, y upwards, as in
// the PDF file. Text is shown as text (a reader can search and copy it), in the fonts the page's resources
// name /F1 (Helvetica) and /F2 (Helvetica-Bold), all of a page's lines in one text object, each placed by its
// step from the start of the line before (Td). The steps are taken between places already rounded to the
// thousandths of a point the file holds, so their sum is each place exactly, however many lines come before.
class page_content {
public:
  // Shows the WinAnsi text `text` in `f` at `size`, its baseline starting at (x, y).
  void text(font f, length size, length x, length y, std::string_view text);

  bool empty() const { return ops.size() == 0; }
  // The stream, its text object closed.
  std::string_view stream();
  void clear();

private:
  text_room ops;  // the operators, written through a pointer into room asked for before each write
  // The font and size last set, set again only when they change.
  font current_font = font::regular;
  length current_size = 0;
  bool in_text = false;                 // a text object is open
  std::int64_t line_x = 0, line_y = 0;  // where its last line began, in thousandths of a point
};

// Appends `text` as a PDF literal string, parentheses included: '(', ')' and '\' escaped, and every byte outside
// printable ASCII as a three-digit octal escape, so the content stream is plain ASCII whatever the text.
void append_pdf_string(std::string& out, std::string_view text);

// The most put_pdf_string writes for `text`: its parentheses, and four bytes for each of its bytes.
constexpr std::size_t pdf_string_room(std::string_view text) { return 2 + 4 * text.size(); }
// Writes `text` as append_pdf_string does at `at`, which has room for pdf_string_room(text) bytes; returns the end.
char* put_pdf_string(char* at, std::string_view text);

}  // namespace pewrol::print
