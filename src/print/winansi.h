// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
//
// winansi.h - text in the PDF's standard fonts: UTF-8 mapped to WinAnsiEncoding, the 8-bit encoding in which
// the files use Helvetica and Helvetica-Bold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pewrol::print {

// Appends the UTF-8 text `utf8` to `out` in WinAnsiEncoding. A character that has no WinAnsi form (outside
// Windows-1252's repertoire, a control character, or a byte that is no valid UTF-8) is written as '?' and
// added to `unmapped`; a tab, a line feed or a carriage return is written as one space and not counted.
void append_winansi(std::string& out, std::string_view utf8, std::uint64_t& unmapped);

// The text `utf8` in WinAnsiEncoding, as append_winansi.
std::string to_winansi(std::string_view utf8, std::uint64_t& unmapped);

}  // namespace pewrol::print
