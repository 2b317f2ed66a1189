// explorer_test.cpp - a start from Explorer: which arguments are a drop, the
// names made beside a dropped printout, and what the window says of a
// double-click and of printouts dropped onto the program. The runs are the
// real ones, on files in a scratch folder; pewrol.exe's own window is tested
// under wine (console_test.cpp).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/driver.h"
#include "cli/explorer.h"
#include "cli/options.h"
#include "cli/version.h"
#include "fixture.h"
#include "platform/platform.h"

namespace {

const std::string banner = "PEWROL " + std::string(version) + " - church directory to card file converter\n";

// True when this version's command line writes workbooks: a drop makes one too.
bool writes_workbooks() {
  return std::holds_alternative<options>(parse_options({"--format", "xlsx", "in.txt", "out.xlsx"}));
}

TEST(explorer, a_drop_is_no_argument_or_full_names_only) {
  const struct {
    std::vector<std::string> args;
    bool drop;
    const char* why;
  } cases[] = {
      {{}, true, "a double-click"},
      {{"C:\\Users\\office\\Desktop\\stmarks.txt"}, true, "one file dropped"},
      {{"C:\\a\\one.txt", "D:/b/two.txt", "\\\\office\\share\\three.txt"}, true, "three, one of them on a share"},
      {{"stmarks.txt"}, false, "a name in the current folder: typed"},
      {{"C:\\dir.txt", "out.crd"}, false, "a command line with a relative card file"},
      {{"--help"}, false, "an option"},
      {{"/?"}, false, "the help, as Windows spells it"},
      {{"C:\\dir.txt", "--format", "csv"}, false, "an option after a full name"},
      {{"C:stmarks.txt"}, false, "relative to drive C's current folder"},
      {{"\\stmarks.txt"}, false, "relative to the current drive"},
      {{"-"}, false, "standard input"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    EXPECT_EQ(t.drop, explorer_arguments(t.args));
  }
}

TEST(explorer, outputs_are_named_after_the_printout_beside_it) {
  const struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"C:\\Office\\stmarks.txt", "C:\\Office\\stmarks.crd"},
      {"C:\\Office\\St. Mark's 2026.txt", "C:\\Office\\St. Mark's 2026.crd"},
      {"C:\\Office\\STMARKS", "C:\\Office\\STMARKS.crd"},
      {"C:\\Office.2026\\STMARKS", "C:\\Office.2026\\STMARKS.crd"},  // the dot of a folder is not an ending
      {"C:\\Office\\.hidden", "C:\\Office\\.hidden.crd"},
      {"C:\\Office\\list.", "C:\\Office\\list.crd"},
      {"\\\\office\\share\\dir.prn", "\\\\office\\share\\dir.crd"},
      {"C:/Office/dir.txt", "C:/Office/dir.crd"},
      {"/home/office/dir.txt", "/home/office/dir.crd"},
      {"C:dir.txt", "C:dir.crd"},
      {"C:\\Office\\cards.crd", "C:\\Office\\cards.crd"},  // a card file dropped: its own name
  };
  for (const auto& t : cases) EXPECT_EQ(t.want, beside(t.name, ".crd")) << t.name;
  EXPECT_EQ("C:\\Office\\stmarks.xlsx", beside("C:\\Office\\stmarks.txt", ".xlsx"));
}

TEST(explorer, a_double_click_says_what_pewrol_is_how_to_use_it_and_where_the_page_is) {
  scratch s;
  for (const std::string page : {"C:\\Tools\\pewrol-1.0.0-win64\\pewrol.html", ""}) {
    SCOPED_TRACE(page.empty() ? "no page beside the program" : "the page beside it");
    std::ostringstream con;
    EXPECT_EQ(0, explorer_run({}, native(), con, page));
    const std::string text = con.str();
    EXPECT_EQ(0u, text.find(banner + "\npewrol turns a church directory printout")) << text;
    EXPECT_NE(std::string::npos, text.find("drag its file onto pewrol.exe")) << text;
    EXPECT_NE(std::string::npos, text.find("stmarks.txt gives stmarks.crd")) << text;
    EXPECT_NE(std::string::npos, text.find("\n  pewrol stmarks.txt stmarks.crd\n")) << text;
    if (page.empty())
      EXPECT_NE(std::string::npos, text.find("pewrol.html, comes beside pewrol.exe in\npewrol's ZIP")) << text;
    else
      EXPECT_NE(std::string::npos, text.find("\n  " + page + "\nDouble-click it")) << text;
    EXPECT_EQ(writes_workbooks(), text.find("workbook") != std::string::npos) << text;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
      end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      if (text.compare(at, 3, "  C") != 0) {  // but the page's name
        EXPECT_LE(end - at, 78u) << text.substr(at, end - at);
      }
    }
  }
  EXPECT_EQ(0u, files_in(s));
}

// Each dropped file is converted beside itself, as `pewrol NAME.txt
// NAME.crd` converts it (and, where the program writes workbooks, `pewrol
// --format xlsx NAME.txt NAME.xlsx`); the window says what became of each.
TEST(explorer, dropped_printouts_are_converted_beside_themselves_and_the_window_says_what_was_made) {
  scratch s;
  const std::string sample = read_file(PEWROL_SOURCE "/examples/stmarks.txt");
  const std::string sample_cards = read_file(PEWROL_SOURCE "/tests/golden/sample/out/stmarks.crd");
  std::ofstream(s / "stmarks.txt", std::ios::binary) << sample;
  std::ofstream(s / "empty.txt", std::ios::binary) << "";
  std::ofstream(s / "damaged.txt", std::ios::binary)
      << read_file(PEWROL_SOURCE "/tests/golden/no-separator-after-some-cards/in/in.txt");
  std::ofstream(s / "damaged.crd", std::ios::binary) << "MGC old cards";
  const bool workbook = writes_workbooks();
  auto drop = [&](const std::vector<std::string>& names, int status) {
    std::vector<std::string> files;
    for (const std::string& n : names) files.push_back(s / n);
    std::ostringstream con;
    EXPECT_EQ(status, explorer_run(files, native(), con, ""));
    return con.str();
  };

  // The first drop makes the card file; the second replaces it, and says so.
  const std::string made = workbook ? "Done!\nMade the workbook stmarks.xlsx beside it.\n" : "";
  EXPECT_EQ(banner + "\n" + (s / "stmarks.txt") + "\nDone!\nMade the card file stmarks.crd beside it.\n" + made,
            drop({"stmarks.txt"}, 0));
  EXPECT_EQ(sample_cards, read_file(s / "stmarks.crd"));
  const std::string replaced =
      workbook ? "Done!\nMade the workbook stmarks.xlsx beside it, in place of the one that was there.\n" : "";
  EXPECT_EQ(banner + "\n" + (s / "stmarks.txt") +
                "\nDone!\nMade the card file stmarks.crd beside it, in place of the one that was there.\n" + replaced,
            drop({"stmarks.txt"}, 0));
  EXPECT_EQ(sample_cards, read_file(s / "stmarks.crd"));
  EXPECT_EQ(workbook, std::filesystem::exists(s / "stmarks.xlsx"));

  // Several at once, each in turn: one that fails changes nothing, names no
  // file that is not there, and leaves the others to be made; the status is
  // the worst of the runs'.
  const std::string text = drop({"empty.txt", "damaged.txt", "stmarks.txt"}, 2);
  const std::string not_made = workbook ? "The workbook empty.xlsx was not made.\n" : "";
  const std::string damaged_not_made = workbook ? "The workbook damaged.xlsx was not made.\n" : "";
  EXPECT_EQ(0u, text.find(banner + "\n" + (s / "empty.txt") + "\nNo household found in " + (s / "empty.txt") +
                          "; nothing was written.\nThe card file empty.crd was not made.\n" + not_made + "\n" +
                          (s / "damaged.txt") + "\n sepline never set.\n"))
      << text;
  EXPECT_NE(std::string::npos,
            text.find("\nThe card file damaged.crd was not made: the one that was there is as it was.\n" +
                      damaged_not_made + "\n" + (s / "stmarks.txt") + "\nDone!\nMade the card file stmarks.crd"))
      << text;
  EXPECT_EQ("MGC old cards", read_file(s / "damaged.crd"));
  EXPECT_FALSE(std::filesystem::exists(s / "empty.crd"));

  // A card file dropped would be its own card file: refused, and kept.
  const std::string own = drop({"damaged.crd"}, 1);
  EXPECT_NE(std::string::npos, own.find("The card file would overwrite the directory file.\nThe card file damaged.crd "
                                        "was not made: the one that was there is as it was.\n"))
      << own;
  EXPECT_EQ("MGC old cards", read_file(s / "damaged.crd"));
  EXPECT_EQ(workbook ? 6u : 5u, files_in(s)) << "nothing else was made";
}

}  // namespace
