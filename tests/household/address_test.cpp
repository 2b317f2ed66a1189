// address_test.cpp - a household's address lines read once into their parts: each rule's forms and its near
// misses, then whole households.
#include "household/address.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export_households.h"

using namespace pewrol;

namespace {
// A label, when there is one, leaves the number and comes back in kind with its letter case kept
// and its colon or dot dropped: "Fax. 555-201-7715" gives "555-201-7715" and "Fax". An extension
// stays inside the number, so "555-201-4471 x12" would come back whole. The label has to end as a
// word, which is why "Cellphone 555-201-4471" is refused while "MOBILE:555-201-7713" passes on its
// colon, without a blank.
TEST(address, phones_with_and_without_a_label_and_near_misses) {
  const struct {
    const char* line;
    const char* number;  // null: no phone
    // Empty for a number without a label; in the refused rows it is a filler that the loop does
    // not compare.
    const char* kind;
  } cases[] = {
      {"(555) 201-4471", "(555) 201-4471", ""},
      {"555-201-4471", "555-201-4471", ""},
      {"555.201.4471", "555.201.4471", ""},
      {"555/201 44 71", "555/201 44 71", ""},
      {"201-4471", "201-4471", ""},  // 7 digits, the fewest
      {"+1 555 201 4471", "+1 555 201 4471", ""},
      {"123456789012345", "123456789012345", ""},  // 15, the most
      {"  (555) 201-4471  ", "(555) 201-4471", ""},
      {"(555) 201-4471 x12", "(555) 201-4471 x12", ""},
      {"555-201-4471 ext. 5", "555-201-4471 ext. 5", ""},
      {"555-201-4471 EXT.77", "555-201-4471 EXT.77", ""},
      {"Home: (555) 201-7711", "(555) 201-7711", "Home"},
      {"Home (555) 201-7711", "(555) 201-7711", "Home"},
      {"Cell: 555-201-7712", "555-201-7712", "Cell"},
      {"cell 555-201-7712", "555-201-7712", "cell"},
      {"MOBILE:555-201-7713", "555-201-7713", "MOBILE"},
      {"Work: 555-201-7714 x23", "555-201-7714 x23", "Work"},
      {"Fax. 555-201-7715", "555-201-7715", "Fax"},
      {"Tel. 555-201-4471", "555-201-4471", "Tel"},
      {"Office:  555 201 7716", "555 201 7716", "Office"},
      {"201-447", nullptr, ""},           // 6 digits
      {"1234567890123456", nullptr, ""},  // 16
      {"x 2014471", nullptr, ""},         // an extension of nothing
      {"555-201-4471 x", nullptr, ""},
      {"555-201-4471 x12a", nullptr, ""},
      {"555-201-4471 (home)", nullptr, ""},
      {"555-201-4471, ext 5", nullptr, ""},
      {"Homes: 555-201-4471", nullptr, ""},  // no label of a phone
      {"Cell:", nullptr, ""},
      {"Cell: 555-12", nullptr, ""},
      {"Cellphone 555-201-4471", nullptr, ""},
      {"Home:555", nullptr, ""},
      {"418 Larkspur Lane", nullptr, ""},
      {"P.O. Box 2014471", nullptr, ""},
      {"Millbrook, OH 45011-2201", nullptr, ""},
      {"", nullptr, ""},
  };
  for (const auto& t : cases) {
    // The rows share the assertions below, so the trace is what tells in a failure message which
    // line was being read.
    SCOPED_TRACE(t.line);
    std::string_view number, kind;
    // One assertion covers both directions: a null number expects false, any other expects true.
    // As an ASSERT it leaves the whole test at the first wrong answer, so later rows are then not
    // tried.
    ASSERT_EQ(t.number != nullptr, read_phone(t.line, number, kind));
    // A refused line has no parts to compare, and a null pointer must not reach the comparison
    // below, where it would be turned into a string_view.
    if (!t.number) continue;
    // With a string_view on one side this compares characters, not addresses, so blanks left
    // around the number would fail it.
    EXPECT_EQ(t.number, number);
    EXPECT_EQ(t.kind, kind);
  }
}

// The label is dropped as for phones but not reported. The refused rows fix the shape of an
// address: one @ with text before it, no dot at either end of the local part and none doubled, no
// hyphen at the edge of a domain label, and a last label of at least two characters without a
// digit, so ".org" passes while ".c" and ".org2" fail.
TEST(address, emails_and_near_misses) {
  const struct {
    const char* line;
    const char* email;  // null: none
  } cases[] = {
      {"ruth@example.org", "ruth@example.org"},
      {"anne-marie.harris@stmarks-church.org", "anne-marie.harris@stmarks-church.org"},
      {"o'neil+church@mail.example.co.uk", "o'neil+church@mail.example.co.uk"},
      {"  ruth@example.org  ", "ruth@example.org"},
      {"E-mail: ruth@example.org", "ruth@example.org"},
      {"Email ruth@example.org", "ruth@example.org"},
      {"e-mail:ruth@example.org", "ruth@example.org"},
      {"ruth@example", nullptr},  // one label
      {"ruth@example.c", nullptr},
      {"ruth@example.org2", nullptr},
      {"ruth@@example.org", nullptr},
      {"ruth @example.org", nullptr},
      {"@example.org", nullptr},
      {".ruth@example.org", nullptr},
      {"ruth.@example.org", nullptr},
      {"ru..th@example.org", nullptr},
      {"ruth@-example.org", nullptr},
      {"ruth@example-.org", nullptr},
      {"ruth@example..org", nullptr},
      {"Mail to: ruth@example.org", nullptr},
      {"ruth@example.org (home)", nullptr},
      {"Ruth at example dot org", nullptr},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.line);
    std::string_view email;
    ASSERT_EQ(t.email != nullptr, read_email(t.line, email));
    // A null email was settled by the assertion above; comparing it with a string_view would read
    // through the null pointer.
    if (t.email) {
      EXPECT_EQ(t.email, email);
    }
  }
}

// The region and the code have to belong to the same country: "ON" goes with "M5V 2T6" but not
// with "45011". A region of two words is taken whole, so "Charleston West Virginia 25301" splits
// into "Charleston" and "West Virginia", not "Charleston West" and "Virginia". The comma is
// optional and brackets around the region are dropped, but a blank must stand between region and
// code. Letter case comes back as written.
TEST(address, city_lines_of_both_countries_and_near_misses) {
  const struct {
    const char* line;
    const char* city;  // null: no city line
    // Region and code are null together with city, so testing city alone is enough to skip all
    // three comparisons.
    const char* region;
    const char* code;
  } cases[] = {
      {"Millbrook, OH 45011", "Millbrook", "OH", "45011"},
      {"Millbrook OH 45011", "Millbrook", "OH", "45011"},
      {"Millbrook, OH  45011", "Millbrook", "OH", "45011"},
      {"Millbrook,OH 45011", "Millbrook", "OH", "45011"},
      {"Ashford, OH 45013-2201", "Ashford", "OH", "45013-2201"},
      {"millbrook oh 45011", "millbrook", "oh", "45011"},
      {"Boston, Massachusetts 02118", "Boston", "Massachusetts", "02118"},
      {"Charleston West Virginia 25301", "Charleston", "West Virginia", "25301"},
      {"Kansas City, Missouri 64101", "Kansas City", "Missouri", "64101"},
      {"New York, New York 10001", "New York", "New York", "10001"},
      {"Washington, DC 20001", "Washington", "DC", "20001"},
      {"Washington, District of Columbia 20001", "Washington", "District of Columbia", "20001"},
      {"St. John's, NL A1C 5M2", "St. John's", "NL", "A1C 5M2"},
      {"Toronto, ON M5V 2T6", "Toronto", "ON", "M5V 2T6"},
      {"Ottawa ON K1A0B1", "Ottawa", "ON", "K1A0B1"},
      {"Saint-Jean-sur-Richelieu, QC  J3B 1X1", "Saint-Jean-sur-Richelieu", "QC", "J3B 1X1"},
      {"Montr\xC3\xA9" "al (Qu\xC3\xA9" "bec) H2X 1Y4", "Montr\xC3\xA9" "al", "Qu\xC3\xA9" "bec", "H2X 1Y4"},
      {"Montreal (QC) H2X 1Y4", "Montreal", "QC", "H2X 1Y4"},
      {"Halifax, Nova Scotia B3H 1A1", "Halifax", "Nova Scotia", "B3H 1A1"},
      {"Qu\xC3\xA9" "bec, QU\xC3\x89" "BEC G1R 4P5", "Qu\xC3\xA9" "bec", "QU\xC3\x89" "BEC", "G1R 4P5"},
      {"Springfield, XX 62704", "Springfield", "XX", "62704"},  // two capitals of no state still name one
      {"  Millbrook, OH 45011  ", "Millbrook", "OH", "45011"},
      {"Millbrook, OH 4501", nullptr, nullptr, nullptr},
      {"Millbrook, OH 450112", nullptr, nullptr, nullptr},
      {"Millbrook, OH 45011-220", nullptr, nullptr, nullptr},
      {"Millbrook, OH45011", nullptr, nullptr, nullptr},
      {"Millbrook, O 45011", nullptr, nullptr, nullptr},
      {"Millbrook, Ohio", nullptr, nullptr, nullptr},
      {"Millbrook, xx 45011", nullptr, nullptr, nullptr},       // small letters of no state
      {"Toronto, ON 45011", nullptr, nullptr, nullptr},         // a province with a ZIP code
      {"Boston, MA M5V 2T6", nullptr, nullptr, nullptr},        // a state with a Canadian code
      {"Boston, Ontario 02118", nullptr, nullptr, nullptr},
      {"Ottawa ON K1A 0B", nullptr, nullptr, nullptr},
      {"Ottawa ON KIA 0B1", nullptr, nullptr, nullptr},
      {"OH 45011", nullptr, nullptr, nullptr},                  // no city
      {"12 Main St 45011", nullptr, nullptr, nullptr},          // a street, not a city
      {"PO Box 45011", nullptr, nullptr, nullptr},
      {"Suite 300, Toronto ON M5V 2T6", nullptr, nullptr, nullptr},
      {"Montreal (Quebec H2X 1Y4", nullptr, nullptr, nullptr},
      {"Montreal (Bavaria) H2X 1Y4", nullptr, nullptr, nullptr},
      {"(555) 201-4471", nullptr, nullptr, nullptr},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.line);
    std::string_view city, region, code;
    ASSERT_EQ(t.city != nullptr, read_city_line(t.line, city, region, code));
    if (!t.city) continue;
    EXPECT_EQ(t.city, city);
    EXPECT_EQ(t.region, region);
    EXPECT_EQ(t.code, code);
  }
}

// Phones and e-mails are taken out wherever they stand; the place of the city line then decides
// the rest. Other lines before it are postal and those after it are notes. In the row with two
// lines that read as city lines, "Old Town, OH 45011" becomes postal because "Millbrook, OH 45012"
// comes later. With no city line there is no "after", so such lines are postal and notes stay
// empty.
TEST(address, each_line_of_a_household_gets_one_part) {
  using K = line_kind;
  using strings = std::vector<std::string>;
  const struct {
    const char* why;
    strings lines;
    // One kind for each input line, in input order, so a line that was skipped or counted twice
    // shows up here.
    std::vector<line_kind> kinds;
    // The city line is expected at the end of postal as well, though its kind is city. A phone is
    // written as number, bar, label, which leaves a bare "|" at the end when there is no label.
    strings postal, phones, emails, notes;
    // Null when the household has no city line.
    const char* city;
  } cases[] = {
      {"street, city, phone", {"418 Larkspur Lane", "Millbrook, OH 45011", "(555) 201-4471"},
       {K::postal, K::city, K::phone}, {"418 Larkspur Lane", "Millbrook, OH 45011"}, {"(555) 201-4471|"}, {}, {},
       "Millbrook"},
      {"two street lines, a second and a labelled phone, two e-mails",
       {"77 Harrow Street", "Apt 3C", "Millbrook, OH 45011", "555-201-6652", "Cell: 555-201-6653",
        "cal@example.org", "E-mail: cal.work@example.com"},
       {K::postal, K::postal, K::city, K::phone, K::phone, K::email, K::email},
       {"77 Harrow Street", "Apt 3C", "Millbrook, OH 45011"}, {"555-201-6652|", "555-201-6653|Cell"},
       {"cal@example.org", "cal.work@example.com"}, {}, "Millbrook"},
      {"a line after the city line that is no phone and no e-mail is a note",
       {"9 Bay Road", "Northtown, IL 62704", "Winters in Florida", "(555) 201-0101"},
       {K::postal, K::city, K::note, K::phone}, {"9 Bay Road", "Northtown, IL 62704"}, {"(555) 201-0101|"}, {},
       {"Winters in Florida"}, "Northtown"},
      {"the last line that reads as a city line is the city line",
       {"Gate House", "Old Town, OH 45011", "Millbrook, OH 45012"}, {K::postal, K::postal, K::city},
       {"Gate House", "Old Town, OH 45011", "Millbrook, OH 45012"}, {}, {}, {}, "Millbrook"},
      {"the phone and e-mail before the city line are no street lines",
       {"555-201-0000", "far@example.org", "4 Elm Street", "Millbrook, OH 45011"},
       {K::phone, K::email, K::postal, K::city}, {"4 Elm Street", "Millbrook, OH 45011"}, {"555-201-0000|"},
       {"far@example.org"}, {}, "Millbrook"},
      {"without a city line every other line is a postal line", {"4 Elm Street", "Somewhere Far Away", "555-201-0000"},
       {K::postal, K::postal, K::phone}, {"4 Elm Street", "Somewhere Far Away"}, {"555-201-0000|"}, {}, {}, nullptr},
      {"phones and e-mails alone", {"555-201-0000", "a@example.org"}, {K::phone, K::email}, {}, {"555-201-0000|"},
       {"a@example.org"}, {}, nullptr},
      {"none", {}, {}, {}, {}, {}, {}, nullptr},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    // The household is kept in a named variable so that it outlives the reference to its parts
    // taken on the next line.
    const household h = export_test::household_of({"X", "Y", "", t.lines, {}});
    const address& a = h.parts();
    EXPECT_EQ(t.kinds, a.kinds);
    // Copied into owned strings so that the two lists have the same type and compare element by
    // element, order included.
    EXPECT_EQ(t.postal, (strings{a.postal_lines.begin(), a.postal_lines.end()}));
    strings phones;
    // Joining the two fields lets one list comparison check number and label together:
    // "555-201-6653" with "Cell" becomes "555-201-6653|Cell".
    for (const phone_number& p : a.phones) phones.push_back(std::string(p.number) + "|" + std::string(p.kind));
    EXPECT_EQ(t.phones, phones);
    EXPECT_EQ(t.emails, (strings{a.emails.begin(), a.emails.end()}));
    EXPECT_EQ(t.notes, (strings{a.notes.begin(), a.notes.end()}));
    EXPECT_EQ(t.city != nullptr, a.has_city());
    if (t.city) {
      EXPECT_EQ(t.city, a.city);
      // The subtraction cannot wrap below zero, since a row with a city has the city line itself
      // in postal. For the Harrow Street row, 3 postal lines leave 2 of street.
      EXPECT_EQ(t.postal.size() - 1, a.street().size()) << "the street is the postal lines but the city line";
    } else {
      // With no city line to leave out, the street is all the postal lines, which is none for a
      // household of phones and e-mails alone.
      EXPECT_EQ(a.postal_lines.size(), a.street().size());
    }
  }
}

// This test adds the lines itself, because it needs to choose the line numbers that the reports
// must carry back.
TEST(address, the_lines_not_understood_are_named_with_their_line) {
  household h;
  h.set_surname("FAR");
  h.add_address_line("4 Elm Street", 70);
  h.add_address_line("Somewhere Far Away", 71);
  // Reading comes after the last line is added: whether a city line exists, and so what the other
  // lines are, can be told only from the whole list.
  h.read_address();
  ASSERT_EQ(1u, h.unread_count()) << "a household without a city line: named once, by its first postal line";
  EXPECT_EQ(why_unread::no_city, h.unread(0).why);
  EXPECT_EQ(70u, h.unread(0).line);

  household g;
  g.set_surname("NEAR");
  g.add_address_line("9 Bay Road", 10);
  g.add_address_line("Northtown, IL 62704", 11);
  g.add_address_line("Winters in Florida", 12);
  g.add_address_line("(555) 201-0101", 13);
  g.add_address_line("Back in May", 14);
  g.read_address();
  // An ASSERT, because the checks below index entries 0 and 1, which must exist.
  ASSERT_EQ(2u, g.unread_count());
  EXPECT_EQ(why_unread::note, g.unread(0).why);
  EXPECT_EQ(12u, g.unread(0).line);
  EXPECT_EQ(14u, g.unread(1).line);

  // An e-mail after the city line is understood, unlike a note in the same place, so nothing is
  // reported.
  household understood = export_test::household_of({"OK", "", "", {"9 Bay Road", "Northtown, IL 62704", "a@b.org"}, {}});
  EXPECT_EQ(0u, understood.unread_count());
  // This household has no city line either, but it has no postal line that would call for one, so
  // the missing city is not reported as it was for the first household.
  household bare = export_test::household_of({"BARE", "", "", {"555-201-0000"}, {}});
  EXPECT_EQ(0u, bare.unread_count()) << "nothing to understand but a phone";
}
}  // namespace
