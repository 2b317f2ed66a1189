// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
//
// metrics.h - the two fonts the files use, and the widths of their characters.
#pragma once

#include <cstdint>
#include <string_view>

#include "print/length.h"

namespace pewrol::print {

// Helvetica and Helvetica-Bold: two of the standard fonts every PDF reader has, so the files embed none.
enum class font { regular, bold };

// The PDF name of the font, as the file's font resources call it ("Helvetica", "Helvetica-Bold").
std::string_view font_name(font f);

// The advance width of WinAnsi code `code` in thousandths of an em, from Adobe's published metrics of the
// standard fonts; 0 for a code that has no character (below 0x20, 0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D).
int char_width(font f, unsigned char code);

// The width of the WinAnsi text `text` in thousandths of an em (no kerning: the files show text without it).
std::int64_t text_width(font f, std::string_view text);

// The width of the widest character of the font, in thousandths of an em (1015, the '@' of Helvetica; 1000,
// the em dash among others in Helvetica-Bold): no text of n characters is wider than n times it.
int widest_char(font f);

// The width of `text` set at `size`, rounded to the nearest unit.
length text_length(font f, std::string_view text, length size);

// The heights of both fonts above and below the baseline, in thousandths of an em.
inline constexpr int ascender = 718;
inline constexpr int descender = 207;

}  // namespace pewrol::print
