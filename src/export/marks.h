// export/ - the households written in the formats other programs read: spreadsheets, contacts, data.
//
// marks.h - what each format marks in its text (text.h): word::flag on each
// byte it cannot copy as it is, and word::note on a byte it only takes note
// of. Each has two forms that must agree: vector(), sixteen bytes at a time,
// and byte(), one byte, which defines it.
#pragma once

#include "export/text.h"
#include "household/bytes16.h"

namespace pewrol::marks {

// CSV: bytes to map to UTF-8 or double; the comma, CR and LF, which only put
// the cell in quotes, noted.
struct csv {
  static bytes16::vec vector(bytes16::vec v) {
    using namespace bytes16;
    return ((high(v) | is(v, '"')) & word::flag) | ((is(v, ',') | is(v, '\r') | is(v, '\n')) & word::note);
  }
  static unsigned char byte(unsigned char b) {
    return (b >= 0x80 || b == '"' ? word::flag : 0) | (b == ',' || b == '\r' || b == '\n' ? word::note : 0);
  }
};

// JSON: what is not plain in a string: control characters, DEL, the double
// quote, the backslash, and bytes to map to UTF-8.
struct json {
  static bytes16::vec vector(bytes16::vec v) {
    using namespace bytes16;
    return (below_or_high(v, 0x20) | is(v, 0x7F) | is(v, '"') | is(v, '\\')) & word::flag;
  }
  static unsigned char byte(unsigned char b) {
    return b < 0x20 || b >= 0x7F || b == '"' || b == '\\' ? word::flag : 0;
  }
};

// vCard: what is not plain in a text value: control characters, DEL, the
// backslash, the comma and the semicolon, and bytes to map to UTF-8.
struct vcard {
  static bytes16::vec vector(bytes16::vec v) {
    using namespace bytes16;
    return (below_or_high(v, 0x20) | is(v, 0x7F) | is(v, '\\') | is(v, ',') | is(v, ';')) & word::flag;
  }
  static unsigned char byte(unsigned char b) {
    return b < 0x20 || b >= 0x7F || b == '\\' || b == ',' || b == ';' ? word::flag : 0;
  }
};

}  // namespace pewrol::marks
