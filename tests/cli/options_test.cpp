// options_test.cpp - the command line: which arguments are options, which are
// file names, and what is refused.
#include "cli/options.h"

#include <gtest/gtest.h>

using namespace pewrol;

namespace {
using strings = std::vector<std::string>;
// Every expected refusal but those for --list ends with this text. The rows that parse with the
// small with_value table expect it too, so the usage lines after a refusal must not depend on the
// table handed to parse_options.
const std::string usage = usage_lines();

// What one command line must come to: help, version, a list of operands or a refusal. A refusal
// that is not empty decides the matter, and the other members are then not looked at. Rows fill it
// by position, so the order of the members counts.
struct want {
  bool help = false;
  bool version = false;
  strings operands;
  std::string refused;  // the refusal's message; empty when accepted
};
want files(strings operands) { return {false, false, std::move(operands), ""}; }
// The operands stay empty here even for rows that name files, such as -h in.txt out.crd, since
// expect_parse does not compare them when help or version is wanted.
const want help{true, false, {}, ""};
const want version{false, true, {}, ""};
// Takes the message without its line end and adds that and the usage lines. A refusal that ends
// with another usage text, as with --list, has to be spelled out in full.
want refused(const std::string& message) { return {false, false, {}, message + "\n" + usage}; }

// Checks one command line against what is wanted of it. An ASSERT that fails leaves this function
// only, so the loops that call it go on to their next row.
void expect_parse(const strings& args, const want& w, const std::vector<option_def>& table = option_table()) {
  auto got = parse_options(args, table);
  if (!w.refused.empty()) {
    ASSERT_TRUE(std::holds_alternative<refusal>(got));
    EXPECT_EQ(w.refused, std::get<refusal>(got).message);
    return;
  }
  // The refusal is read only when the assertion fails: gtest does not evaluate what is streamed
  // after an assertion that holds, so std::get does not throw on an accepted line.
  ASSERT_TRUE(std::holds_alternative<options>(got)) << std::get<refusal>(got).message;
  const options& o = std::get<options>(got);
  EXPECT_EQ(w.help, o.help);
  EXPECT_EQ(w.version, o.version);
  if (!w.help && !w.version) {  // for those, what the command line ends with matters not
    EXPECT_EQ(w.operands, o.operands);
  }
}

// The rows fix how position changes meaning. Before the first file name an unknown word with a
// dash is refused; after it the same word is a file name, so --frobnicate in.txt is refused while
// in.txt --frobnicate gives two operands. Too many names are refused only once the whole line is
// read: a b c --help is still help, though c is one too many.
TEST(parse_options, options_and_file_names) {
  // With --list the limit is one file name and the refusal shows this usage instead. The limit
  // holds also when --list comes last, as in a.crd b.crd --list, so names cannot be counted
  // against it as they are met.
  const std::string list_usage = "Usage: pewrol --list (cardfile)\nTry 'pewrol --help' for more.\n";
  const struct {
    const char* why;
    strings args;
    want w;
  } cases[] = {
      {"nothing", {}, files({})},
      {"two file names", {"in.txt", "out.crd"}, files({"in.txt", "out.crd"})},
      {"--help", {"--help"}, help},
      {"-h acts at once", {"-h", "in.txt", "out.crd"}, help},
      {"what follows --help is not read", {"--help", "--frobnicate"}, help},
      {"--version", {"--version", "in.txt"}, version},
      {"an option after the file names", {"in.txt", "out.crd", "--help"}, help},
      {"an option between the file names", {"in.txt", "-h", "out.crd"}, help},
      {"after the first file name, what is no option is a file name", {"in.txt", "-cards.crd"},
       files({"in.txt", "-cards.crd"})},
      {"... also one that begins with an option's letter", {"in.txt", "-hymns.crd"}, files({"in.txt", "-hymns.crd"})},
      {"... or is an option given a value it takes none of", {"in.txt", "--help=me"}, files({"in.txt", "--help=me"})},
      {"... or is no option at all", {"in.txt", "--frobnicate"}, files({"in.txt", "--frobnicate"})},
      {"-- ends the options and is dropped", {"--", "-list.txt", "-cards.crd"},
       files({"-list.txt", "-cards.crd"})},
      {"-- between the file names", {"in.txt", "--", "--help"}, files({"in.txt", "--help"})},
      {"only the first -- is dropped", {"--", "--", "x"}, files({"--", "x"})},
      {"- is a file name", {"-", "out.crd"}, files({"-", "out.crd"})},
      {"- as the card file", {"in.txt", "-"}, files({"in.txt", "-"})},
      {"an empty argument is a file name", {"", "out.crd"}, files({"", "out.crd"})},
      {"a third file name", {"a", "b", "c"}, refused("Extra operand: c")},
      {"a third file name after --", {"a", "--", "b", "--help=me"}, refused("Extra operand: --help=me")},
      {"the first of the extra names is named", {"a", "b", "c", "d"}, refused("Extra operand: c")},
      {"--help wins over a third file name before it", {"a", "b", "c", "--help"}, help},
      {"--list takes one file name", {"--list", "a.crd", "b.crd"},
       {false, false, {}, "Extra operand: b.crd\n" + list_usage}},
      {"... and it may come after it", {"a.crd", "b.crd", "--list"},
       {false, false, {}, "Extra operand: b.crd\n" + list_usage}},
      {"an unknown long option", {"--frobnicate", "in.txt"}, refused("Unknown option: --frobnicate")},
      {"an unknown short option", {"-x"}, refused("Unknown option: -x")},
      {"the first unknown option is refused, before --help", {"--frobnicate", "--help"},
       refused("Unknown option: --frobnicate")},
      {"no abbreviations", {"--vers"}, refused("Unknown option: --vers")},
      {"names are exact in case", {"--HELP"}, refused("Unknown option: --HELP")},
      {"an option without a value given one", {"--help=yes"}, refused("Unknown option: --help=yes")},
      {"short options are not run together", {"-hh"}, refused("Unknown option: -hh")},
  };
  for (const auto& t : cases) {
    // Failures are reported from lines inside expect_parse, which all rows share; the trace is
    // what tells which row failed.
    SCOPED_TRACE(t.why);
    expect_parse(t.args, t.w);
  }
}

// Options after a file name set what they set before it.
TEST(parse_options, options_after_the_file_names_take_their_values) {
  // One command written three ways: options first, options last, and options between the names
  // with = before the value. All must parse to the same result.
  const strings lines[] = {
      {"--format", "csv", "--codepage", "437", "in.txt", "out.csv"},
      {"in.txt", "out.csv", "--format", "csv", "--codepage", "437"},
      {"in.txt", "--format=csv", "out.csv", "--codepage=437"},
  };
  for (const auto& args : lines) {
    SCOPED_TRACE(args[0] + " " + args[1] + " " + args[2]);
    auto got = parse_options(args);
    // Here the assertion stands in the test itself, so a refusal ends the whole test and the lines
    // after it are not tried.
    ASSERT_TRUE(std::holds_alternative<options>(got)) << std::get<refusal>(got).message;
    const options& o = std::get<options>(got);
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((strings{"in.txt", "out.csv"}), o.operands);
    EXPECT_EQ(export_kind::csv, o.format);
    EXPECT_EQ(directory_text::cp437, o.text);
    EXPECT_EQ(2u, o.given);
  }
  // After the file names an option is refused as before it.
  expect_parse({"in.txt", "out.csv", "--format"}, refused("Missing value for option: --format"));
  expect_parse({"in.txt", "out.csv", "--codepage", "1252"},
               {false, false, {}, "Unknown code page: 1252\nThe code pages pewrol reads are 437, 850 and utf-8.\n" + usage});
  // --max-cards is read before the format it clashes with, so the clash can be found only after
  // both options have been taken.
  expect_parse({"in.txt", "out.crd", "--max-cards", "5", "--format", "csv"},
               refused("--max-cards shares out card files only; it does not go with --format csv."));
}

// An option with a value, as later options are built.
std::string taken;
// A handler accepts a value by returning an empty string and refuses it by returning its message,
// line end included. The empty value needs its own test, since a search for a character that is no
// digit finds none in it. A refused value leaves taken as it was.
std::string take_count(options&, const std::string& v) {
  if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) return "Not a number: " + v + "\n";
  taken = v;
  return {};
}
// Each entry gives the long name, the letter, the name of the value, the help text and the
// handler. An empty value name marks an option that takes none, which is why --help=yes is no
// option while --max-cards=6 is.
const std::vector<option_def> with_value = {
    {"help", 'h', "", "print this help and end", [](options& o, const std::string&) {
       o.help = true;
       return std::string();
     }},
    {"max-cards", 'm', "N", "at most N cards", take_count},
};

// The four spellings must hand over the same kind of value. A missing value is refused under the
// name as typed, -m or --max-cards, before any handler runs; --max-cards= does have a value, the
// empty one, and it is take_count that refuses it.
TEST(parse_options, option_with_a_value) {
  const struct {
    const char* why;
    strings args;
    want w;
    std::string value;
  } cases[] = {
      {"--name VALUE", {"--max-cards", "5", "in.txt"}, files({"in.txt"}), "5"},
      {"--name=VALUE", {"--max-cards=6", "in.txt"}, files({"in.txt"}), "6"},
      {"-x VALUE", {"-m", "7"}, files({}), "7"},
      {"-xVALUE", {"-m8", "in.txt"}, files({"in.txt"}), "8"},
      {"a value that looks like an option is the value", {"--max-cards", "--help"},
       refused("Not a number: --help"), ""},
      {"no value", {"--max-cards"}, refused("Missing value for option: --max-cards"), ""},
      {"no value, short", {"-m"}, refused("Missing value for option: -m"), ""},
      {"a value refused", {"--max-cards=many"}, refused("Not a number: many"), ""},
      {"an empty value refused", {"--max-cards="}, refused("Not a number: "), ""},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    // taken outlives a row. Without this the refused --max-cards --help would find the 8 left by
    // -m8, where it expects nothing.
    taken.clear();
    expect_parse(t.args, t.w, with_value);
    EXPECT_EQ(t.value, taken);
  }
}

// The texts line up two spaces after the longest entry: "-m, --max-cards N" is 17 characters, so
// "-h, --help", with 10, is followed by nine spaces. The lines for -- and - are not in the table;
// option_help adds them itself.
TEST(option_help, one_line_an_option_from_the_table) {
  EXPECT_EQ("  -h, --help         print this help and end\n"
            "  -m, --max-cards N  at most N cards\n"
            "  --                 end the options: the names that follow are file names\n"
            "  -                  standard input, or as the card file standard output\n",
            option_help(with_value));
}
}  // namespace

// The options of the labels, the directory and the names: their values, and
// the outputs each goes with.
TEST(parse_options, printing_and_names) {
  const std::string sheets =
      "The label sheets pewrol prints are 5160 (also sold as 8160, 5260 and 18160) and L7160.\n";
  const std::string papers = "The papers pewrol prints the directory on are letter and a4.\n";
  const std::string names = "--names takes as-printed (the default) or title.\n";
  // The defaults are what parsing must leave when an option is not given, so a row states only
  // what its command line changes.
  const struct {
    strings args;
    std::string refused;  // the lines before the usage line; empty: accepted
    // Compared by address: the result must point to the very sheet object, and 8160 and 18160 both
    // lead to sheet_5160. With no --sheet it stays null, though --skip is then held to the limit
    // of 5160.
    const print::label_sheet* sheet = nullptr;
    // The most that may be skipped leaves one label to print: 29 on sheet 5160, 20 on L7160.
    // Leading zeros are allowed, 007 being 7, and a number too long for the type is refused like
    // any other out of range, quoted as typed.
    std::size_t skip = 0;
    const print::paper* paper = nullptr;
    // The last --names wins: title followed by as-printed leaves this false.
    bool title = false;
  } cases[] = {
      {{"--format", "labels", "a", "b"}, ""},
      {{"--format", "labels", "--sheet", "L7160", "a", "b"}, "", &print::sheet_l7160},
      {{"--format", "labels", "--sheet=8160", "a", "b"}, "", &print::sheet_5160},
      {{"--format", "labels", "--sheet", "18160", "--skip", "29", "a", "b"}, "", &print::sheet_5160, 29},
      // --skip is read against the sheet, whichever comes first.
      {{"--skip", "20", "--format", "labels", "--sheet", "L7160", "a", "b"}, "", &print::sheet_l7160, 20},
      {{"--format", "labels", "--skip", "0", "a", "b"}, "", nullptr, 0},
      {{"--format", "labels", "--skip", "007", "a", "b"}, "", nullptr, 7},
      {{"--format", "labels", "--sheet", "L7160", "--skip", "21", "a", "b"},
       "The labels to skip must be 0 to 20 on sheet L7160: 21\n"},
      {{"--format", "labels", "--skip", "30", "a", "b"}, "The labels to skip must be 0 to 29 on sheet 5160: 30\n"},
      {{"--format", "labels", "--skip", "-1", "a", "b"}, "The labels to skip must be 0 to 29 on sheet 5160: -1\n"},
      {{"--format", "labels", "--skip=", "a", "b"}, "The labels to skip must be 0 to 29 on sheet 5160: \n"},
      {{"--format", "labels", "--skip", "99999999999999999999999", "a", "b"},
       "The labels to skip must be 0 to 29 on sheet 5160: 99999999999999999999999\n"},
      {{"--format", "labels", "--sheet", "5161", "a", "b"}, "Unknown label sheet: 5161\n" + sheets},
      {{"--format", "labels", "--sheet", "l7160x", "a", "b"}, "Unknown label sheet: l7160x\n" + sheets},
      {{"--format", "directory", "--paper", "A4", "a", "b"}, "", nullptr, 0, &print::a4},
      {{"--format", "directory", "--paper", "letter", "a", "b"}, "", nullptr, 0, &print::letter},
      {{"--format", "directory", "--paper", "legal", "a", "b"}, "Unknown paper: legal\n" + papers},
      {{"--format", "csv", "--names", "title", "a", "b"}, "", nullptr, 0, nullptr, true},
      {{"--format", "csv", "--names", "title", "--names", "as-printed", "a", "b"}, ""},
      {{"--names", "as-printed", "a", "b"}, ""},
      {{"--format", "vcard", "--names", "Title", "a", "b"}, "Unknown form of names: Title\n" + names},
      // Each option with an output it does not go with.
      {{"--format", "csv", "--sheet", "5160", "a", "b"}, "--sheet lays out the labels; it does not go with --format csv.\n"},
      {{"--skip", "3", "a", "b"}, "--skip lays out the labels; it does not go with the card file.\n"},
      {{"--format", "directory", "--skip", "3", "a", "b"},
       "--skip lays out the labels; it does not go with --format directory.\n"},
      {{"--format", "labels", "--paper", "a4", "a", "b"},
       "--paper sets the directory's paper; it does not go with --format labels.\n"},
      {{"--format", "crd", "--paper", "a4", "a", "b"},
       "--paper sets the directory's paper; it does not go with --format crd.\n"},
      {{"--names", "title", "a", "b"},
       "--names title writes the exports' names in title case; a card file keeps them as printed.\n"},
      {{"--format", "labels", "--max-cards", "5", "a", "b"},
       "--max-cards shares out card files only; it does not go with --format labels.\n"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    auto got = parse_options(c.args);
    if (!c.refused.empty()) {
      ASSERT_TRUE(std::holds_alternative<refusal>(got));
      EXPECT_EQ(c.refused + usage, std::get<refusal>(got).message);
      // A refused line yields no options, so there are no fields to compare.
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<options>(got)) << std::get<refusal>(got).message;
    const options& o = std::get<options>(got);
    EXPECT_EQ(c.sheet, o.sheet);
    EXPECT_EQ(c.skip, o.skip);
    EXPECT_EQ(c.paper, o.paper);
    EXPECT_EQ(c.title, o.names_in_title_case);
  }
}
