// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
//
// pdf_writer.h - a PDF 1.4 file: its objects, cross-reference table and trailer, written page by page to a sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "print/length.h"
#include "platform/byte_sink.h"

namespace pewrol::print {

// The document information the file carries, and nothing else of the run that made it.
struct document_info {
  std::string producer;                 // /Producer, the program and its version
  std::string title;                    // /Title (UTF-8); empty: none
  std::optional<std::int64_t> created;  // /CreationDate, in seconds since 1970-01-01 00:00 UTC; none: no date
};

// Writes one PDF file to `out`: the header and the objects every page shares (the catalog, the fonts Helvetica
// and Helvetica-Bold in WinAnsiEncoding, not embedded), then each page as it is added, then at finish() the page
// tree, the document information, the cross-reference table and the trailer. Content streams are not
// compressed, and every number is written by integer arithmetic, so the same pages give the same bytes on every
// system.
class pdf_writer {
public:
  explicit pdf_writer(byte_sink& out);

  // Adds a page of `width` by `height` showing the content stream `content` (a page_content's stream()).
  void add_page(length width, length height, std::string_view content);

  // Completes the file; a file with no page gets one empty US Letter page, as a reader wants one at least.
  // False when the file has grown past the 10-digit offsets of its cross-reference table (9,999,999,999 bytes):
  // what was written is then no PDF file.
  bool finish(const document_info& info);

  std::uint64_t size() const { return written; }
  std::size_t pages() const { return page_objects.size(); }

private:
  int begin_object();  // a new object's number, its offset noted, "N 0 obj" written
  void begin_object(int number);
  void put(std::string_view s);

  byte_sink& out;
  std::uint64_t written = 0;
  std::vector<std::uint64_t> offsets;  // of objects 1, 2, ...
  std::vector<int> page_objects;
  std::string buf;  // one object at a time
};

// The PDF date string of `seconds` since 1970-01-01 00:00 UTC, "D:YYYYMMDDHHmmSSZ"; empty when the time is
// before 1970 or after the year 9999.
std::string pdf_date(std::int64_t seconds);

// Appends `text` (UTF-8) as a PDF text string: a literal string when it is printable ASCII, otherwise UTF-16BE
// with its byte order mark, in hexadecimal.
void append_text_string(std::string& out, std::string_view text);

}  // namespace pewrol::print
