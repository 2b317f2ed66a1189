// options_test.cpp - the command line: which arguments are options, which are
// file names, and what is refused.
#include "options.h"

#include <gtest/gtest.h>

using namespace pewrol;

namespace {
using strings = std::vector<std::string>;
const std::string usage = usage_lines();

struct want {
  bool help = false;
  bool version = false;
  strings operands;
  std::string refused;  // the refusal's message; empty when accepted
};
want files(strings operands) { return {false, false, std::move(operands), ""}; }
const want help{true, false, {}, ""};
const want version{false, true, {}, ""};
want refused(const std::string& message) { return {false, false, {}, message + "\n" + usage}; }

void expect_parse(const strings& args, const want& w, const std::vector<option_def>& table = option_table()) {
  auto got = parse_options(args, table);
  if (!w.refused.empty()) {
    ASSERT_TRUE(std::holds_alternative<refusal>(got));
    EXPECT_EQ(w.refused, std::get<refusal>(got).message);
    EXPECT_EQ(1, std::get<refusal>(got).status);
    return;
  }
  ASSERT_TRUE(std::holds_alternative<options>(got)) << std::get<refusal>(got).message;
  const options& o = std::get<options>(got);
  EXPECT_EQ(w.help, o.help);
  EXPECT_EQ(w.version, o.version);
  EXPECT_EQ(w.operands, o.operands);
}

TEST(parse_options, options_then_file_names) {
  const struct {
    const char* why;
    strings args;
    want w;
  } cases[] = {
      {"nothing", {}, files({})},
      {"two file names", {"in.txt", "out.crd"}, files({"in.txt", "out.crd"})},
      {"extra file names are kept for the caller to ignore", {"a", "b", "c"}, files({"a", "b", "c"})},
      {"--help", {"--help"}, help},
      {"-h acts at once", {"-h", "in.txt", "out.crd"}, help},
      {"what follows --help is not read", {"--help", "--frobnicate"}, help},
      {"--version", {"--version", "in.txt"}, version},
      {"an option after the first file name is a file name", {"in.txt", "--help"}, files({"in.txt", "--help"})},
      {"-- ends the options and is dropped", {"--", "-list.txt", "-cards.crd"},
       files({"-list.txt", "-cards.crd"})},
      {"only the first -- is dropped", {"--", "--", "x"}, files({"--", "x"})},
      {"- is a file name", {"-", "out.crd"}, files({"-", "out.crd"})},
      {"an empty argument is a file name", {"", "out.crd"}, files({"", "out.crd"})},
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
    SCOPED_TRACE(t.why);
    expect_parse(t.args, t.w);
  }
}

// An option with a value, as later options are built.
std::string taken;
std::string take_count(options&, const std::string& v) {
  if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) return "Not a number: " + v + "\n";
  taken = v;
  return {};
}
const std::vector<option_def> with_value = {
    {"help", 'h', "", "print this help and end", [](options& o, const std::string&) {
       o.help = true;
       return std::string();
     }},
    {"max-cards", 'm', "N", "at most N cards", take_count},
};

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
    taken.clear();
    expect_parse(t.args, t.w, with_value);
    EXPECT_EQ(t.value, taken);
  }
}

TEST(option_help, one_line_an_option_from_the_table) {
  EXPECT_EQ("  -h, --help         print this help and end\n"
            "  -m, --max-cards N  at most N cards\n"
            "  --                 end the options: the names that follow are file names\n"
            "  -                  as the directory file: read it from standard input\n",
            option_help(with_value));
}
}  // namespace
