// read/ - the reader: the directory file's bytes to lines, lines to pages, and a page's columns to households.
//
// households.h - the household parser: the households cut out of a page's
// columns (columns.h), page after page.
//
// A household block is its surname and head, then its lines down to a
// separator of '-' (at column 2, or at column 33 under the children). The
// spouse stands on the household's second line; children begin on its third
// line when there is one, else on its second. A household cut off by a page
// break goes on at the top of the next page with a line holding "(Cont".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "household/codepage.h"
#include "household/household.h"
#include "household/notes.h"
#include "platform/outcome.h"
#include "read/decoder.h"
#include "read/pages.h"

namespace pewrol {

class household_parser {
public:
  // The most address lines, and the most children, one household may have:
  // a block longer than that is no household of a printout.
  static constexpr std::size_t most_rows = 65535;

  // The households of the pages `pages` frames; what is wrong with them is
  // noted on the framer's sink, about the lines it holds.
  explicit household_parser(page_framer& pages);

  // From now on each household is read as printed too (household.h), its
  // text in UTF-8 from the character set `cs`, a '?' of a Unicode file from
  // the character it stands for in `replaced` (null for an 8-bit file).
  // Without it only the card's reading is made.
  void read_as_printed(const character_set& cs, replaced_chars* replaced) {
    set = &cs;
    stood_for = replaced;
  }

  // Reads the next page and starts at its first household: false when
  // nothing more is to be read or a read failed.
  bool next_page();
  bool continues();              // the line at the cursor continues a household
  void finish(household& held);     // adds that continuation's children to `held`, moves past it
  void cut(household& h);           // cuts the household at the cursor into h
  bool more() { return pages.has(cursor_at); }  // the cursor points at a line of the page
  std::ptrdiff_t cursor() const { return cursor_at; }

  // Done, or what ended the reading: the content (noted), or a read that failed.
  const outcome& result() const { return read; }
  bool ok() const { return read.ok(); }

private:
  // cut(): the card's reading whole, or (a household read as printed, whose
  // card is not written) its surname and the count of its lists alone, what
  // its notes and the household as printed ask of it.
  template <bool whole_card>
  void cut_card(household& h);
  // The reports of cut(), kept out of its way: the separators of the
  // household begun at line `start` stand apart; it has none, and its
  // children stopped at `stop`; it has too many lines (true).
  void separators_apart(std::ptrdiff_t start);
  void no_separator(std::ptrdiff_t start, std::ptrdiff_t stop);
  bool too_many(const household& h, std::ptrdiff_t start);
  // The household as printed, from the lines of the block at `start` that
  // cut() has read: `addresses` address lines from start + 1, a spouse on
  // start + 1 or none, `children` children from `children_from`.
  void as_printed(household& h, std::ptrdiff_t start, bool spouse, std::size_t addresses,
                  std::ptrdiff_t children_from, std::size_t children);
  // What a line of a household block holds, by where it stands in the
  // block: on the left an address line or nothing, on the right the spouse,
  // a child or nothing.
  enum class left_part : unsigned char { none, address };
  enum class right_part : unsigned char { none, spouse, child };
  // Line i of such a block as printed, its parts those of L and R, in
  // columns known when compiling; its text plain ASCII when `plain`.
  template <left_part L, right_part R>
  void printed_line(household& h, std::ptrdiff_t i, bool plain);
  // Lines [from, to) are all plain ASCII (and hold no Unicode file's '?',
  // where there are any: `questions`).
  bool plain_lines(std::ptrdiff_t from, std::ptrdiff_t to, bool questions) const;
  // The continuation's children as printed, on the lines from `from`.
  void children_as_printed(household& h, std::ptrdiff_t from, std::size_t children);
  // `bytes`, of line i from column `col`, in UTF-8: in `utf8`, or `bytes`
  // itself when it is plain ASCII (`plain`: the line is known to be).
  std::string_view utf8_of(std::string_view bytes, std::ptrdiff_t i, std::size_t col, bool plain);

  page_framer& pages;
  const outcome& read;           // the reading: done, or a read that failed, or the content that ended it
  std::ptrdiff_t cursor_at = 0;  // the first line not yet consumed
  const character_set* set = nullptr;  // the households are read as printed too, from this set
  replaced_chars* stood_for = nullptr;
  std::string utf8;  // a field's UTF-8, kept with its storage
};

}  // namespace pewrol
