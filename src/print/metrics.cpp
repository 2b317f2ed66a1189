// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
#include "print/metrics.h"

#include <array>

namespace pewrol::print {

namespace {

// Advance widths of codes 0x20-0xFF in WinAnsiEncoding, in thousandths of an em: the WX values of Adobe's AFM
// files of the standard fonts (Helvetica and Helvetica-Bold, version 002.000), taken for the glyph each code
// names in WinAnsiEncoding.
constexpr std::array<std::uint16_t, 224> regular = {
     278,  278,  355,  556,  556,  889,  667,  191,  333,  333,  389,  584,  278,  333,  278,  278,  // 20
     556,  556,  556,  556,  556,  556,  556,  556,  556,  556,  278,  278,  584,  584,  584,  556,  // 30
    1015,  667,  667,  722,  722,  667,  611,  778,  722,  278,  500,  667,  556,  833,  722,  778,  // 40
     667,  778,  722,  667,  611,  722,  667,  944,  667,  667,  611,  278,  278,  278,  469,  556,  // 50
     333,  556,  556,  500,  556,  556,  278,  556,  556,  222,  222,  500,  222,  833,  556,  556,  // 60
     556,  556,  333,  500,  278,  556,  500,  722,  500,  500,  500,  334,  260,  334,  584,    0,  // 70
     556,    0,  222,  556,  333, 1000,  556,  556,  333, 1000,  667,  333, 1000,    0,  611,    0,  // 80
       0,  222,  222,  333,  333,  350,  556, 1000,  333, 1000,  500,  333,  944,    0,  500,  667,  // 90
     278,  333,  556,  556,  556,  556,  260,  556,  333,  737,  370,  556,  584,  333,  737,  333,  // A0
     400,  584,  333,  333,  333,  556,  537,  278,  333,  333,  365,  556,  834,  834,  834,  611,  // B0
     667,  667,  667,  667,  667,  667, 1000,  722,  667,  667,  667,  667,  278,  278,  278,  278,  // C0
     722,  722,  778,  778,  778,  778,  778,  584,  778,  722,  722,  722,  722,  667,  667,  611,  // D0
     556,  556,  556,  556,  556,  556,  889,  500,  556,  556,  556,  556,  278,  278,  278,  278,  // E0
     556,  556,  556,  556,  556,  556,  556,  584,  611,  556,  556,  556,  556,  500,  556,  500,  // F0
};
// Both tables share one order, so an index worked out for one font holds for the other: 14 rows of
// 16 give the 224 codes from 0x20 to 0xFF. An entry left out would still compile, with the later
// widths moved down one code and a zero at the end.
constexpr std::array<std::uint16_t, 224> bold = {
     278,  333,  474,  556,  556,  889,  722,  238,  333,  333,  389,  584,  278,  333,  278,  278,  // 20
     556,  556,  556,  556,  556,  556,  556,  556,  556,  556,  333,  333,  584,  584,  584,  611,  // 30
     975,  722,  722,  722,  722,  667,  611,  778,  722,  278,  556,  722,  611,  833,  722,  778,  // 40
     667,  778,  722,  667,  611,  722,  667,  944,  667,  667,  611,  333,  278,  333,  584,  556,  // 50
     333,  556,  611,  556,  611,  556,  333,  611,  611,  278,  278,  556,  278,  889,  611,  611,  // 60
     611,  611,  389,  556,  333,  611,  556,  778,  556,  556,  500,  389,  280,  389,  584,    0,  // 70
     556,    0,  278,  556,  500, 1000,  556,  556,  333, 1000,  667,  333, 1000,    0,  611,    0,  // 80
       0,  278,  278,  500,  500,  350,  556, 1000,  333, 1000,  556,  333,  944,    0,  500,  667,  // 90
     278,  333,  556,  556,  556,  556,  280,  556,  333,  737,  370,  556,  584,  333,  737,  333,  // A0
     400,  584,  333,  333,  333,  611,  556,  278,  333,  333,  365,  556,  834,  834,  834,  611,  // B0
     722,  722,  722,  722,  722,  722, 1000,  722,  667,  667,  667,  667,  278,  278,  278,  278,  // C0
     722,  722,  778,  778,  778,  778,  778,  584,  778,  722,  722,  722,  722,  667,  667,  611,  // D0
     556,  556,  556,  556,  556,  556,  889,  556,  556,  556,  556,  556,  278,  278,  278,  278,  // E0
     611,  611,  611,  611,  611,  611,  611,  584,  611,  611,  611,  611,  611,  556,  611,  556,  // F0
};

}  // namespace

std::string_view font_name(font f) { return f == font::bold ? "Helvetica-Bold" : "Helvetica"; }

// For 'A', 0x41, the index is 33, which gives 667 in the regular table and 722 in the bold one.
int char_width(font f, unsigned char code) {
  // These codes have no entry, and the unsigned subtraction below would wrap to a huge index. The
  // highest code, 0xFF, lands on 223, the last entry.
  if (code < 0x20) return 0;
  return (f == font::bold ? bold : regular)[code - 0x20u];
}

int widest_char(font f) {
  static constexpr auto widest = [](const std::array<std::uint16_t, 224>& w) {
    int most = 0;
    for (std::uint16_t v : w) most = v > most ? v : most;
    return most;
  };
  // Worked out by the compiler from the tables themselves, so the bound follows any change to a
  // width and a call costs only the choice of font.
  static constexpr int regular_widest = widest(regular), bold_widest = widest(bold);
  return f == font::bold ? bold_widest : regular_widest;
}

// Counts one character per byte, so the text must already be in WinAnsi. "AV" in the regular font
// gives 667 + 667 = 1334, and an empty text gives 0.
std::int64_t text_width(font f, std::string_view text) {
  const auto& w = f == font::bold ? bold : regular;
  std::int64_t sum = 0;
  for (char c : text) {
    // Where char is signed, a code such as 0xE9 is negative and would fail the test below, leaving
    // accented letters without width.
    const auto code = static_cast<unsigned char>(c);
    // The same rule as in char_width, so the sums fitting_prefix makes character by character
    // agree with this one.
    if (code >= 0x20) sum += w[code - 0x20u];
  }
  return sum;
}

// Multiplies before the single division, so the whole text is off by half a unit at most. Adding
// 500 rounds to nearest for sizes that are not negative: "C" in the regular font at 8.9 points is
// 722 * 113,030 = 81,607,660, which becomes 81,608.
length text_length(font f, std::string_view text, length size) { return (text_width(f, text) * size + 500) / 1000; }

}  // namespace pewrol::print
