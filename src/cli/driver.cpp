// cli/ - the front: the command line, the messages and the console, and the entries of the program and the page.
//
// driver.cpp - the run: banner, options, the two files, the conversion.
#include "cli/driver.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <ostream>
#include <variant>

#include "card/lister.h"
#include "cli/console.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/version.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "run/convert.h"
#include "run/export_writer.h"

namespace pewrol {

namespace {
constexpr std::string_view banner_tail = " - church directory to card file converter\n";

// The exit statuses, as the help lists them.
constexpr std::string_view statuses =
    "Exit status:\n"
    "  0  done: the output is written\n"
    "  1  the arguments were refused; nothing was read or written\n"
    "  2  the directory's content ended the run; an existing card file is unchanged\n"
    "  3  a file or system failure; an existing card file is unchanged\n";

// True when the run writes its card file or export to standard output.
bool output_to_standard_output(const options& o) {
  if (o.list) return o.format.has_value();  // a card file's cards as an export; the listing itself is the console's
  return o.operands.size() >= 2 && names_standard_stream(o.operands[1]);
}

// The run; `chosen` is the console for its messages: `out` (standard output),
// or `err` when the card file or an export goes to standard output;
// `bannered` tells when the banner is printed.
outcome run(const std::vector<std::string>& args, platform& sys, std::ostream& out, std::ostream& err,
            std::ostream*& chosen, bool& bannered, const conversion_settings& how) {
  auto parsed = parse_options(args);
  const auto* asked = std::get_if<options>(&parsed);
  // What the run writes on standard output keeps it for itself alone.
  if (asked && !asked->help && output_to_standard_output(*asked)) chosen = &err;
  std::ostream& con = *chosen;
  print_banner(con);
  bannered = true;
  if (const auto* r = std::get_if<refusal>(&parsed)) {
    con << r->message;
    return outcome::usage();
  }
  const options& opt = std::get<options>(parsed);
  if (opt.version) return {};
  if (opt.help) {
    say(con, msg::usage);
    say(con, msg::list_usage);
    con << "Options:\n" << option_help() << statuses;
    return {};
  }
  console_notes notes(con);
  if (opt.list) {
    if (opt.operands.size() != 1 || opt.given != 1u + !opt.format_given.empty()) {
      say(con, msg::list_usage);
      say(con, msg::try_help);
      return outcome::usage();
    }
    if (opt.format == export_kind::people_csv) {  // a card holds no people to put in rows
      say(con, msg::list_format);
      say(con, msg::try_help);
      return outcome::usage();
    }
    if (opt.format && !is_text_export(*opt.format)) {  // a card is text, not the rows or the pages of a household
      say(con, msg::list_format_file, opt.format_given);
      say(con, msg::try_help);
      return outcome::usage();
    }
    if (opt.format) return export_cards(sys, opt.operands[0], *opt.format, notes);
    std::string listing;
    const outcome o = list_card_file(sys, opt.operands[0], notes, listing);
    con << listing;
    return o;
  }
  if (opt.operands.size() < 2) {
    con << usage_lines();
    return outcome::usage();
  }
  // The parts of a shared-out card file each need a name of their own.
  if (opt.max_cards && names_standard_stream(opt.operands[1])) {
    say(con, msg::max_cards_stdout);
    con << usage_lines();
    return outcome::usage();
  }
  // A card file's bytes would only garble a terminal (and could drive it).
  if (!opt.format && names_standard_stream(opt.operands[1]) && console_kind_of(out).terminal) {
    say(con, msg::card_file_to_terminal);
    return outcome::usage();
  }
  if (opt.format && !is_text_export(*opt.format) && names_standard_stream(opt.operands[1]) &&
      console_kind_of(out).terminal) {
    say(con, msg::file_to_terminal, opt.format_given);
    return outcome::usage();
  }
  return convert(conversion_of(opt), sys, notes, how);
}
}  // namespace

void print_banner(std::ostream& con) { con << "PEWROL " << version << banner_tail; }

int exit_status(const outcome& o) {
  switch (o.is()) {
    case outcome::kind::done: return 0;
    case outcome::kind::usage: return 1;
    case outcome::kind::content: return 2;
    case outcome::kind::system: break;
  }
  return 3;
}

std::optional<std::int64_t> source_date(const char* value) {
  // Seconds since 1970, as the reproducible-builds convention gives them:
  // digits alone, no more than a 64-bit count holds; anything else is no date.
  if (!value || !*value) return std::nullopt;
  std::int64_t n = 0;
  for (const char* p = value; *p; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    const int digit = *p - '0';
    if (n > (INT64_MAX - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

conversion conversion_of(const options& opt) {
  conversion c;
  c.directory = opt.operands[0];
  c.output = opt.operands[1];
  c.text = opt.text;
  c.max_cards = opt.max_cards;
  c.format = opt.format;
  c.names_in_title_case = opt.names_in_title_case;
  if (opt.sheet) c.printing.sheet = opt.sheet;
  c.printing.skip = static_cast<int>(opt.skip);
  if (opt.paper) c.printing.paper = opt.paper;
  c.printing.created = source_date(std::getenv("SOURCE_DATE_EPOCH"));
  return c;
}

int pewrol_run(const std::vector<std::string>& args, platform& sys, std::ostream& con, std::ostream& err,
               const conversion_settings& how) {
  std::ostream* chosen = &con;
  bool bannered = false;
  try {
    prepare_console(con);
    prepare_console(err);
    return exit_status(run(args, sys, con, err, chosen, bannered, how));
  } catch (const std::bad_alloc&) {  // the objects are gone by now, and their files with them
    if (!bannered) print_banner(*chosen);
    say(*chosen, msg::alloc_failed);
    return exit_status(outcome::system());
  }
}

}  // namespace pewrol
