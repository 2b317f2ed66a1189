// fixture.h - small directory texts and scratch folders for the tests.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

// A line with each text starting at its column: cols({{0, "GREEN"}, {31, "Mark"}}).
inline std::string cols(std::initializer_list<std::pair<std::size_t, std::string>> at) {
  std::string l;
  for (const auto& [col, text] : at) {
    if (l.size() < col) l.append(col - l.size(), ' ');
    l.replace(col, text.size(), text);
  }
  return l;
}

inline const std::string sep = "  " + std::string(48, '-');  // '-' from column 2 through 49

// The six heading lines of a page, each ending in a line feed.
inline std::string heading() {
  return "        GRACE FELLOWSHIP CHURCH\n"
         "          Membership Directory\n"
         "            December 2026\n"
         "               Page 1\n"
         "SURNAME/ADDRESS/PHONE          HEAD/SPOUSE  CHILDREN\n"
         "=====================================================\n";
}

// A whole page: heading, the given lines, footer.
inline std::string dirpage(std::initializer_list<std::string> body) {
  std::string p = heading();
  for (const auto& l : body) p += l + "\n";
  return p + "Church use only: ____ checked\n";
}

// A fresh empty folder, removed with everything in it at the end of the test.
class scratch {
public:
  scratch() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    // The process id keeps runs of the same test in other build folders apart.
    dir = std::filesystem::path(testing::TempDir()) / ("pewrol-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~scratch() { std::filesystem::remove_all(dir); }
  std::string operator/(const std::string& f) const { return (dir / f).string(); }
  std::filesystem::path dir;
};

#include <fstream>
#include <sstream>
#include <vector>

#include "cardcheck.h"
#include "cli/driver.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "platform/platform.h"
#include "reasons.h"
#include "run/convert.h"

using namespace pewrol;

// The conversion `opt` asks for, in this process, its notes printed on `con`
// as the program prints them: the exit status.
inline int convert_printing(const options& opt, platform& sys, std::ostream& con, const conversion_settings& how = {}) {
  console_notes notes(con);
  return exit_status(convert(conversion_of(opt), sys, notes, how));
}

// The whole conversion of `text`, in this process: the directory file dir.txt
// into the card file out.crd, both in the scratch folder, with `opts` before
// the two names. What it printed (after the banner, which convert() does not
// print), its status and, when it wrote one, the cards.
struct converted {
  int status = -1;
  std::string out;
  std::vector<card_read> cards;
  bool card_file = false;  // a card file exists after the run
};

inline converted convert_text(const scratch& s, const std::string& text, std::vector<std::string> opts = {},
                              const conversion_settings& how = {}) {
  converted r;
  { std::ofstream(s / "dir.txt", std::ios::binary) << text; }
  const std::string crd = s / "out.crd";
  opts.push_back(s / "dir.txt");
  opts.push_back(crd);
  auto parsed = parse_options(opts);
  EXPECT_TRUE(std::holds_alternative<options>(parsed));
  if (!std::holds_alternative<options>(parsed)) return r;
  std::ostringstream con;
  r.status = convert_printing(std::get<options>(parsed), native(), con, how);
  r.out = con.str();
  r.card_file = std::filesystem::exists(crd);
  if (r.card_file) {
    std::string fault = check_cardfile(read_file(crd), &r.cards);
    EXPECT_EQ("", fault) << "card file " << crd;
  }
  return r;
}

inline std::size_t files_in(const scratch& s) {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator(s.dir), std::filesystem::directory_iterator{}));
}

// The names in the folder `dir`.
inline std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> n;
  for (const auto& e : std::filesystem::directory_iterator(dir)) n.insert(e.path().filename().string());
  return n;
}

// A conversion with the checks every run shares: its status, its console
// output, and a card file beside the directory file exactly when it succeeded.
inline converted expect_run(const scratch& s, const std::string& text, int status, const std::string& out,
                            const conversion_settings& how = {}) {
  converted r = convert_text(s, text, {}, how);
  EXPECT_EQ(status, r.status);
  EXPECT_EQ(out, r.out);
  EXPECT_EQ(status == 0, r.card_file) << "a card file only when the run succeeds";
  EXPECT_EQ(r.card_file ? 2u : 1u, files_in(s)) << "nothing but the card file is left behind";
  return r;
}
