// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
#include "print/winansi.h"

#include <array>

#include "print/pdf_marks.h"
#include "print/utf8.h"

namespace pewrol::print {

namespace {

// The characters of codes 0x80-0x9F; 0 where WinAnsiEncoding has none (0x81, 0x8D, 0x8F, 0x90, 0x9D).
constexpr std::array<char32_t, 32> high = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98
};

// The WinAnsi code of `c`, or -1.
int code_of(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
  if (c >= 0xA0 && c <= 0xFF) return static_cast<int>(c);
  for (std::size_t i = 0; i < high.size(); ++i)
    if (high[i] != 0 && high[i] == c) return static_cast<int>(0x80 + i);
  return -1;
}

}  // namespace

void append_winansi(std::string& out, std::string_view utf8, std::uint64_t& unmapped) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    // Printable ASCII, most of any text, is its own WinAnsi: a run of it at a time.
    const std::size_t run = i + pewrol::marks::first<marks::not_printable>(utf8.substr(i));
    out.append(utf8.data() + i, run - i);
    if (run == utf8.size()) break;
    i = run;
    const char32_t c = next_char(utf8, i);
    if (c == '\t' || c == '\n' || c == '\r') {
      out += ' ';
      continue;
    }
    const int code = code_of(c);
    if (code < 0) {
      out += '?';
      ++unmapped;
    } else {
      out += static_cast<char>(code);
    }
  }
}

std::string to_winansi(std::string_view utf8, std::uint64_t& unmapped) {
  std::string out;
  out.reserve(utf8.size());
  append_winansi(out, utf8, unmapped);
  return out;
}

}  // namespace pewrol::print
