// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
//
// pdf_marks.h - the bytes of a text the PDF writers cannot copy as they are:
// those that are no printable ASCII, which the WinAnsi mapping looks at one
// character at a time, and those a literal string escapes (the same, and the
// parentheses and the backslash). Each in the two forms that must agree, as
// the exports' marks: vector() sixteen bytes at a time, byte() one byte,
// which defines it; pewrol::marks::first() finds the first of them.
#pragma once

#include "export/marks.h"
#include "household/bytes16.h"

namespace pewrol::print::marks {

// Bytes outside printable ASCII (0x20-0x7E).
struct not_printable {
  static bytes16::vec vector(bytes16::vec v) { return ~bytes16::in(v, 0x20, 0x7F - 0x20); }
  static constexpr bool byte(unsigned char b) { return b < 0x20 || b >= 0x7F; }
};

// Bytes a PDF literal string does not hold as they stand.
struct escaped {
  static bytes16::vec vector(bytes16::vec v) {
    using namespace bytes16;
    return not_printable::vector(v) | is(v, '(') | is(v, ')') | is(v, '\\');
  }
  static constexpr bool byte(unsigned char b) { return not_printable::byte(b) || b == '(' || b == ')' || b == '\\'; }
};

}  // namespace pewrol::print::marks
