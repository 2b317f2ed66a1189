// households_test.cpp - the household parser: households cut out of a page's columns, and continued across
// pages.
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "cli/driver.h"
#include "cli/messages.h"
#include "fixture.h"
#include "household/household.h"
#include "read/reader.h"
#include "reading.h"

using namespace pewrol;

namespace {
using strings = std::vector<std::string>;

// Head and spouse both begin at column 31, on the block's first and second lines, while a child
// begins at column 33. These two columns are what the tests below turn on.
std::string first(const std::string& surname, const std::string& head) { return cols({{0, surname}, {31, head}}); }
std::string addr_kid(const std::string& a, const std::string& k) { return cols({{2, a}, {33, k}}); }
std::string addr_mom(const std::string& a, const std::string& m) { return cols({{2, a}, {31, m}}); }
std::string kid(const std::string& k) { return cols({{33, k}}); }

TEST(put_fam, three_blocks_of_one_page) {
  // GREEN: spouse, two address lines, one child; KANE: one-line block;
  // LUND: no spouse, children beside and below the address.
  reading rd(dirpage({first("GREEN", "Mark"), addr_mom("12 Hill Street", "Ruth"), addr_kid("Northtown", "Amy"),
                                 sep, first("KANE", "Otto"), sep, first("LUND", "Eric"), addr_kid("9 Bay Road", "Max"),
                                 kid("Zoe"), sep}));
  page_framer& p = rd.pages();
  household_parser& h = rd.households();
  household f;
  ASSERT_TRUE(h.next_page());
  ASSERT_EQ(16, p.count());
  ASSERT_EQ(6, h.cursor());

  // The cursor expected after a cut is the line past the block's separator: GREEN takes four lines
  // (6 to 10), KANE two (to 12) and LUND four (to 16). At 16 the cursor equals the page's count,
  // so more() turns false.
  const struct {
    std::string surname, head, spouse;
    strings addrs, kids;
    std::ptrdiff_t cursor;
    bool more;
  } blocks[] = {
      {"GREEN", "Mark", "Ruth", {"12 Hill Street", "Northtown"}, {"Amy"}, 10, true},
      {"KANE", "Otto", "", {}, {}, 12, true},
      {"LUND", "Eric", "", {"9 Bay Road"}, {"Max", "Zoe"}, 16, false},
  };
  for (const auto& b : blocks) {
    SCOPED_TRACE(b.surname);
    // One household object serves the three blocks, so it is emptied before each cut. Cutting and
    // finishing add to what is held, as the continuation test further down relies on.
    f.clear();
    h.cut(f);
    ASSERT_TRUE(f.held());
    EXPECT_EQ(b.surname, std::string_view(f.card().surname()));
    EXPECT_EQ(b.head, std::string_view(f.card().head()));
    EXPECT_EQ(b.spouse, std::string_view(f.card().spouse()));
    EXPECT_EQ(b.addrs, f.card().addresses());
    EXPECT_EQ(b.kids, f.card().children());
    EXPECT_EQ(b.cursor, h.cursor());
    EXPECT_EQ(b.more, h.more());
  }
  EXPECT_EQ("", rd.said());
  EXPECT_EQ(0, exit_status(p.result()));
}

// A card row: the address line, then the child from column `at`.
std::string row(const std::string& a, const std::string& k, std::size_t at) { return cols({{0, a.empty() ? "  " : a}, {at, k}}); }

struct want_card {
  std::string index;
  strings rows;
};

// The size check has to be fatal, since the loop indexes both vectors by the wanted size. An
// ASSERT leaves just this helper, so the caller goes on to its next case.
void expect_cards(const std::vector<want_card>& want, const std::vector<card_read>& got) {
  ASSERT_EQ(want.size(), got.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(want[i].index, got[i].index) << "card " << i;
    EXPECT_EQ(want[i].rows, got[i].rows) << "card " << i;
  }
}

struct run_case {
  const char* why;
  std::string text;
  int status;
  std::string out;
  std::vector<want_card> cards;  // when the run succeeds
};

// Each case is a whole conversion with a scratch of its own, so nothing carries over from one to
// the next. Cards are compared for status 0 alone; the cases that end the run list none.
void run_cases(const std::vector<run_case>& cases) {
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    scratch s;
    converted r = expect_run(s, t.text, t.status, t.out);
    if (t.status == 0) expect_cards(t.cards, r.cards);
  }
}

TEST(put_fam, separator_faults) {
  // These dashes stop short of column 33, where children are read. With the same lines around it,
  // this one leaves the block open and ends the run with status 2, while sep closes the block and
  // gives two cards.
  const std::string spouse_only_sep = "  " + std::string(29, '-');  // '-' from column 2 to 30
  // In the first case the address column meets its dashes one line before the child column does,
  // because Kit stands beside them; that is reported and the run still succeeds. In the cases with
  // status 2 a column runs to the end of the page with no separator. Where the message quotes a
  // line, it is the page's last: sep in one case, Northtown in another.
  run_cases({
      {"separators at different places: reported, both children kept, the run goes on",
       dirpage({first("PIKE", "Ann"), addr_kid("1 Elm Road", "Joy"), cols({{2, std::string(29, '-')}, {33, "Kit"}}),
                sep, first("ROSS", "Al"), sep}),
       0, "Error 93 - seperator line found at different places.\n" + first("PIKE", "Ann") + "\nDone!\n",
       {{"PIKE, Ann", {row("1 Elm Road", "Joy", 24), row("", "Kit", 24)}}, {"ROSS, Al", {}}}},
      {"no separator in a block ends the run",
       dirpage({first("PIKE", "Ann"), cols({{31, "Bo"}}), spouse_only_sep, first("ROSS", "Al"), sep}), 2,
       " sepline never set.\n6 11 8\n" + sep + "\n", {}},
      {"a separator reaching column 33 closes the same block",
       dirpage({first("PIKE", "Ann"), cols({{31, "Bo"}}), sep, first("ROSS", "Al"), sep}), 0, "Done!\n",
       {{"PIKE, Ann & Bo", {}}, {"ROSS, Al", {}}}},
      {"address lines running to the end of the page after the children ended",
       dirpage({first("PIKE", "Ann"), addr_kid("1 Elm Road", "Joy"), cols({{2, "Apt 4"}}), cols({{2, "Northtown"}})}),
       2, " sepline never set.\n6 10 8\n" + cols({{2, "Northtown"}}) + "\n", {}},
      {"a continuation without a separator ends the run",
       dirpage({first("PIKE", "Ann"), addr_kid("1 Elm Road", "Joy")}) + dirpage({first("PIKE (Continued)", ""), kid("Kit")}),
       2, " sepline never set.\n", {}},
      {"a continuation whose children run to the end of its page ends the run",
       dirpage({first("PIKE", "Ann"), addr_kid("1 Elm Road", "Joy")}) +
           dirpage({cols({{0, "PIKE (Continued)"}, {33, "Kit"}}), kid("Lou")}),
       2, " sepline never set.\n", {}},
  });
}

// A household with no separator before its page ends is held, not written, until the next page
// shows whether it goes on. The cases vary what that next page begins with.
TEST(finish_fam, households_across_a_page_break) {
  // No sep at the end of this body: that is what keeps NASH open across the page break. Lisa
  // stands beside the first address line, so the children begin beside the second.
  const std::string nash = dirpage({first("NASH", "Paul"), addr_mom("3 Oak Lane", "Lisa"), addr_kid("Southtown", "Ben"),
                                    kid("Cal")});
  // The first child of the continuation stands on the same line as the surname, so a parser that
  // skipped the continuation line would lose Dot. OWEN follows to show that reading picks up
  // properly after the separator.
  auto next_page = [](const std::string& contline) {
    return dirpage({cols({{0, contline}, {33, "Dot"}}), kid("Eve"), sep, first("OWEN", "Ray"), sep});
  };
  // Ben, Cal, Dot, Eve beside 3 Oak Lane and Southtown: the children start at column 24.
  const want_card whole = {"NASH, Paul & Lisa",
                           {row("3 Oak Lane", "Ben", 24), row("Southtown", "Cal", 24), row("", "Dot", 24),
                            row("", "Eve", 24)}};
  const want_card owen = {"OWEN, Ray", {}};
  // The match on the continuation mark is case-sensitive: (Continued) and (Cont. join the held
  // household, (CONTINUED) does not. Read as a new household, that line gives Dot as the head; the
  // head's text starts at column 31 and Dot at 33, so two blanks stay in front of the name and the
  // index shows three after the comma. An orphan continuation is reported and gets no card, but
  // its lines are still read up to a separator.
  run_cases({
      {"NASH (Continued) adds the children of the next page", nash + next_page("NASH (Continued)"), 0, "Done!\n",
       {whole, owen}},
      {"(Cont. counts as well", nash + next_page("NASH (Cont.)"), 0, "Done!\n", {whole, owen}},
      {"(CONTINUED) is a new household", nash + next_page("NASH (CONTINUED)"), 0, "Done!\n",
       {{"NASH, Paul & Lisa", {row("3 Oak Lane", "Ben", 24), row("Southtown", "Cal", 24)}},
        {"NASH (CONTINUED),   Dot", {row("", "Eve", 19)}},
        owen}},
      {"a page without a continuation writes the held household unchanged",
       nash + dirpage({first("OWEN", "Ray"), sep}), 0, "Done!\n",
       {{"NASH, Paul & Lisa", {row("3 Oak Lane", "Ben", 24), row("Southtown", "Cal", 24)}}, owen}},
      {"a continuation on the first page belongs to nobody", next_page("NASH (Continued)"), 0,
       "Continued household has no start.\n" + cols({{0, "NASH (Continued)"}, {33, "Dot"}}) + "\nDone!\n", {owen}},
      {"so does one after an empty page", nash + "Church use only\n" + next_page("NASH (Continued)"), 0,
       "Continued household has no start.\n" + cols({{0, "NASH (Continued)"}, {33, "Dot"}}) + "\nDone!\n",
       {{"NASH, Paul & Lisa", {row("3 Oak Lane", "Ben", 24), row("Southtown", "Cal", 24)}}, owen}},
      {"an orphan continuation without a separator still ends the run",
       dirpage({cols({{0, "NASH (Continued)"}, {33, "Dot"}}), first("OWEN", "Ray")}), 2,
       "Continued household has no start.\n" + cols({{0, "NASH (Continued)"}, {33, "Dot"}}) + "\n sepline never set.\n",
       {}},
      {"a block on the last line of a page runs on into the next",
       dirpage({first("KANE", "Otto")}) + dirpage({cols({{0, "KANE (Continued)"}, {33, "Max"}}), sep}), 0, "Done!\n",
       {{"KANE, Otto", {row("", "Max", 19)}}}},
      {"the last household is written when the file ends inside its last page",
       heading() + first("KANE", "Otto") + "\n" + sep + "\n" + first("LUND", "Eric") + "\n", 0, "Done!\n",
       {{"KANE, Otto", {}}, {"LUND, Eric", {}}}},
  });
}

// The order of calls matters: cut leaves the household open, next_page brings in the following
// page, continues looks at its first line, and finish adds to the same household. The household is
// not cleared in between, which is why Ben is still there beside Dot and Eve.
TEST(finish_fam, cursor_after_the_continuation) {
  reading rd(dirpage({first("NASH", "Paul"), kid("Ben")}) +
                        dirpage({cols({{0, "NASH (Continued)"}, {33, "Dot"}}), kid("Eve"), sep}));
  page_framer& p = rd.pages();
  household_parser& h = rd.households();
  household f;
  ASSERT_TRUE(h.next_page());
  h.cut(f);
  // One past the count marks a household left open by its page. A household closed by a separator
  // on the last line leaves the cursor at the count itself, as the check after finish shows.
  EXPECT_EQ(p.count() + 1, h.cursor()) << "the household runs on into the next page";
  ASSERT_TRUE(h.next_page());
  ASSERT_TRUE(h.continues());
  h.finish(f);
  // Six heading lines and three body lines: the continuation, Eve and the separator.
  EXPECT_EQ(9, h.cursor());
  EXPECT_EQ(p.count(), h.cursor()) << "the separator was the page's last line";
  EXPECT_FALSE(h.more());
  EXPECT_EQ((strings{"Ben", "Dot", "Eve"}), f.card().children());
}

// Each pair of cases stands on either side of one boundary. A line of 31 characters ends at column
// 30 and has no spouse; one more character lands in column 31 and is the spouse. For children the
// step is from 33 characters to 34, and the X at column 32 goes into neither the address nor the
// children.
TEST(put_fam, column_boundaries) {
  const std::string addr29 = "1234 Southwest Meadowbrook Dr";  // 29 characters: columns 2-30
  // The cases build on this exact length: two blanks and 29 characters put whatever is appended at
  // column 31. Another length would move the boundaries under test.
  ASSERT_EQ(29u, addr29.size());
  // The last two cases matter where char is signed: a byte from 0x80 up is then negative, and a
  // plain comparison with a blank would take it for something to trim or skip.
  const struct {
    const char* why;
    std::string second, third;
    std::string spouse;
    strings addrs, kids;
  } cases[] = {
      {"a second line of 31 characters has no spouse", "  " + addr29, "", "", {addr29}, {}},
      {"a second line of 32 characters gives a one-letter spouse", "  " + addr29 + "Z", "", "Z", {addr29}, {}},
      {"a child line of 33 characters holds no child", "  " + addr29 + "Z", cols({{2, "Apt1"}, {32, "X"}}),
       "Z", {addr29, "Apt1"}, {}},
      {"a child line of 34 characters gives a one-letter child", "  " + addr29 + "Z",
       cols({{2, "Apt1"}, {33, "Q"}}), "Z", {addr29, "Apt1"}, {"Q"}},
      {"an address reaching column 31 gives its rest to the spouse", "  " + addr29 + "Amy Lou", kid("Sam"),
       "Amy Lou", {addr29}, {"Sam"}},
      {"bytes from 0x80 up read as letters at columns 2, 31 and 33", cols({{2, "\xc9tang 4"}, {31, "\xc9va"}}),
       kid("\xc9lise"), "\xc9va", {"\xc9tang 4"}, {"\xc9lise"}},
      {"a name ending in a byte from 0x80 up keeps it", cols({{2, "Chauss\xe9"}, {31, "Ren\xe9"}}), kid("Andr\xe9"),
       "Ren\xe9", {"Chauss\xe9"}, {"Andr\xe9"}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    std::vector<std::string> body = {first("GREEN", "Mark"), t.second};
    // An empty third field means the separator comes straight after the second line; no blank line
    // is put in its place.
    if (!t.third.empty()) body.push_back(t.third);
    std::string text = heading();
    for (const auto& l : body) text += l + "\n";
    text += sep + "\n";
    reading rd(text);
    household_parser& h = rd.households();
    household f;
    ASSERT_TRUE(h.next_page());
    h.cut(f);
    EXPECT_EQ(t.spouse, std::string_view(f.card().spouse()));
    EXPECT_EQ(t.addrs, f.card().addresses());
    EXPECT_EQ(t.kids, f.card().children());
    EXPECT_EQ("", rd.said());
    EXPECT_FALSE(h.more());
  }
}

// The address and child lists grow as far as the block goes, and each may end on its own line:
// addresses stop at a9 while children go on to k30. The children number from 2, since the spouse
// stands beside a1, so k2 to k30 makes 29.
TEST(put_fam, long_households_are_kept_whole) {
  std::vector<std::string> body = {first("LONG", "Ada"), addr_mom("a1", "Bea")};
  strings addrs = {"a1"}, kids;
  for (int i = 2; i <= 9; ++i) {
    body.push_back(cols({{2, "a" + std::to_string(i)}, {33, "k" + std::to_string(i)}}));
    addrs.push_back("a" + std::to_string(i));
    kids.push_back("k" + std::to_string(i));
  }
  for (int i = 10; i <= 30; ++i) {
    body.push_back(kid("k" + std::to_string(i)));
    kids.push_back("k" + std::to_string(i));
  }
  body.push_back(sep);
  std::string text = heading();
  for (const auto& l : body) text += l + "\n";
  reading rd(text);
  household_parser& h = rd.households();
  household f;
  ASSERT_TRUE(h.next_page());
  h.cut(f);
  EXPECT_EQ(addrs, f.card().addresses()) << "9 address lines";
  EXPECT_EQ(kids, f.card().children()) << "29 children";
}
}  // namespace

namespace {
// A directory of `n` households of a few lines each, on pages of `per_page`
// households (0: one page, no footer at all), with continued households
// where pages break inside one.
std::string many_households(std::size_t n, std::size_t per_page) {
  std::string text = heading();
  for (std::size_t h = 0; h < n; ++h) {
    const std::string name = "FAM" + std::to_string(h);
    // The test of per_page comes first because a remainder by zero is undefined. With 40 to a
    // page, FAM0 to FAM39 fill the first page, and FAM40 begins there and ends on the second.
    if (per_page && h > 0 && h % per_page == 0) {
      // The page breaks inside a household, which goes on on the next.
      text += first(name, "Al") + "\n" + addr_kid("1 Elm", "Kit") + "\nChurch use only\n" + heading() +
              cols({{0, name + " (Continued)"}, {33, "Lou"}}) + "\n" + sep + "\n";
      // The broken household already has its separator on the new page; falling through would
      // write it a second time.
      continue;
    }
    text += first(name, "Al") + "\n";
    // The two remainders vary the blocks between two lines and five, so that a small reading
    // window ends at different places within them.
    if (h % 3 == 0) text += addr_mom("2 Oak", "Bea") + "\n" + kid("Cy") + "\n";
    if (h % 5 == 0) text += addr_kid("Northtown", "Dee") + "\n";
    text += sep + "\n";
  }
  return text;
}
}  // namespace

TEST(page, any_reading_window_gives_the_same_conversion) {
  // Read a few lines at a time, the reader lets go of the lines behind each
  // household as it goes: every card and message must come out as when the
  // pages are read whole.
  const std::vector<std::string> texts = {
      many_households(3000, 0),   // one page of about 8,000 lines
      many_households(3000, 40),  // pages of 40 households
      many_households(200, 7) + dirpage({first("PIKE", "Ann"), cols({{31, "Bo"}}), "  " + std::string(29, '-'),
                                          first("ROSS", "Al"), sep}),  // ends without a separator
      // A household without a separator far up a long page that ends with a
      // totals block: the message quotes the page's last line, read long after.
      [] {
        // The block left open is followed by 300 households of two lines each, so 600 lines lie
        // between it and the line the message must quote. The total of 401 is 100 households, PIKE
        // and those 300.
        std::string t = many_households(100, 0) + first("PIKE", "Ann") + "\n" + cols({{31, "Bo"}}) + "\n  " +
                        std::string(29, '-') + "\n";
        for (int i = 0; i < 300; ++i) t += first("F" + std::to_string(i), "Al") + "\n" + sep + "\n";
        return t + "  last line of the page\n" + cols({{29, "Total Households: 401"}}) + "\n";
      }(),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size());
    scratch whole_s, windowed_s;
    // The last number is the reading window: one far larger than these texts, against 16 lines.
    // The two runs are compared with each other and not with fixed results, so texts that end the
    // run are checked as well, by status and messages.
    const converted whole = convert_text(whole_s, text, {}, {card_data::default_cap, std::size_t(1) << 30});
    const converted windowed = convert_text(windowed_s, text, {}, {card_data::default_cap, 16});
    EXPECT_EQ(whole.status, windowed.status);
    EXPECT_EQ(whole.out, windowed.out);
    ASSERT_EQ(whole.cards.size(), windowed.cards.size());
    for (std::size_t i = 0; i < whole.cards.size(); ++i) {
      EXPECT_EQ(whole.cards[i].index, windowed.cards[i].index) << i;
      EXPECT_EQ(whole.cards[i].rows, windowed.cards[i].rows) << i;
    }
  }
}

TEST(put_fam, a_household_of_more_lines_than_any_printout_ends_the_run) {
  // A file with no separator where one is due (a picture read as text, say)
  // would make one household of every line: past 65,535 address lines or
  // children the run ends.
  for (std::size_t kids : {household_parser::most_rows, household_parser::most_rows + 1}) {
    // At 65,535 children the parser still accepts the household and the card file turns it down;
    // one more and the parser itself ends the run. The two messages show which limit was met, and
    // in both cases the status is 2 and no card file is left.
    SCOPED_TRACE(kids);
    std::string text = heading() + first("HUGE", "Al") + "\n";
    for (std::size_t k = 0; k < kids; ++k) text += kid("Kit") + "\n";
    text += sep + "\n";
    scratch s;
    const converted r = convert_text(s, text);
    if (kids == household_parser::most_rows) {
      EXPECT_EQ("Directory too large for one card file.\n", r.out) << "the card file's own limit comes first";
    } else {
      EXPECT_EQ("Household too large: HUGE has more than 65535 address lines or children.\n", r.out);
    }
    EXPECT_EQ(2, r.status);
    EXPECT_FALSE(r.card_file);
  }
}

namespace {
// The sample printout's lines, without their line ends.
strings sample_lines() {
  std::istringstream in(read_file(PEWROL_SOURCE "/examples/stmarks.txt"));
  strings l;
  // When a line has no CR, find gives npos and substr keeps the whole line, so either kind of line
  // end will do.
  for (std::string s; std::getline(in, s);) l.push_back(s.substr(0, s.find('\r')));
  return l;
}
// Index of the n-th line (from 0) that begins with `head`.
std::size_t nth(const strings& l, const std::string& head, int n) {
  // The countdown runs only for lines that match, as && stops at the first false operand. With n =
  // 1 the first match lowers it to 0 and the second is returned.
  for (std::size_t i = 0; i < l.size(); ++i)
    if (l[i].starts_with(head) && n-- == 0) return i;
  // ADD_FAILURE is used because a fatal ASSERT cannot stand in a function that returns a value.
  ADD_FAILURE() << "no line " << head;
  return 0;
}
std::string joined(const strings& l) {
  std::string t;
  for (const auto& s : l) t += s + "\r\n";
  return t;
}
}  // namespace

// Each case damages a fresh copy of the sample and must give the same cards as the undamaged one.
// Which message is due depends on what is left: with the rule still there, reading starts after
// it; with the whole block gone, at the first household line; a page with neither yields no
// households.
TEST(malformed_page, keeps_its_households) {
  // Whatever is wrong with a page's heading, its households are read from its
  // own lines: the cards are those of the printout undamaged, whatever the
  // page before left behind, and the run says where the page was read from.
  const strings sample = sample_lines();
  const std::string heading_line = "SURNAME/ADDRESS/PHONE";
  const std::string after_rule = "Its households are read from the line after its heading block's rule.\n";
  const std::string from_household = "Its households are read from its first household line.\n";
  const std::string none = "None of its lines is read as a household: it has no heading block.\n";
  auto misspelt = [&](int page) {
    strings l = sample;
    // The misspelt text ends in a blank to keep the 21 characters of the original, so the rest of
    // the line stays in its columns.
    l[nth(l, heading_line, page)].replace(0, heading_line.size(), "SURNAME/ADRESS/PHONE ");
    return l;
  };
  auto erase = [&](int page, std::size_t from, std::size_t n) {  // lines of the page's heading block, from line 0
    strings l = sample;
    // The heading line is the fifth of its block's six, hence the 4. So erase(2, 4, 1) takes out
    // the heading line alone and leaves the rule, while erase(1, 0, 6) removes the block.
    const auto top = l.begin() + static_cast<std::ptrdiff_t>(nth(l, heading_line, page)) - 4;
    l.erase(top + static_cast<std::ptrdiff_t>(from), top + static_cast<std::ptrdiff_t>(from + n));
    return l;
  };
  const struct {
    const char* why;
    strings text;
    const std::string& says;
  } cases[] = {
      {"a misspelt heading mid-file", misspelt(1), after_rule},
      {"a heading line gone, above a continued household", erase(2, 4, 1), after_rule},
      {"a heading block gone, at the top of a page of households", erase(1, 0, 6), from_household},
      {"a heading block gone, at the top of a continued household", erase(2, 0, 6), from_household},
      {"the first page's heading misspelt", misspelt(0), after_rule},
      {"the first page's heading block gone", erase(0, 0, 6), from_household},
      {"a page of other text with its own footer", [&] {
         strings l = sample;
         // The new page goes in right after the first footer and brings a footer of its own, so
         // the pages around it keep their lines.
         const auto at = l.begin() + static_cast<std::ptrdiff_t>(nth(l, "Church use only", 0)) + 1;
         l.insert(at, {"                 Notices", "     Choir practice Thursdays", "     Rummage sale April 12",
                       "Church use only"});
         return l;
       }(),
       none},
  };
  scratch whole_s;
  const converted whole = convert_text(whole_s, joined(sample));
  ASSERT_EQ(0, whole.status);
  // A fixed count guards the comparison below, which would pass on two empty results.
  ASSERT_EQ(31u, whole.cards.size());
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    scratch s;
    const converted damaged = convert_text(s, joined(t.text));
    EXPECT_EQ(0, damaged.status);
    EXPECT_TRUE(damaged.out.starts_with("Malformed page.\n:")) << damaged.out;
    EXPECT_TRUE(damaged.out.ends_with("\n" + t.says + "Done!\n")) << damaged.out;
    // The four line ends are those of the Malformed page line, the listing, the sentence saying
    // where reading began, and Done!. A second page reported, or a listing over several lines,
    // would raise the count.
    EXPECT_EQ(4, std::count(damaged.out.begin(), damaged.out.end(), '\n')) << "one page, its listing on one line";
    ASSERT_EQ(whole.cards.size(), damaged.cards.size());
    for (std::size_t i = 0; i < whole.cards.size(); ++i) {
      EXPECT_EQ(whole.cards[i].index, damaged.cards[i].index) << i;
      EXPECT_EQ(whole.cards[i].rows, damaged.cards[i].rows) << i;
    }
  }
}
