// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
//
// length.h - lengths on the page, and how the PDF file writes them.
#pragma once

#include <cstdint>
#include <string>

namespace pewrol::print {

// A length on the page in units of 1/914,400 inch, that is 1/12,700 point or 1/36,000 millimetre: the inches and
// points of a US sheet and the hundredths of a millimetre of an A4 sheet are all whole numbers of it, so a layout
// adds and multiplies lengths exactly and rounds once, when the number is written into the file.
using length = std::int64_t;

inline constexpr length point = 12'700;
inline constexpr length inch = 72 * point;
inline constexpr length mm = 36'000;

constexpr length points(std::int64_t n) { return n * point; }
constexpr length tenths_of_point(std::int64_t n) { return n * point / 10; }
constexpr length hundredths_of_mm(std::int64_t n) { return n * mm / 100; }

// Appends `v` in points as a PDF number: at most three decimals (a thousandth of a point, 0.35 micrometre,
// rounded half away from zero), no trailing zeros, no exponent, "0" for zero. Integer arithmetic only, so the
// digits are the same on every system and in every locale.
void append_points(std::string& out, length v);

// Writes `v` as append_points does at `at`, which has room for max_points_chars; returns the end.
inline constexpr int max_points_chars = 26;  // a sign, 20 digits, a point and three decimals
char* put_points(char* at, length v);

// `v` in whole thousandths of a point, rounded as append_points rounds; and a number of thousandths written as
// append_points writes the length they stand for.
std::int64_t thousandths(length v);
char* put_thousandths(char* at, std::int64_t milli);

// Appends the integer `n` in decimal.
void append_integer(std::string& out, std::int64_t n);

}  // namespace pewrol::print
