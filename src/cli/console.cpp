// cli/ - the front: the command line, the messages and the console, and the entries of the program and the page.
//
// console.cpp - directory text shown safely on a terminal.
#include "cli/console.h"

#include <new>
#include <string>

namespace pewrol {

namespace {
// Where a stream keeps its console kind and character set: slots of its own
// that every std::ostream has (std::ios_base::iword).
int kind_slot() {
  static const int slot = std::ios_base::xalloc();
  return slot;
}
int charset_slot() {
  static const int slot = std::ios_base::xalloc();
  return slot;
}
constexpr long terminal_bit = 1, unicode_bit = 2;
}  // namespace

void prepare_console(std::ostream& con) {
  const std::ios_base::iostate before = con.rdstate();
  // The room is made at the first use of each slot; a stream that could not
  // make it says so with badbit.
  con.iword(kind_slot());
  con.iword(charset_slot());
  if (con.bad() && !(before & std::ios_base::badbit)) {
    con.clear(before);
    throw std::bad_alloc();
  }
}

void set_console_kind(std::ostream& con, console_kind k) {
  con.iword(kind_slot()) = (k.terminal ? terminal_bit : 0) | (k.unicode ? unicode_bit : 0);
}

console_kind console_kind_of(std::ostream& con) {
  const long v = con.iword(kind_slot());
  return {(v & terminal_bit) != 0, (v & unicode_bit) != 0};
}

void set_console_charset(std::ostream& con, charset cs) { con.iword(charset_slot()) = static_cast<long>(cs); }
charset console_charset_of(std::ostream& con) { return static_cast<charset>(con.iword(charset_slot())); }

std::ostream& operator<<(std::ostream& con, quoted q) {
  const console_kind k = console_kind_of(con);
  if (!k.terminal && !k.unicode) return con << q.text;  // a file or a pipe: the bytes as they are
  std::string shown;
  shown.reserve(q.text.size());
  const character_set& cs = character_set::of(static_cast<charset>(con.iword(charset_slot())));
  for (char c : q.text) {
    const auto b = static_cast<unsigned char>(c);
    if (k.terminal && ((b < 0x20 && b != '\t') || b == 0x7F)) {
      shown += '^';
      shown += static_cast<char>(b ^ 0x40);  // ^@ to ^_ for 0 to 31, ^? for 127
    } else if (k.unicode && b >= 0x80) {
      cs.append_utf8(shown, std::string_view(&c, 1));
    } else {
      shown += c;
    }
  }
  return con << shown;
}

}  // namespace pewrol
