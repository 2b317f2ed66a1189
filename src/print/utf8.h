// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
//
// utf8.h - reading the UTF-8 text the printed outputs are given.
#pragma once

#include <cstddef>
#include <string_view>

namespace pewrol::print {

// Decodes the character at s[i] (i < s.size()) and moves i past it. An invalid sequence gives U+FFFD for its
// longest start that could have begun a character, one byte at least, so every byte is read once and no
// character is lost behind a bad byte.
char32_t next_char(std::string_view s, std::size_t& i);

}  // namespace pewrol::print
