// cli/ - the front: the command line, the messages and the console, and the entries of the program and the page.
//
// explorer.cpp - the window of a start from Explorer: the greeting, and the
// printouts dropped onto the program converted beside themselves.
#include "cli/explorer.h"

#include <algorithm>
#include <new>
#include <ostream>
#include <variant>

#include "cli/console.h"
#include "cli/driver.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "platform/platform.h"
#include "run/convert.h"

namespace pewrol {

namespace {
bool is_separator(char c) { return c == '\\' || c == '/'; }

// Where the last part of a name begins: after its last '\' or '/', or after
// the drive of a name such as C:stmarks.txt.
std::size_t leaf_start(std::string_view name) {
  std::size_t at = name.size();
  while (at > 0 && !is_separator(name[at - 1]) && !(at == 2 && name[1] == ':')) --at;
  return at;
}

bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// C:\... or C:/..., and \\server\share\...: names Explorer gives in full.
bool full_windows_name(std::string_view a) {
  if (a.size() >= 3 && letter(a[0]) && a[1] == ':' && is_separator(a[2])) return true;
  return a.size() >= 3 && a[0] == '\\' && a[1] == '\\' && a[2] != '\\';
}

// The window's lines. Kept to 78 columns: the narrowest console Windows opens
// is 80 wide.
constexpr std::string_view what_it_is =
    "pewrol turns a church directory printout, the text file that the directory\n"
    "program printed, into a card file for the Windows 3.x card index: one card\n"
    "per household";
constexpr std::string_view command_prompt =
    "From a Command Prompt pewrol takes options too, and writes the households\n"
    "for contacts, as mailing labels or as a printed directory as well:\n"
    "  pewrol stmarks.txt stmarks.crd\n"
    "  pewrol --format csv stmarks.txt stmarks.csv\n"
    "  pewrol --format labels stmarks.txt stmarks-labels.pdf\n"
    "  pewrol --help\n";

// The greeting of a double-click.
void greet(std::ostream& con, const std::vector<dropped_output>& outputs, const std::string& page) {
  con << '\n' << what_it_is;
  const bool workbook = outputs.size() > 1;
  con << (workbook ? ", and into a workbook for Excel.\n" : ".\n");
  con << "\nTo convert a printout, drag its file onto pewrol.exe. "
      << (workbook ? "The card file and the\nworkbook are made beside it, named after it: stmarks.txt gives stmarks.crd\n"
                     "and stmarks.xlsx.\n"
                   : "The card file is made\nbeside it, named after it: stmarks.txt gives stmarks.crd.\n");
  con << '\n' << command_prompt << '\n';
  if (page.empty()) {
    con << "The same converter as a web page, pewrol.html, comes beside pewrol.exe in\n"
           "pewrol's ZIP: double-click it to open it in the browser.\n";
  } else {
    con << "The same converter as a web page, which saves the spreadsheets, the\n"
           "contacts, the labels and the directory too:\n  "
        << page << "\nDouble-click it to open it in the browser.\n";
  }
}

// One run the command line would make for `args`, its messages on `con`;
// the exit status.
int run_as_command_line(const std::vector<std::string>& args, platform& sys, std::ostream& con) {
  const auto parsed = parse_options(args);
  if (const auto* r = std::get_if<refusal>(&parsed)) {
    con << r->message;
    return exit_status(outcome::usage());
  }
  console_notes notes(con);
  try {
    return exit_status(convert(conversion_of(std::get<options>(parsed)), sys, notes));
  } catch (const std::bad_alloc&) {  // as pewrol_run(): the run's objects, and their files, are gone by now
    say(con, msg::alloc_failed);
    return exit_status(outcome::system());
  }
}

// The dropped file `file` converted to each output in turn, each run's
// messages followed by a line on what became of its output.
int convert_dropped(const std::string& file, const std::vector<dropped_output>& outputs, platform& sys,
                    std::ostream& con) {
  con << '\n' << file << '\n';
  int worst = 0;
  bool content_failed = false;
  for (const dropped_output& o : outputs) {
    const std::string out = beside(file, o.ending);
    const std::string_view leaf = std::string_view(out).substr(leaf_start(out));
    if (content_failed) {  // the same printout would fail the same way again
      con << "The " << o.what << ' ' << leaf << " was not made.\n";
      continue;
    }
    const bool there = sys.exists(out);
    std::vector<std::string> args = o.options;
    args.insert(args.end(), {"--", file, out});
    const int status = run_as_command_line(args, sys, con);
    worst = std::max(worst, status);
    if (status == 0) {
      con << "Made the " << o.what << ' ' << leaf << " beside it"
          << (there ? ", in place of the one that was there.\n" : ".\n");
      continue;
    }
    // A refused run or a damaged printout changes nothing; after a file or
    // system failure the messages say what became of it.
    const bool kept = status == 1 || status == 2;
    content_failed = kept;
    con << "The " << o.what << ' ' << leaf << " was not made"
        << (there && kept ? ": the one that was there is as it was.\n" : ".\n");
  }
  return worst;
}
}  // namespace

bool explorer_arguments(const std::vector<std::string>& args) {
  return std::all_of(args.begin(), args.end(), [](const std::string& a) { return full_windows_name(a); });
}

std::string beside(std::string_view name, std::string_view ending) {
  const std::size_t leaf = leaf_start(name);
  const std::size_t dot = name.rfind('.');
  const std::size_t stem = dot != std::string_view::npos && dot > leaf ? dot : name.size();
  return std::string(name.substr(0, stem)).append(ending);
}

std::vector<dropped_output> dropped_outputs() {
  std::vector<dropped_output> outputs{{{}, ".crd", "card file"}};
  // The workbook comes with the version whose command line writes one: until
  // then --format xlsx is refused, and a drop makes the card file alone.
  const std::vector<std::string> workbook{"--format", "xlsx"};
  std::vector<std::string> probe = workbook;
  probe.insert(probe.end(), {"--", "printout.txt", "printout.xlsx"});
  if (std::holds_alternative<options>(parse_options(probe))) outputs.push_back({workbook, ".xlsx", "workbook"});
  return outputs;
}

int explorer_run(const std::vector<std::string>& dropped, platform& sys, std::ostream& con, const std::string& page) {
  prepare_console(con);
  print_banner(con);
  const std::vector<dropped_output> outputs = dropped_outputs();
  if (dropped.empty()) {
    greet(con, outputs, page);
    return 0;
  }
  int worst = 0;
  for (const std::string& file : dropped) worst = std::max(worst, convert_dropped(file, outputs, sys, con));
  return worst;
}

void ask_for_key(std::ostream& con) {
  con << "\nPress a key to close this window.";
  con.flush();
}

}  // namespace pewrol
