// cli/ - the front: the command line, the messages and the console, and the entries of the program and the page.
//
// console.h - how the run's messages show the directory's own text.
//
// A message may quote a line of the directory file, and a damaged file can
// hold any bytes. Written to a file or a pipe, the line goes out exactly as
// the file holds it. On a terminal, every control character but the tab
// (bytes below 32, and DEL) is shown in caret notation, as cat -v and less
// show them (^[ for ESC, ^? for DEL), so that no directory can drive the
// terminal. A console that takes Unicode (a Windows console, or a terminal
// whose locale is UTF-8) gets the line's characters, read in the directory's
// character set, as UTF-8: such a terminal shows "BÉLANGER", where the one
// byte 0xC9 of Windows-1252 would show as a replacement mark.
#pragma once

#include <ostream>
#include <string_view>

#include "household/codepage.h"

namespace pewrol {

// Makes room in `con` for what the functions below keep there, so that no
// message needs memory later. Throws std::bad_alloc when there is none.
void prepare_console(std::ostream& con);

// How a console stream shows quoted text; the stream keeps it.
struct console_kind {
  bool terminal = false;  // control characters in caret notation
  bool unicode = false;   // the text in UTF-8, from the directory's character set
};
void set_console_kind(std::ostream& con, console_kind k);
console_kind console_kind_of(std::ostream& con);

// The directory's character set, for a console that takes Unicode: the set
// its text quoted in messages is in (Windows-1252 until it is said).
void set_console_charset(std::ostream& con, charset cs);
charset console_charset_of(std::ostream& con);

// A piece of the directory's text in a message: con << quoted{line}.
struct quoted {
  std::string_view text;
};
std::ostream& operator<<(std::ostream& con, quoted q);

}  // namespace pewrol
