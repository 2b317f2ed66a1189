// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
//
// page_content.h - what one page shows: lines of text, written as the operators of a PDF content stream.
#pragma once

#include <string>
#include <string_view>

#include "print/length.h"
#include "print/metrics.h"

namespace pewrol::print {

// The content stream of a page. Coordinates are measured from the page's lower left corner, y upwards, as in
// the PDF file. Text is shown as text (a reader can search and copy it), in the fonts the page's resources
// name /F1 (Helvetica) and /F2 (Helvetica-Bold).
class page_content {
public:
  // Shows the WinAnsi text `text` in `f` at `size`, its baseline starting at (x, y).
  void text(font f, length size, length x, length y, std::string_view text);

  bool empty() const { return used == 0; }
  std::string_view bytes() const { return {ops.data(), used}; }
  void clear();

private:
  // The operators are written through a pointer into `ops`, which is first made long enough for the most a call
  // can write; `used` is how much of it holds the stream.
  std::string ops;
  std::size_t used = 0;
  // The font and size last set: a text state lasts from one text object to the next, so it is set again only
  // when it changes.
  font current_font = font::regular;
  length current_size = 0;
};

// Appends `text` as a PDF literal string, parentheses included: '(', ')' and '\' escaped, and every byte outside
// printable ASCII as a three-digit octal escape, so the content stream is plain ASCII whatever the text.
void append_pdf_string(std::string& out, std::string_view text);

// Writes `text` as append_pdf_string does at `at`, which has room for 2 + 4 * text.size() bytes; returns the end.
char* put_pdf_string(char* at, std::string_view text);

}  // namespace pewrol::print
