// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
#include "print/page_content.h"

namespace pewrol::print {

void page_content::text(font f, length size, length x, length y, std::string_view text) {
  ops += "BT";
  if (f != current_font || size != current_size) {
    ops += f == font::bold ? " /F2 " : " /F1 ";
    append_points(ops, size);
    ops += " Tf";
    current_font = f;
    current_size = size;
  }
  ops += ' ';
  append_points(ops, x);
  ops += ' ';
  append_points(ops, y);
  ops += " Td ";
  append_pdf_string(ops, text);
  ops += " Tj ET\n";
}

void page_content::clear() {
  ops.clear();
  current_size = 0;
}

void append_pdf_string(std::string& out, std::string_view text) {
  out += '(';
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b >= 0x7F) {
      const char octal[4] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + (b >> 3 & 7)),
                             static_cast<char>('0' + (b & 7))};
      out.append(octal, 4);
    } else {
      out += c;
    }
  }
  out += ')';
}

}  // namespace pewrol::print
