// cli/ - the front: the command line, the messages and the console, and the entries of the program and the page.
//
// main.cpp - pewrol: converts a printed church membership directory into a card file.
//
//   pewrol [options] (wrdlist-file) (cardfile)
//
// The run itself is pewrol_run() (driver.h); this is the process around it:
// the standard streams, interrupts, the check that what the run printed
// reached standard output, and a start from Explorer (explorer.h).
#include <cstdio>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/driver.h"
#include "cli/explorer.h"
#include "cli/messages.h"
#include "platform/platform.h"

#ifdef _WIN32
#include "platform/windows.h"
#include <shellapi.h>
#endif

namespace pewrol {
namespace {
// True when everything printed on standard output reached it.
bool console_written(std::ostream& out) {
  out.flush();
  const bool ok = out.good();
  return std::fflush(stdout) == 0 && !std::ferror(stdout) && ok;
}

// The stream of standard output (1) or error (2), marked with the kind of
// console it is.
std::ostream& console(int fd) {
  const console_stream c = standard_stream(fd);
  // A terminal: control characters in caret notation; a console that takes
  // Unicode: the directory's text in UTF-8.
  set_console_kind(c.stream, {c.terminal, c.unicode});
  return c.stream;
}

// pewrol.html, beside the program, where it is there.
std::string page_beside_program() {
  const std::string program = program_path();
  const std::size_t folder = program.find_last_of("\\/");
  if (folder == std::string::npos) return {};
  const std::string page = program.substr(0, folder + 1) + "pewrol.html";
  return native().exists(page) ? page : std::string();
}

int process(const std::vector<std::string>& args) {
  if (!guard_standard_streams()) return exit_status(outcome::system());
  remove_on_interrupt();
  std::ostream& out = console(1);
  std::ostream& err = console(2);
  // Started from Explorer, in a window that closes when the program ends:
  // the window says what it has to say, and stays until a key is pressed.
  if (console_of_its_own() && explorer_arguments(args)) {
    int status = 0;
    try {
      status = explorer_run(args, native(), out, page_beside_program());
    } catch (const std::bad_alloc&) {
      say(out, msg::alloc_failed);
      status = exit_status(outcome::system());
    }
    forget_keys();
    ask_for_key(out);
    wait_for_key();
    return status;
  }
  int status = pewrol_run(args, native(), out, err);
  // The run's work is done whatever became of its messages. When they were
  // lost a run that succeeded ends as a system failure; a run that had
  // failed keeps its own status, which says more.
  if (!console_written(out)) {
    err << text_of(msg::write_failed_stdout);
    if (status == exit_status(outcome())) status = exit_status(outcome::system());
  }
  err.flush();
  return status;
}
}  // namespace
}  // namespace pewrol

#ifdef _WIN32
// Windows holds the arguments in UTF-16, and the narrow ones main is given are
// in the ANSI code page, which cannot spell every file name: take the wide
// ones and pass them on in UTF-8, the program's encoding of names everywhere.
int main() {
  int argc = 0;
  wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 1; wargv && i < argc; ++i) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string& a = args.emplace_back(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, a.data(), n, nullptr, nullptr);
    a.pop_back();  // the terminating NUL
  }
  LocalFree(wargv);
  return pewrol::process(args);
}
#else
int main(int argc, char** argv) { return pewrol::process(std::vector<std::string>(argv + (argc > 0), argv + argc)); }
#endif
