// export_fixture.h - households made through the record's setters, and the
// text an export format writes of them.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/formats.h"
#include "export_households.h"
#include "household/household.h"

using namespace pewrol;
using namespace export_test;

// The sample household: a street, a city line and a phone.
inline const printed abernathy = {
    "ABERNATHY", "Walter", "Ruth", {"418 Larkspur Lane", "Millbrook, OH 45011", "(555) 201-4471"}, {}};

// The whole text of `kind` for the households, numbered from 1. Every call
// appends to a string of its own, and the pieces are joined: so a format that
// looked back at what it wrote, or changed it, would come out wrong.
inline std::string exported(export_kind kind, const std::vector<printed>& households,
                            charset cs = charset::windows1252, const std::vector<diagnostic>& diagnostics = {}) {
  const auto format = make_export(kind, character_set::of(cs));
  std::string text, piece;
  format->begin(piece);
  text += piece;
  const std::string earlier = "earlier output";
  std::size_t number = 0;
  for (const printed& p : households) {
    piece = earlier;
    format->write(piece, household_of(p), ++number);
    if (piece.compare(0, earlier.size(), earlier) != 0) {
      ADD_FAILURE() << "household " << number << " changed what was already written";
      return text;
    }
    text += piece.substr(earlier.size());
  }
  piece.clear();
  format->end(piece, diagnostics);
  return text + piece;
}

// Calls check(text) on texts of the lengths about each multiple of eight up
// to the surname's width (or, with `longer`, up to 41), each with a byte of
// every value at each place and 'a' elsewhere, until check returns false. A
// format reads text eight bytes at a time; what it writes must be what one
// byte at a time would give, wherever the byte that needs care is.
template <class Check>
void for_each_placed_byte(Check&& check, bool longer = false) {
  std::vector<std::size_t> lengths = {1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 25, 29, 30};
  if (longer) lengths.insert(lengths.end(), {31, 32, 33, 40, 41});
  for (const std::size_t len : lengths)
    for (std::size_t at = 0; at < len; ++at)
      for (int b = 0; b < 256; ++b) {
        std::string s(len, 'a');
        s[at] = static_cast<char>(b);
        if (!check(s)) return;
      }
}

// The household's text in the format `format` (made once: a format is made
// for a whole run).
inline std::string household_text(export_format& format, const household& f) {
  std::string out;
  format.write(out, f, 1);
  return out;
}
