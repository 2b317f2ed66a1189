// address_test.cpp - address lines read as street, city, region, postal code,
// phone and e-mail: each rule's forms and near misses, then whole households.
#include "household/address.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export_fixture.h"

namespace {
TEST(address, phone_numbers_and_near_misses) {
  const struct {
    const char* line;
    bool phone;
  } cases[] = {
      {"(555) 201-4471", true},
      {"555-201-4471", true},
      {"555.201.4471", true},
      {"555/201 44 71", true},
      {"201-4471", true},  // 7 digits, the fewest
      {"+1 555 201 4471", true},
      {"+44 20 7946 0958", true},
      {"123456789012345", true},  // 15, the most
      {"  (555) 201-4471", true},
      {"(555) 201-4471 x12", true},
      {"555-201-4471X9", true},
      {"555-201-4471 ext. 5", true},
      {"555-201-4471 Ext 123", true},
      {"555-201-4471 EXT.77", true},
      {"201-447", false},           // 6 digits
      {"1234567890123456", false},  // 16
      {"x 2014471", false},         // an extension of nothing
      {"555-201-4471 x", false},
      {"555-201-4471 ext.", false},
      {"555-201-4471 x12a", false},
      {"555-201-4471 x12 x3", false},
      {"555-201-4471 e5", false},
      {"Tel. 555-201-4471", false},
      {"555-201-4471 (home)", false},
      {"555-201-4471, ext 5", false},
      {"555-201-4471 #5", false},
      {"418 Larkspur Lane", false},
      {"P.O. Box 2014471", false},
      {"", false},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.line);
    EXPECT_EQ(t.phone, is_phone(t.line));
  }
}

TEST(address, email_addresses_and_near_misses) {
  const struct {
    const char* line;
    bool email;
  } cases[] = {
      {"ruth@example.org", true},
      {"w.abernathy@mail.example.com", true},
      {"o'neil+choir@st-marks.org", true},
      {"  ruth@example.org", true},
      {"RUTH@EXAMPLE.ORG", true},
      {"ruth@localhost", false},  // one label
      {"ruth@example.c", false},  // a one-letter top level
      {"ruth@example.123", false},
      {"ruth@@example.org", false},
      {"ruth@home@example.org", false},
      {"@example.org", false},
      {"ruth@", false},
      {".ruth@example.org", false},
      {"ruth.@example.org", false},
      {"ru..th@example.org", false},
      {"ruth smith@example.org", false},
      {"ruth@-example.org", false},
      {"ruth@example-.org", false},
      {"ruth@example..org", false},
      {"ruth@.example.org", false},
      {"ruth@example.org.", false},
      {"E-mail: ruth@example.org", false},
      {"ruth(at)example.org", false},
      {"", false},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.line);
    EXPECT_EQ(t.email, is_email(t.line));
  }
}

TEST(address, city_lines_and_near_misses) {
  const struct {
    const char* line;
    const char* city;  // null: not a city line
    const char* region;
    const char* postal;
  } cases[] = {
      {"Millbrook, OH 45011", "Millbrook", "OH", "45011"},
      {"Millbrook OH 45011", "Millbrook", "OH", "45011"},
      {"Millbrook,OH 45011", "Millbrook", "OH", "45011"},
      {"Millbrook , OH  45011", "Millbrook", "OH", "45011"},
      {"  New York, NY 10001", "New York", "NY", "10001"},
      {"Winston-Salem, NC 27101-1234", "Winston-Salem", "NC", "27101-1234"},
      {"St. Mary's, PA 15857", "St. Mary's", "PA", "15857"},
      {"Ottawa, ON K1A 0B1", "Ottawa", "ON", "K1A 0B1"},
      {"Ottawa ON K1A0B1", "Ottawa", "ON", "K1A0B1"},
      {"Montr\xE9" "al, QC H3A 0G4", "Montr\xE9" "al", "QC", "H3A 0G4"},
      {"Millbrook, Ohio 45011", nullptr, nullptr, nullptr},
      {"Millbrook, oh 45011", nullptr, nullptr, nullptr},
      {"Millbrook, O 45011", nullptr, nullptr, nullptr},
      {"Millbrook, OHI 45011", nullptr, nullptr, nullptr},
      {"MillbrookOH 45011", nullptr, nullptr, nullptr},
      {"Millbrook, OH45011", nullptr, nullptr, nullptr},
      {"Millbrook, OH 4501", nullptr, nullptr, nullptr},
      {"Millbrook, OH 450111", nullptr, nullptr, nullptr},
      {"Millbrook, OH 45011-12", nullptr, nullptr, nullptr},
      {"Millbrook, OH 45011 USA", nullptr, nullptr, nullptr},
      {"Ottawa, ON K1A 0B", nullptr, nullptr, nullptr},
      {"Ottawa, ON k1a 0b1", nullptr, nullptr, nullptr},
      {"London SW1A 2AA", nullptr, nullptr, nullptr},
      {"418 Larkspur Lane, OH 45011", nullptr, nullptr, nullptr},
      {"Apt 3, Millbrook, OH 45011", nullptr, nullptr, nullptr},
      {"Millbrook; OH 45011", nullptr, nullptr, nullptr},
      {"-Millbrook, OH 45011", nullptr, nullptr, nullptr},
      {", OH 45011", nullptr, nullptr, nullptr},
      {"OH 45011", nullptr, nullptr, nullptr},
      {"45011", nullptr, nullptr, nullptr},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.line);
    std::string_view city = "unset", region = "unset", postal = "unset";
    const bool is_city = read_city_line(t.line, city, region, postal);
    EXPECT_EQ(t.city != nullptr, is_city);
    if (!t.city) continue;
    EXPECT_EQ(t.city, city);
    EXPECT_EQ(t.region, region);
    EXPECT_EQ(t.postal, postal);
  }
}

TEST(address, each_line_of_a_household_gets_one_part) {
  using P = line_part;
  const struct {
    const char* why;
    std::vector<std::string> lines;
    std::vector<line_part> parts;
    const char* city;
  } cases[] = {
      {"the sample", abernathy.address, {P::street, P::city, P::phone}, "Millbrook"},
      {"streets in order, then the rest",
       {"77 Harrow Street", "Apt 3C", "Millbrook, OH 45011", "(555) 201-6652", "cal@example.org"},
       {P::street, P::street, P::city, P::phone, P::email},
       "Millbrook"},
      {"phone and e-mail anywhere",
       {"cal@example.org", "(555) 201-6652", "77 Harrow Street", "Millbrook OH 45011"},
       {P::email, P::phone, P::street, P::city},
       "Millbrook"},
      {"a further phone and e-mail are extras",
       {"1 Elm St", "Ashford, OH 45013", "555-201-1111", "a@example.org", "555-201-2222", "b@example.org"},
       {P::street, P::city, P::phone, P::email, P::extra, P::extra},
       "Ashford"},
      {"only the last other line may be the city line",
       {"418 Larkspur Lane", "Millbrook, OH 45011", "Deacon"},
       {P::street, P::street, P::street},
       nullptr},
      {"an earlier city line stays street",
       {"Millbrook, OH 45011", "Ashford, OH 45013"},
       {P::street, P::city},
       "Ashford"},
      {"a city line alone", {"Ottawa, ON K1A 0B1"}, {P::city}, "Ottawa"},
      {"nothing understood stays street",
       {"Rural Route 2", "Box 14", "Tel: 555-2014"},
       {P::street, P::street, P::street},
       nullptr},
      {"no address", {}, {}, nullptr},
  };
  address a;  // one record for all, as a writer keeps it
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    const household f = household_of({"SURNAME", "Head", "", t.lines, {}});
    read_address(f, a);
    EXPECT_EQ(t.parts, a.parts);
    auto line_of = [&](P p) {
      for (std::size_t i = 0; i < t.parts.size(); ++i)
        if (t.parts[i] == p) return i;
      return address::none;
    };
    EXPECT_EQ(line_of(P::city), a.city_line);
    EXPECT_EQ(line_of(P::phone), a.phone);
    EXPECT_EQ(line_of(P::email), a.email);
    EXPECT_EQ(static_cast<std::size_t>(std::count(t.parts.begin(), t.parts.end(), P::street)), a.streets);
    EXPECT_EQ(static_cast<std::size_t>(std::count(t.parts.begin(), t.parts.end(), P::extra)), a.extras);
    EXPECT_EQ(t.city ? t.city : "", a.city);
    if (!t.city) {
      EXPECT_TRUE(a.region.empty() && a.postal_code.empty());
    }
  }
}

TEST(address, parts_are_written_without_the_blanks_before_them) {
  const household f = household_of({"SURNAME", "Head", "", {"   (555) 201-4471", " 9 Elm St"}, {}});
  address a;
  read_address(f, a);
  EXPECT_EQ(0u, a.phone);
  EXPECT_EQ("(555) 201-4471", address::text(f, 0));
  EXPECT_EQ("9 Elm St", address::text(f, 1));
  EXPECT_EQ(" 9 Elm St", std::string_view(f.address(1)));  // the line as printed keeps them
}
TEST(address, the_phone_and_at_scans_agree_with_their_plain_twins) {
  // Lines of every length up to a field's room, at every offset in it, of the bytes that matter to each scan
  // and one other, in every place: the sixteen-at-a-time scans give what the byte-at-a-time ones give.
  const std::string kinds = "07 (-.+/*,@x\t\xe9";
  std::vector<char> room(field::room + 16);
  std::size_t checked = 0;
  for (std::size_t from = 0; from < field::room; ++from)
    for (std::size_t to = from; to <= field::room; ++to)
      for (const char filler : {'5', ' ', 'a'})
        for (std::size_t at = from; at < std::max(to, from + 1); ++at)
          for (const char c : kinds) {
            std::fill(room.begin(), room.end(), filler);
            if (at < to) room[at] = c;
            std::size_t plain_digits = 0, fast_digits = 0;
            const std::size_t plain = plain_phone_run(room.data(), from, to, plain_digits);
            ASSERT_EQ(plain, fast_phone_run(room.data(), from, to, fast_digits)) << from << " " << to << " " << at;
            ASSERT_EQ(plain_digits, fast_digits) << from << " " << to << " " << at;
            ASSERT_EQ(plain_has_at(room.data(), from, to), fast_has_at(room.data(), from, to)) << from << " " << to;
            ++checked;
          }
  EXPECT_GT(checked, 100000u);
}
}  // namespace
