// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
#include "print/page_content.h"

#include <array>
#include <cstring>

namespace pewrol::print {

void page_content::text(font f, length size, length x, length y, std::string_view text) {
  // The operators before the string are made in a buffer of their own and appended at once.
  char buf[16 + 3 * max_points_chars];
  char* at = buf;
  auto put = [&at](std::string_view s) {
    std::memcpy(at, s.data(), s.size());
    at += s.size();
  };
  put("BT");
  if (f != current_font || size != current_size) {
    put(f == font::bold ? " /F2 " : " /F1 ");
    at = put_points(at, size);
    put(" Tf");
    current_font = f;
    current_size = size;
  }
  *at++ = ' ';
  at = put_points(at, x);
  *at++ = ' ';
  at = put_points(at, y);
  put(" Td ");
  ops.append(buf, at);
  append_pdf_string(ops, text);
  ops += " Tj ET\n";
}

void page_content::clear() {
  ops.clear();
  current_size = 0;
}

namespace {

// The bytes a literal string holds as they stand: printable ASCII but the parentheses and the backslash.
constexpr std::array<bool, 256> stands = [] {
  std::array<bool, 256> s{};
  for (int b = 0x20; b < 0x7F; ++b) s[static_cast<std::size_t>(b)] = b != '(' && b != ')' && b != '\\';
  return s;
}();

}  // namespace

void append_pdf_string(std::string& out, std::string_view text) {
  out += '(';
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t run = i;
    while (run < text.size() && stands[static_cast<unsigned char>(text[run])]) ++run;
    out.append(text.data() + i, run - i);
    if (run == text.size()) break;
    i = run + 1;
    const auto b = static_cast<unsigned char>(text[run]);
    if (b == '(' || b == ')' || b == '\\') {
      const char escaped[2] = {'\\', static_cast<char>(b)};
      out.append(escaped, 2);
    } else {
      const char octal[4] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + (b >> 3 & 7)),
                             static_cast<char>('0' + (b & 7))};
      out.append(octal, 4);
    }
  }
  out += ')';
}

}  // namespace pewrol::print
