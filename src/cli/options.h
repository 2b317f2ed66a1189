// cli/ - the front: the command line, the messages and the console, and the entries of the program and the page.
//
// options.h - the command line: the options and the two file names.
//
// Options may come anywhere, before the file names, between them or after
// them; "--" ends them (and is dropped), and after it every argument is a
// file name. Before the first file name an argument that begins with '-' is
// an option, or refused as an unknown one; after it, such an argument is an
// option only when it is one of the table's, spelt as the help spells it, and
// otherwise a file name ("-cards.crd"). A lone "-" is a file name: standard
// input as the directory file, standard output as the card file.
//
// An option is a row of option_table(): adding one is one row there (and a
// member of `options` for what it sets). An option that takes a value is
// given it as "--name VALUE", "--name=VALUE", "-x VALUE" or "-xVALUE".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "export/kinds.h"
#include "household/codepage.h"
#include "print/directory.h"
#include "print/labels.h"

namespace pewrol {

// What the command line asks for.
struct options {
  bool help = false;     // --help, -h: print the help and end with status 0
  bool version = false;  // --version: print the banner line and end with status 0
  directory_text text = directory_text::bytes;  // --codepage
  std::size_t max_cards = 0;    // --max-cards: the most cards a card file takes; 0 for no limit
  bool list = false;            // --list: show the card file named instead of converting
  std::optional<export_kind> format;          // --format: an export; none for the card file (crd)
  std::string format_given;                   // its value as given; empty without the option
  const print::label_sheet* sheet = nullptr;  // --sheet: the labels' sheet; null for the default, 5160
  std::string sheet_given;                    // its value as given; empty without the option
  std::size_t skip = 0;                       // --skip: labels of the first sheet left empty
  std::optional<std::string> skip_given;      // its value as given; none without the option
  const print::paper* paper = nullptr;        // --paper: the directory's paper; null for the default, letter
  std::string paper_given;                    // its value as given; empty without the option
  bool names_in_title_case = false;           // --names title
  std::size_t given = 0;        // how many options the command line gave
  std::vector<std::string> operands;  // the file names: the directory file and the card file (one with --list)
};

// A way the page and the command line read the directory's letters from 128
// up: the value --codepage takes (empty for the default, Windows-1252, which
// no --codepage asks for), what it reads them as, the name a person knows it
// by and a word on when to choose it.
struct codepage_choice {
  std::string_view value;
  directory_text text;
  std::string_view name;
  std::string_view when;
};

// Every choice, the default first.
const std::vector<codepage_choice>& codepage_choices();

// A command line the program refuses: the lines to print after the banner
// (what is wrong, the usage line, and where to find help). The run ends as
// outcome::usage() has it.
struct refusal {
  std::string message;  // every line ends in a line feed
};

// One option.
struct option_def {
  std::string_view name;        // the long name, without "--"
  char letter;                  // the short name, or 0 for none
  std::string_view value_name;  // the value's name in the help, empty for an option without a value
  std::string_view help;        // its line of the help, after the names
  // Takes the option into `o`. For an option with a value, an empty result
  // accepts the value and anything else is the lines that refuse it.
  std::string (*take)(options& o, const std::string& value);
};

// The program's options, in the order the help lists them.
const std::vector<option_def>& option_table();

// Reads the arguments that follow the program's name. --help and --version
// act at once: what follows them is not read. On Windows "/?" is --help.
// --max-cards goes with the card file only, --sheet and --skip with the
// labels only, --paper with the directory only, --names title with the
// exports only; --skip must leave at least one label of the sheet free. An option that is not in the
// table, or one that lacks its value or is given one it refuses, is refused
// with status 1, and so is a file name more than the run takes (a third, or a
// second with --list).
std::variant<options, refusal> parse_options(const std::vector<std::string>& args,
                                             const std::vector<option_def>& table = option_table());

// The lines of the help that list the options, one an option, from the table.
std::string option_help(const std::vector<option_def>& table = option_table());

// The lines that end a refusal of the command line: the usage line and the
// way to the help.
std::string usage_lines();

}  // namespace pewrol
