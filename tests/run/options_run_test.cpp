// options_run_test.cpp - whole runs with --codepage and --max-cards, in this
// process: the cards written, the messages, and what a failure leaves.
#include <cerrno>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cardcheck.h"
#include "cli/driver.h"
#include "fixture.h"
#include "platform/platform.h"

using namespace pewrol;

namespace {
// The native platform, with one step failing for one card file name (the
// counting failing_platform of the fault tests fails the k-th call of a kind).
class one_file_failing : public platform {
public:
  enum class step { none, create, write, sync, commit, settle };
  step fail = step::none;
  std::string name;  // the card file whose step fails

  opened<input> open(const std::string& n) override { return native().open(n); }
  opened<input> standard_input() override { return native().standard_input(); }
  opened<spool> scratch() override { return native().scratch(); }
  std::string identity(const std::string& n) override { return native().identity(n); }
  bool exists(const std::string& n) override { return native().exists(n); }
  opened<output> create(const std::string& n) override {
    if (fail == step::create && n == name) return {nullptr, status::from_errno(EIO)};
    opened<output> out = native().create(n);
    if (!out.file) return out;
    return {std::make_unique<failing_output>(std::move(out.file), n == name ? fail : step::none), {}};
  }

private:
  class failing_output : public output {
  public:
    failing_output(std::unique_ptr<output> o, step f) : out(std::move(o)), fail(f) {}
    status write(const void* p, std::size_t n) override { return fail == step::write ? eio() : out->write(p, n); }
    status sync() override { return fail == step::sync ? eio() : out->sync(); }
    status commit() override { return fail == step::commit ? eio() : out->commit(); }
    status settle() override {  // in place, not made durable
      const status s = out->settle();
      return fail == step::settle ? eio() : s;
    }
    status discard() override { return out->discard(); }
    bool replaces_at_commit() const override { return out->replaces_at_commit(); }
    static status eio() { return status::from_errno(EIO); }

  private:
    std::unique_ptr<output> out;
    step fail;
  };
};

// A directory of `n` one-line households, FAMILY0000 ... on pages of 50.
std::string households(std::size_t n, const std::string& first = "") {
  std::string text;
  for (std::size_t h = 0; h < n; ++h) {
    if (h % 50 == 0) text += (h ? "Church use only\n" : "") + heading();
    char name[32];
    std::snprintf(name, sizeof name, "FAMILY%04zu", h);
    text += cols({{0, h == 0 && !first.empty() ? first : name}, {31, "Head"}}) + "\n" + sep + "\n";
  }
  return text + "Church use only\n";
}

struct run_result {
  int status;
  std::string out;
};
run_result run(platform& sys, const scratch& s, const std::string& text, std::vector<std::string> opts) {
  std::ofstream(s / "dir.txt", std::ios::binary) << text;
  opts.push_back(s / "dir.txt");
  opts.push_back(s / "out.crd");
  std::ostringstream con;
  const int status = pewrol_run(opts, sys, con);
  std::string out = con.str();
  return {status, out.substr(out.find('\n') + 1)};  // without the banner
}

std::vector<card_read> cards_of(const std::string& path) {
  std::vector<card_read> cards;
  EXPECT_EQ("", check_cardfile(read_file(path), &cards)) << path;
  return cards;
}

TEST(max_cards, parts_hold_every_card_once_in_directory_order) {
  scratch s;
  one_file_failing sys;
  const std::string text = households(7);
  const run_result r = run(sys, s, text, {"--max-cards", "3"});
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_EQ(s / "out-1.crd" + ": 3 cards, FAMILY0000 to FAMILY0002\n" +  //
                s / "out-2.crd" + ": 2 cards, FAMILY0003 to FAMILY0004\n" +  //
                s / "out-3.crd" + ": 2 cards, FAMILY0005 to FAMILY0006\nDone!\n",
            r.out);
  EXPECT_EQ((std::set<std::string>{"dir.txt", "out-1.crd", "out-2.crd", "out-3.crd"}), names_in(s.dir));

  // The parts, one after another, are the one card file of a run without the option.
  std::vector<std::string> parts;
  for (int k = 1; k <= 3; ++k)
    for (const card_read& c : cards_of(s / ("out-" + std::to_string(k) + ".crd"))) parts.push_back(c.index);
  ASSERT_EQ(0, run(sys, s, text, {}).status);
  std::vector<std::string> whole;
  for (const card_read& c : cards_of(s / "out.crd")) whole.push_back(c.index);
  EXPECT_EQ(whole, parts);
}

TEST(max_cards, the_warning_speaks_of_the_largest_file) {
  scratch s;
  one_file_failing sys;
  const run_result r = run(sys, s, households(1201), {"--max-cards", "1000"});
  ASSERT_EQ(0, r.status);
  EXPECT_NE(std::string::npos, r.out.find(": 600 cards, FAMILY0601 to FAMILY1200\n"
                                          "Warning: 601 cards; Cardfile may not open or save more than 599.\nDone!\n"))
      << r.out;
}

TEST(max_cards, a_failure_before_any_file_is_in_place_changes_none) {
  const struct {
    one_file_failing::step fail;
    const char* part;
    const char* message;
  } cases[] = {
      {one_file_failing::step::create, "out-2.crd", "Couldn't create "},
      {one_file_failing::step::write, "out-3.crd", "Write failed on "},
      {one_file_failing::step::sync, "out-3.crd", "Write failed on "},
      {one_file_failing::step::commit, "out-1.crd", "Write failed on "},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.part);
    scratch s;
    const std::string old = std::string("MGC\0\0", 5) + " an earlier run's cards";
    for (const char* f : {"out.crd", "out-1.crd", "out-2.crd", "out-3.crd"}) std::ofstream(s / f) << old << f;
    one_file_failing sys;
    sys.fail = t.fail;
    sys.name = s / t.part;
    const run_result r = run(sys, s, households(7), {"--max-cards", "3"});
    EXPECT_EQ(3, r.status);
    EXPECT_EQ(std::string(t.message) + s / t.part + "\n  " + status::from_errno(EIO).reason() + "\n", r.out);
    for (const char* f : {"out.crd", "out-1.crd", "out-2.crd", "out-3.crd"}) EXPECT_EQ(old + f, read_file(s / f)) << f;
    EXPECT_EQ(5u, files_in(s)) << "nothing is left beside them";
  }
}

TEST(max_cards, a_failure_while_files_are_put_in_place_says_which_hold_the_new_cards) {
  const struct {
    one_file_failing::step fail;
    const char* part;
    std::size_t replaced;  // of the three parts
    std::string said;
  } cases[] = {
      {one_file_failing::step::commit, "out-2.crd", 1, "Already holding the new cards: {1}\n"},
      {one_file_failing::step::commit, "out-3.crd", 2, "Already holding the new cards: {1}, {2}\n"},
      {one_file_failing::step::settle, "out-2.crd", 2, "Already holding the new cards: {1}, {2}\n"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.part);
    scratch s;
    for (const char* f : {"out-1.crd", "out-2.crd", "out-3.crd"}) std::ofstream(s / f) << "old";
    one_file_failing sys;
    sys.fail = t.fail;
    sys.name = s / t.part;
    const run_result r = run(sys, s, households(7), {"--max-cards", "3"});
    EXPECT_EQ(3, r.status);
    std::string said = t.said;
    for (int k = 1; k <= 3; ++k) {
      const std::string tag = "{" + std::to_string(k) + "}";
      if (auto at = said.find(tag); at != std::string::npos) said.replace(at, tag.size(), s / ("out-" + std::to_string(k) + ".crd"));
    }
    EXPECT_EQ("Write failed on " + s / t.part + "\n  " + status::from_errno(EIO).reason() + "\n" + said, r.out);
    for (std::size_t k = 1; k <= 3; ++k) {
      const std::string f = s / ("out-" + std::to_string(k) + ".crd");
      EXPECT_EQ(k <= t.replaced, read_file(f) != "old") << f;
    }
    EXPECT_EQ(4u, files_in(s));
  }
}

TEST(max_cards, a_part_never_replaces_the_directory_file) {
  scratch s;
  one_file_failing sys;
  const std::string text = households(7);
  std::ofstream(s / "cards-2.crd", std::ios::binary) << text;
  std::ostringstream con;
  const int status = pewrol_run({"--max-cards", "3", s / "cards-2.crd", s / "cards.crd"}, sys, con);
  EXPECT_EQ(1, status);
  EXPECT_NE(std::string::npos, con.str().find("\n" + s / "cards-2.crd" + " would overwrite the directory file " +
                                              s / "cards-2.crd" + "; nothing was written.\n"))
      << con.str();
  EXPECT_EQ(text, read_file(s / "cards-2.crd"));
  EXPECT_EQ(1u, files_in(s));
}

TEST(max_cards, shares_out_more_households_than_one_card_file_can_hold) {
  // 70,000 households: more than one card file's 65,535 cards, and still one
  // run when they are shared out. A file of parts that fit ends the run only
  // when one card is too large for any file.
  scratch s;
  one_file_failing sys;
  const std::size_t n = 70000;
  const run_result r = run(sys, s, households(n), {"--max-cards", "65535"});
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_EQ(s / "out-1.crd" + ": 35000 cards, FAMILY0000 to FAMILY34999\n" + s / "out-2.crd" +
                ": 35000 cards, FAMILY35000 to FAMILY69999\n"
                "Warning: 35000 cards; Cardfile may not open or save more than 599.\nDone!\n",
            r.out);
  std::size_t cards = 0;
  for (const char* f : {"out-1.crd", "out-2.crd"}) cards += cards_of(s / f).size();
  EXPECT_EQ(n, cards);

  std::string big = heading() + cols({{0, "BIG"}, {31, "Al"}}) + "\n";
  for (int i = 0; i < 2500; ++i) big += cols({{33, "Christopher"}}) + "\n";  // rows of 28 bytes
  big += sep + "\n";
  scratch t;
  const run_result too_big = run(sys, t, households(3) + big, {"--max-cards", "2"});
  EXPECT_EQ(2, too_big.status);
  EXPECT_EQ("The card of BIG would hold more than 65535 bytes, the most one card can hold.\n", too_big.out);
  EXPECT_EQ(1u, files_in(t)) << "nothing is written";
}

TEST(max_cards, parts_that_lead_to_one_file_are_refused) {
  // Two part names that are one file would leave a part on no card file: a
  // link between them (a symbolic one even when neither file exists yet, or
  // a hard one) is found before anything is written.
  const struct {
    const char* why;
    void (*make)(const scratch& s);
    std::string said;  // {1}, {2}, {3}: the parts' names; {d}: the directory file's
  } cases[] = {
      {"a symbolic link to another part", [](const scratch& s) {
         std::ofstream(s / "out-1.crd") << "old";
         std::filesystem::create_symlink("out-1.crd", s / "out-3.crd");
       }, "{1} and {3} lead to the same file; nothing was written.\n"},
      {"two symbolic links to a file not made yet", [](const scratch& s) {
         std::filesystem::create_symlink("x.crd", s / "out-1.crd");
         std::filesystem::create_symlink("x.crd", s / "out-3.crd");
       }, "{1} and {3} lead to the same file; nothing was written.\n"},
      {"a hard link", [](const scratch& s) {
         std::ofstream(s / "out-3.crd") << "old";
         std::filesystem::create_hard_link(s / "out-3.crd", s / "out-1.crd");
       }, "{1} and {3} lead to the same file; nothing was written.\n"},
      {"a part that is the directory file", [](const scratch& s) {
         std::filesystem::create_symlink("dir.txt", s / "out-2.crd");
       }, "{2} would overwrite the directory file {d}; nothing was written.\n"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    scratch s;
    std::ofstream(s / "dir.txt") << households(7);
    try {
      t.make(s);
    } catch (const std::filesystem::filesystem_error& e) {  // no symbolic links on this system (wine)
      std::cout << "[  SKIPPED ] " << t.why << ": " << e.what() << "\n";
      continue;
    }
    std::map<std::string, std::string> bytes;
    for (const auto& n : names_in(s.dir)) bytes[n] = read_file(s / n);
    const std::set<std::string> before = names_in(s.dir);
    one_file_failing sys;
    const run_result r = run(sys, s, households(7), {"--max-cards", "3"});
    std::string said = t.said;
    for (const auto& [mark, name] : std::map<std::string, std::string>{
             {"{1}", "out-1.crd"}, {"{2}", "out-2.crd"}, {"{3}", "out-3.crd"}, {"{d}", "dir.txt"}})
      if (auto at = said.find(mark); at != std::string::npos) said.replace(at, mark.size(), s / name);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(said, r.out);
    EXPECT_EQ(before, names_in(s.dir)) << "nothing new";
    for (const auto& [n, b] : bytes) EXPECT_EQ(b, read_file(s / n)) << n;
  }
}

#ifdef _WIN32
TEST(max_cards, a_part_in_other_letters_is_the_same_file_on_windows) {
  // The directory file OUT-2.CRD is what the part out-2.crd names there.
  scratch s;
  const std::string text = households(7);
  std::ofstream(s / "OUT-2.CRD", std::ios::binary) << text;
  one_file_failing sys;
  std::ostringstream con;
  const int status = pewrol_run({"--max-cards", "3", s / "OUT-2.CRD", s / "out.crd"}, sys, con);
  EXPECT_EQ(1, status);
  EXPECT_NE(std::string::npos, con.str().find(" would overwrite the directory file ")) << con.str();
  EXPECT_EQ(text, read_file(s / "OUT-2.CRD"));
  EXPECT_EQ(1u, files_in(s));
}
#endif

TEST(max_cards, names_the_parts_an_earlier_run_left) {
  const struct {
    const char* why;
    std::size_t households;
    std::vector<const char*> left;  // parts of an earlier run
    std::string said;
  } cases[] = {
      {"two left past the last part", 7, {"out-1.crd", "out-4.crd", "out-5.crd"},
       "Left as they were, from an earlier run: {4}, {5}\n"},
      {"a gap ends the search", 7, {"out-5.crd"}, ""},
      {"all the cards in one file: every part is an earlier run's", 3, {"out-1.crd", "out-2.crd"},
       "Left as they were, from an earlier run: {1}, {2}\n"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    scratch s;
    for (const char* f : t.left) std::ofstream(s / f) << "an earlier run's cards";
    one_file_failing sys;
    const run_result r = run(sys, s, households(t.households), {"--max-cards", "3"});
    ASSERT_EQ(0, r.status) << r.out;
    std::string said = t.said;
    for (int k = 1; k <= 5; ++k) {
      const std::string mark = "{" + std::to_string(k) + "}";
      if (auto at = said.find(mark); at != std::string::npos)
        said.replace(at, mark.size(), s / ("out-" + std::to_string(k) + ".crd"));
    }
    EXPECT_NE(std::string::npos, r.out.find(said + "Done!\n")) << r.out;
    EXPECT_EQ(said.empty(), r.out.find("Left as they were") == std::string::npos) << r.out;
    for (const char* f : t.left) {
      if (std::string(f) > "out-3.crd" || t.households <= 3) {
        EXPECT_EQ("an earlier run's cards", read_file(s / f)) << f;
      }
    }
  }
}

TEST(codepage, index_lines_and_card_text_are_mapped_and_counted_messages_keep_the_bytes) {
  scratch s;
  one_file_failing sys;
  // 0x8E A umlaut, 0xCD a double box line; the long row is reported with its own bytes.
  const std::string text = heading() + cols({{0, "\x8E\xCDNGSTR\x99M"}, {31, "Bj\x94rn"}}) + "\n" +
                           cols({{2, "\xCD" + std::string(28, 'x')}, {33, "L\x94" + std::string(15, 'y')}}) + "\n" +
                           sep + "\nChurch use only\n";
  const run_result r = run(sys, s, text, {"--codepage", "437"});
  ASSERT_EQ(0, r.status);
  EXPECT_EQ("Detail line too long. \x8E\xCDNGSTR\x99M\n    L\x94" + std::string(15, 'y') + "\n" +
                "Warning: 2 characters have no Windows-1252 form; written as '?'.\nDone!\n",
            r.out);
  const auto cards = cards_of(s / "out.crd");
  ASSERT_EQ(1u, cards.size());
  EXPECT_EQ("\xC4?NGSTR\xD6M, Bj\xF6rn", cards[0].index);
  ASSERT_EQ(1u, cards[0].rows.size());
  EXPECT_EQ("?" + std::string(28, 'x') + " L\xF6" + std::string(8, 'y'), cards[0].rows[0]);  // cut at 40
}
TEST(codepage, a_byte_order_mark_wins_over_a_dos_code_page) {
  // Read as code page 437 the UTF-8 bytes of "É" would be two other letters.
  // They are one character: the head's name stands at byte 32, column 31.
  const std::string text = heading() + cols({{0, "REN\xC3\x89"}, {32, "Ana"}}) + "\n" + sep + "\nChurch use only\n";
  for (const char* cp : {"437", "850", "utf-8"}) {
    SCOPED_TRACE(cp);
    scratch s;
    one_file_failing sys;
    const run_result r = run(sys, s, "\xEF\xBB\xBF" + text, {"--codepage", cp});
    ASSERT_EQ(0, r.status);
    EXPECT_EQ("Done!\n", r.out);
    const auto cards = cards_of(s / "out.crd");
    ASSERT_EQ(1u, cards.size());
    EXPECT_EQ("REN\xC9, Ana", cards[0].index);
  }
}
}  // namespace
