// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
#include "print/page_content.h"

#include <algorithm>
#include <cstring>

#include "print/pdf_marks.h"

namespace pewrol::print {

void page_content::text(font f, length size, length x, length y, std::string_view text) {
  // Written through a pointer into the room, which each write asks for first.
  char* at = ops.end();
  auto put = [&](std::string_view s) {
    at = ops.fit(at, s.size());
    std::memcpy(at, s.data(), s.size());
    at += s.size();
  };
  if (!in_text) {
    put("BT\n");
    in_text = true;
    line_x = line_y = 0;
  }
  if (f != current_font || size != current_size) {
    put(f == font::bold ? "/F2 " : "/F1 ");
    at = put_points(ops.fit(at, max_points_chars), size);
    put(" Tf ");
    current_font = f;
    current_size = size;
  }
  // The line's start from the last one's, in the thousandths of a point the file holds: the sum of the steps
  // is the place exactly, whatever the number of lines before it.
  const std::int64_t mx = thousandths(x), my = thousandths(y);
  at = put_thousandths(ops.fit(at, max_points_chars), mx - line_x);
  put(" ");
  at = put_thousandths(ops.fit(at, max_points_chars), my - line_y);
  line_x = mx, line_y = my;
  put(" Td ");
  at = put_pdf_string(ops.fit(at, pdf_string_room(text)), text);
  put(" Tj\n");
  ops.take(at);
}

std::string_view page_content::stream() {
  if (in_text) {
    ops.append("ET\n");
    in_text = false;
  }
  return ops.text();
}

void page_content::clear() {
  ops.clear();
  current_size = 0;
  in_text = false;
}

char* put_pdf_string(char* at, std::string_view text) {
  *at++ = '(';
  std::size_t i = 0;
  while (i < text.size()) {
    // The bytes that stand as they are, a run at a time, then the one after them escaped.
    const std::size_t run = pewrol::marks::first<marks::escaped>(text.substr(i));
    std::memcpy(at, text.data() + i, run);
    at += run;
    i += run;
    if (i == text.size()) break;
    const char c = text[i++];
    const auto b = static_cast<unsigned char>(c);
    if (b == '(' || b == ')' || b == '\\') {
      *at++ = '\\';
      *at++ = c;
    } else {
      *at++ = '\\';
      *at++ = static_cast<char>('0' + (b >> 6));
      *at++ = static_cast<char>('0' + (b >> 3 & 7));
      *at++ = static_cast<char>('0' + (b & 7));
    }
  }
  *at++ = ')';
  return at;
}

void append_pdf_string(std::string& out, std::string_view text) {
  const std::size_t before = out.size();
  out.resize(before + pdf_string_room(text));
  out.resize(static_cast<std::size_t>(put_pdf_string(out.data() + before, text) - out.data()));
}

}  // namespace pewrol::print
