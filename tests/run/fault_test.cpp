// fault_test.cpp - every file operation of a conversion failed in turn: each
// failure ends the run with its message and status 3, and leaves the old card
// file whole and nothing new beside it.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "cardcheck.h"
#include "run/convert.h"
#include "failing_platform.h"
#include "fixture.h"
#include "platform/memory.h"

using namespace pewrol;

namespace {
namespace fs = std::filesystem;

// A few households over two pages, one of them continued on the second.
const std::string directory =
    dirpage({cols({{0, "ABBOTT"}, {31, "Carl"}}), cols({{2, "1 Elm St"}, {31, "Dora"}}),
             cols({{2, "Springfield, IL 62701"}, {33, "Ann"}}), sep, cols({{0, "BAKER"}, {31, "Eve"}}),
             cols({{2, "2 Oak Ave"}, {33, "Finn"}}), cols({{2, "Salem, OR 97301"}, {33, "Gus"}})}) +
    dirpage({cols({{0, "BAKER (Continued)"}, {33, "Hal"}}), sep, cols({{0, "CRANE"}, {31, "Ida"}}),
             cols({{2, "3 Pine Rd"}, {33, "Jo"}}), cols({{2, "Troy, NY 12180"}}), sep});

const std::string old_cards = std::string("MGC\0\0", 5) + "the old cards, which a failed run keeps";

struct outcome {
  int status = -1;
  std::string out;
};

// One conversion of `text` in `s` over an old out.crd, through `sys`, into a
// card file or an export. `cap` 0 sends every card through a spool file.
outcome run(const scratch& s, platform& sys, std::size_t cap, std::optional<export_kind> format = std::nullopt,
            const std::string& text = directory) {
  std::ofstream(s / "dir.txt", std::ios::binary) << text;
  std::ofstream(s / "out.crd", std::ios::binary) << old_cards;
  std::ostringstream con;
  outcome r;
  options opt;
  opt.format = format;
  opt.operands = {s / "dir.txt", s / "out.crd"};
  r.status = convert_printing(opt, sys, con, {cap});
  r.out = con.str();
  return r;
}

// The message each failed call ends the run with.
std::string message_for(const scratch& s, const std::string& failed) {
  const std::string reason = "  " + failing_platform::injected().reason() + "\n";
  if (failed == "create on output") return "Couldn't create " + s / "out.crd" + "\n" + reason;
  if (failed == "create on spool") return "Couldn't create a temporary file.\n" + reason;
  if (failed == "read on input") return "Read failed on " + s / "dir.txt" + "\n" + reason;
  return "Write failed on " + s / "out.crd" + "\n" + reason;
}

// Fails each call of every kind in turn, one run each (`go` makes the run in a
// fresh folder over an old out.crd): every kind is called, and each failure
// ends the run with status 3 and its one message, and leaves the old file whole
// and nothing new beside it; but a failed settle, which comes once the new file
// (`good`) is in place.
template <class Run>
void fail_each_call(const std::map<call, int>& counts, const std::string& good, Run&& go) {
  for (call c : {call::create, call::write, call::sync, call::commit, call::read, call::settle}) {
    const int calls = counts.count(c) ? counts.at(c) : 0;
    ASSERT_GT(calls, 0) << call_name(c) << " is never called";
    for (int k = 1; k <= calls; ++k) {
      SCOPED_TRACE(std::string(call_name(c)) + " #" + std::to_string(k));
      scratch s;
      failing_platform sys(native());
      sys.fail(c, k);
      const outcome r = go(s, sys);
      ASSERT_FALSE(sys.failed.empty()) << "the call was not made";
      SCOPED_TRACE(sys.failed);
      EXPECT_EQ(3, r.status);
      EXPECT_EQ(message_for(s, sys.failed), r.out) << "the one message, and no \"Done!\"";
      EXPECT_EQ((std::set<std::string>{"dir.txt", "out.crd"}), names_in(s.dir)) << "nothing new is left";
      EXPECT_EQ(c == call::settle ? good : old_cards, read_file(s / "out.crd"));
    }
  }
}

TEST(faults, every_call_of_every_kind) {
  std::string first;  // the card file of the first run without failures
  for (std::size_t cap : {card_data::default_cap, std::size_t(0)}) {
    SCOPED_TRACE(cap ? "card data in memory" : "card data in a spool file");
    std::string good;  // the card file of a run without failures
    std::map<call, int> counts;
    {
      scratch s;
      failing_platform sys(native());
      ASSERT_EQ(0, run(s, sys, cap).status);
      good = read_file(s / "out.crd");
      ASSERT_EQ("", check_cardfile(good));
      counts = sys.count;
    }
    if (first.empty()) first = good;
    EXPECT_EQ(first, good) << "the same card file whether the data were held in memory or not";
    EXPECT_EQ(cap == 0 ? 2 : 1, counts[call::create]) << "a spool file exactly when the data go past the cap";
    fail_each_call(counts, good, [&](const scratch& s, platform& sys) { return run(s, sys, cap); });
  }
}

// An export into a regular file goes into the new file a piece at a time as
// the run makes it, held nowhere whatever the cap: each failure leaves the old
// file whole, and says the one message, at the end of the run.
TEST(faults, every_call_of_an_export) {
  std::string many;  // households enough for an export of several pieces
  for (int i = 0; i < 3000; ++i) many += directory;
  std::string good;
  std::map<call, int> counts;
  {
    scratch s;
    failing_platform sys(native());
    ASSERT_EQ(0, run(s, sys, 0, export_kind::csv, many).status);
    good = read_file(s / "out.crd");
    counts = sys.count;
  }
  EXPECT_EQ(1, counts[call::create]) << "no spool file";
  EXPECT_GT(counts[call::write], 1) << "written in pieces";
  fail_each_call(counts, good, [&](const scratch& s, platform& sys) { return run(s, sys, 0, export_kind::csv, many); });
}

TEST(faults, a_failed_removal_changes_no_outcome) {
  scratch s;
  failing_platform sys(native());
  sys.fail(call::write, 1);
  sys.fail(call::remove, 1);
  const outcome r = run(s, sys, card_data::default_cap);
  EXPECT_EQ("remove on output", sys.failed);
  EXPECT_EQ(3, r.status);
  EXPECT_EQ(message_for(s, "write on output"), r.out);
  EXPECT_EQ(old_cards, read_file(s / "out.crd"));
}
TEST(faults, a_read_that_fails_while_a_household_is_looked_for_its_end_ends_the_run_as_a_read_failure) {
  // The reader reads on to the end of the page, or along a continued
  // household's children, to tell that a separator is missing: a read that
  // fails on the way is what ends the run, and nothing is said of the
  // separator.
  std::string filler;
  for (int i = 0; i < 3000; ++i) filler += cols({{2, "Filler line " + std::to_string(i)}}) + "\n";
  std::string children;
  for (int i = 0; i < 3000; ++i) children += cols({{33, "Child " + std::to_string(i)}}) + "\n";
  const struct {
    const char* why;
    std::string text;
  } cases[] = {
      {"no separator, the page read to its end",
       heading() + cols({{0, "ABBOTT"}, {31, "Carl"}}) + "\n" + cols({{2, "1 Elm St"}, {33, "Ann"}}) + "\n" +
           cols({{0, "X"}}) + "\n" + filler + "Church use only\n"},
      {"a continued household's children read on",
       dirpage({cols({{0, "BAKER"}, {31, "Eve"}}), cols({{2, "2 Oak Ave"}, {33, "Finn"}})}) + heading() +
           cols({{0, "BAKER (Continued)"}, {33, "Hal"}}) + "\n" + children + "Church use only\n"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    memory_platform mem;
    mem.files["dir.txt"] = t.text;
    options opt;
    opt.operands = {"dir.txt", "out.crd"};
    int reads = 0;
    {
      failing_platform sys(mem);
      std::ostringstream con;
      EXPECT_EQ(2, convert_printing(opt, sys, con, {card_data::default_cap, 16})) << "the separator is missing";
      EXPECT_NE(std::string::npos, con.str().find(" sepline never set.\n"));
      reads = sys.count[call::read];
    }
    ASSERT_GE(reads, 3) << "the page takes several reads";
    for (int k = 2; k <= reads; ++k) {
      SCOPED_TRACE("read " + std::to_string(k));
      failing_platform sys(mem);
      sys.fail(call::read, k);
      std::ostringstream con;
      EXPECT_EQ(3, convert_printing(opt, sys, con, {card_data::default_cap, 16}));
      EXPECT_TRUE(con.str().ends_with("Read failed on dir.txt\n  " + failing_platform::injected().reason() + "\n"))
          << con.str();
      EXPECT_EQ(std::string::npos, con.str().find("sepline")) << con.str();
    }
  }
}

// Standard output ("-") takes the card file or the export whole at the end;
// each of its calls failed in turn ends the run with status 3 and a message
// that calls it standard output, not "-".
TEST(faults, a_failure_on_standard_output_is_said_of_standard_output) {
  for (const std::optional<export_kind> format : {std::optional<export_kind>(), std::optional(export_kind::csv)}) {
    SCOPED_TRACE(format ? "an export" : "a card file");
    memory_platform mem;
    mem.files["dir.txt"] = directory;
    options opt;
    opt.format = format;
    opt.operands = {"dir.txt", "-"};
    std::map<call, int> counts;
    {
      failing_platform sys(mem);
      std::ostringstream con;
      ASSERT_EQ(0, convert_printing(opt, sys, con)) << con.str();
      counts = sys.count;
      if (!format) {
        EXPECT_EQ("", check_cardfile(mem.standard_out));
      }
    }
    for (call c : {call::write, call::sync, call::commit, call::settle}) {
      ASSERT_GT(counts[c], 0) << call_name(c) << " is never called";
      for (int k = 1; k <= counts[c]; ++k) {
        SCOPED_TRACE(std::string(call_name(c)) + " #" + std::to_string(k));
        mem.standard_out.clear();
        failing_platform sys(mem);
        sys.fail(c, k);
        std::ostringstream con;
        EXPECT_EQ(3, convert_printing(opt, sys, con));
        EXPECT_EQ("Write failed on standard output\n  " + failing_platform::injected().reason() + "\n", con.str());
        EXPECT_EQ((std::set<std::string>{"dir.txt"}), [&] {
          std::set<std::string> names;
          for (const auto& [name, bytes] : mem.files) names.insert(name);
          return names;
        }()) << "no file is made";
      }
    }
  }
}
}  // namespace

namespace {
TEST(faults, a_read_that_fails_after_a_ctrl_z_is_a_read_failure) {
  // The byte-order mark is looked for in the file's first three bytes: a file
  // of a Ctrl-Z alone takes a second read to be known shorter, and when that
  // read fails the file is unreadable, though the Ctrl-Z already ended its text.
  for (const char* codepage : {"", "850", "utf-8"}) {
    SCOPED_TRACE(codepage);
    memory_platform mem;
    mem.files["dir.txt"] = "\x1A";
    options opt;
    if (*codepage) opt = std::get<options>(parse_options({"--codepage", codepage, "dir.txt", "out.crd"}));
    opt.operands = {"dir.txt", "out.crd"};
    {
      failing_platform sys(mem);
      std::ostringstream con;
      EXPECT_EQ(2, convert_printing(opt, sys, con));
      EXPECT_EQ("No household found in dir.txt; nothing was written.\n", con.str());
      EXPECT_EQ(2, sys.count[call::read]) << "the Ctrl-Z, then the end of the file";
    }
    failing_platform sys(mem);
    sys.fail(call::read, 2);
    std::ostringstream con;
    EXPECT_EQ(3, convert_printing(opt, sys, con));
    EXPECT_EQ("Read failed on dir.txt\n  " + failing_platform::injected().reason() + "\n", con.str());
    EXPECT_EQ(0u, mem.files.count("out.crd"));
  }
}
}  // namespace
