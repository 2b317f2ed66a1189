// cli/ - the front: the command line, the messages and the console, and the entries of the program and the page.
//
// options.cpp - reading the command line against the option table.
#include "cli/options.h"

#include <algorithm>
#include <new>
#include <sstream>

#include "cli/messages.h"
#include "export/kinds.h"

namespace pewrol {

const std::vector<codepage_choice>& codepage_choices() {
  static const std::vector<codepage_choice> choices = {
      {"", directory_text::bytes, "Windows-1252", "copy them unchanged"},
      {"437", directory_text::cp437, "DOS code page 437", "United States"},
      {"850", directory_text::cp850, "DOS code page 850", "Western Europe"},
      {"utf-8", directory_text::utf8, "UTF-8", "saved again by a modern editor"},
  };
  return choices;
}

namespace {
// The lines of message m, with its marks filled. A stream keeps a failure to
// allocate to itself: it is passed on here.
template <class... A>
std::string lines(msg m, const A&... args) {
  std::ostringstream s;
  say(s, m, args...);
  if (!s) throw std::bad_alloc();
  return s.str();
}

// An option without a value: it sets its flag.
template <bool options::*flag>
std::string set(options& o, const std::string&) {
  o.*flag = true;
  return {};
}

std::string set_codepage(options& o, const std::string& v) {
  std::string lower = v;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const codepage_choice& c : codepage_choices()) {
    if (!c.value.empty() && c.value == lower) {
      o.text = c.text;
      return {};
    }
  }
  return lines(msg::unknown_codepage, v) + lines(msg::codepages);
}
std::string set_max_cards(options& o, const std::string& v) {
  constexpr std::size_t most = 65535;  // what a card file's count can hold
  std::size_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9' || n > most) return lines(msg::bad_max_cards, v);
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  if (v.empty() || n < 1 || n > most) return lines(msg::bad_max_cards, v);
  o.max_cards = n;
  return {};
}

std::string set_format(options& o, const std::string& v) {
  export_kind kind;
  if (v == "crd")
    o.format.reset();
  else if (export_kind_named(v, kind))
    o.format = kind;
  else
    return lines(msg::unknown_format, v) + lines(msg::formats);
  o.format_given = v;
  return {};
}

std::string set_sheet(options& o, const std::string& v) {
  o.sheet = print::find_label_sheet(v);
  if (!o.sheet) return lines(msg::unknown_sheet, v) + lines(msg::sheets);
  o.sheet_given = v;
  return {};
}
// The number is read once the sheet is known, whichever comes first.
std::string set_skip(options& o, const std::string& v) {
  o.skip_given = v;
  return {};
}
std::string set_paper(options& o, const std::string& v) {
  o.paper = print::find_paper(v);
  if (!o.paper) return lines(msg::unknown_paper, v) + lines(msg::papers);
  o.paper_given = v;
  return {};
}
std::string set_names(options& o, const std::string& v) {
  if (v == "as-printed") o.names_in_title_case = false;
  else if (v == "title") o.names_in_title_case = true;
  else return lines(msg::unknown_names, v) + lines(msg::names);
  return {};
}

// The number of labels --skip gives, when it is one the sheet leaves a label
// free after: false otherwise.
bool read_skip(options& o) {
  const print::label_sheet& sheet = o.sheet ? *o.sheet : print::sheet_5160;
  const std::string& v = *o.skip_given;
  std::int64_t n = 0;
  if (v.empty()) return false;
  for (char c : v) {
    if (c < '0' || c > '9' || n >= sheet.labels()) return false;
    n = n * 10 + (c - '0');
  }
  if (!print::skip_fits(sheet, n)) return false;
  o.skip = static_cast<std::size_t>(n);
  return true;
}

// The output a command line asks for, as a refusal names it.
std::string output_named(const options& o) {
  return o.format_given.empty() ? std::string("the card file") : "--format " + o.format_given;
}

refusal refuse(std::string why) { return {why + usage_lines()}; }

// Where "--name" or "--name=value" names an option of the table: the row, and
// whether a value was attached (as `value`).
const option_def* find_long(const std::vector<option_def>& table, std::string_view arg, std::string& value,
                             bool& attached) {
  std::string_view body = arg.substr(2);
  const auto eq = body.find('=');
  attached = eq != std::string_view::npos;
  const std::string_view name = body.substr(0, eq);
  if (attached) value = std::string(body.substr(eq + 1));
  auto it = std::find_if(table.begin(), table.end(), [&](const option_def& s) { return s.name == name; });
  return it == table.end() ? nullptr : &*it;
}

// Where "-x" or "-xVALUE" names an option of the table; as find_long.
const option_def* find_short(const std::vector<option_def>& table, std::string_view arg, std::string& value,
                              bool& attached) {
  attached = arg.size() > 2;
  if (attached) value = std::string(arg.substr(2));
  auto it = std::find_if(table.begin(), table.end(), [&](const option_def& s) { return s.letter && s.letter == arg[1]; });
  return it == table.end() ? nullptr : &*it;
}
}  // namespace

const std::vector<option_def>& option_table() {
  static const std::vector<option_def> table = {
      {"help", 'h', "", "print this help and end", set<&options::help>},
      {"version", 0, "", "print the version line and end", set<&options::version>},
      {"codepage", 0, "CP", "read the directory as DOS code page 437 or 850, or as utf-8", set_codepage},
      {"max-cards", 0, "N", "share the cards out over card files of at most N cards each", set_max_cards},
      {"format", 0, "FORMAT", "crd, csv, people-csv, vcard, json, xlsx, labels or directory", set_format},
      {"sheet", 0, "SHEET", "the labels' sheet: 5160 (Letter, the default) or L7160 (A4)", set_sheet},
      {"skip", 0, "N", "leave the first N labels of the first sheet empty", set_skip},
      {"paper", 0, "PAPER", "print the directory on letter (the default) or a4", set_paper},
      {"names", 0, "NAMES", "names as-printed (the default) or title (in title case)", set_names},
      {"list", 0, "", "list the cards of the card file named, instead of converting", set<&options::list>},
  };
  return table;
}

std::variant<options, refusal> parse_options(const std::vector<std::string>& args,
                                             const std::vector<option_def>& table) {
  options o;
  bool ended = false;  // after "--": every argument is a file name
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (ended) {
      o.operands.push_back(arg);
      continue;
    }
#ifdef _WIN32
    if (arg == "/?") {  // how Windows programs are asked for their help
      o.help = true;
      ++o.given;
      return o;
    }
#endif
    if (arg == "--") {
      ended = true;
      continue;
    }
    if (arg.size() < 2 || arg[0] != '-') {  // a file name, "-" among them
      o.operands.push_back(arg);
      continue;
    }

    std::string value;
    bool attached = false;
    const bool is_long = arg[1] == '-';
    const option_def* def = is_long ? find_long(table, arg, value, attached) : find_short(table, arg, value, attached);
    const bool wants_value = def && !def->value_name.empty();
    if (!def || (attached && !wants_value)) {
      // After the first file name only an option as the help spells it is
      // one: anything else is a file name, "-cards.crd" or "-hymns.txt".
      if (!o.operands.empty()) {
        o.operands.push_back(arg);
        continue;
      }
      return refuse(lines(msg::unknown_option, arg));
    }
    if (wants_value && !attached) {
      if (i + 1 == args.size()) return refuse(lines(msg::missing_value, arg));
      value = args[++i];
    }
    if (std::string why = def->take(o, value); !why.empty()) return refuse(why);
    ++o.given;
    if (o.help || o.version) return o;
  }
  // A name too many is a slip (a second card file, a blank in a name), not
  // something to leave unread.
  const std::size_t names = o.list ? 1 : 2;
  if (o.operands.size() > names) {
    const std::string extra = lines(msg::extra_operand, o.operands[names]);
    return o.list ? refusal{extra + lines(msg::list_usage) + lines(msg::try_help)} : refuse(extra);
  }
  if (o.max_cards && o.format) return refuse(lines(msg::max_cards_format, o.format_given));
  const bool labels = o.format == export_kind::labels;
  if (!labels && !o.sheet_given.empty()) return refuse(lines(msg::labels_option, "--sheet", output_named(o)));
  if (!labels && o.skip_given) return refuse(lines(msg::labels_option, "--skip", output_named(o)));
  if (o.format != export_kind::directory && !o.paper_given.empty())
    return refuse(lines(msg::paper_option, output_named(o)));
  if (o.names_in_title_case && !o.format) return refuse(lines(msg::names_card_file));
  if (o.skip_given && !read_skip(o)) {
    const print::label_sheet& sheet = o.sheet ? *o.sheet : print::sheet_5160;
    return refuse(lines(msg::bad_skip, sheet.labels() - 1, sheet.name, *o.skip_given));
  }
  return o;
}

std::string usage_lines() { return lines(msg::usage) + lines(msg::try_help); }

std::string option_help(const std::vector<option_def>& table) {
  // "  -h, --help          text": the names padded to one column.
  std::vector<std::string> names;
  std::size_t width = 0;
  for (const auto& s : table) {
    std::string n = s.letter ? std::string("-") + s.letter + ", " : std::string("    ");
    n.append("--").append(s.name);
    if (!s.value_name.empty()) n.append(" ").append(s.value_name);
    width = std::max(width, n.size());
    names.push_back(std::move(n));
  }
  // The two operand conventions close the list, in the same columns.
  std::vector<std::string_view> texts;
  for (const auto& s : table) texts.push_back(s.help);
  names.push_back("--");
  texts.push_back("end the options: the names that follow are file names");
  names.push_back("-");
  texts.push_back("standard input, or as the card file standard output");
  std::string out;
  for (std::size_t k = 0; k < names.size(); ++k) {
    out.append("  ").append(names[k]).append(width + 2 - names[k].size(), ' ');
    out.append(texts[k]).append("\n");
  }
  return out;
}

}  // namespace pewrol
