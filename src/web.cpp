// web.cpp - the web page's entry point: one run of the program over files in
// memory.
//
// The page puts the directory file's bytes in a buffer it gets from web_input(),
// names the file and the options, and calls web_run(), which returns the exit
// status. The run sees exactly the arguments a command line would give; its
// console text and every card file it made are then read back through the
// web_* accessors until the next run.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "driver.h"
#include "platform.h"
#include "platform_memory.h"

namespace {
using pewrol::memory_platform;
using pewrol::pewrol_run;

struct run_state {
  std::string pending;         // the directory bytes the page is filling in
  memory_platform sys;         // the files of the last run
  std::string directory;       // the directory file's name there
  std::vector<std::string> cards;  // names of the card files it made, in sys.files
  std::string console;
};
run_state& state() {
  static run_state s;
  return s;
}
}  // namespace

extern "C" {

// A buffer of n bytes for the next run's directory file.
EMSCRIPTEN_KEEPALIVE char* web_input(std::size_t n) {
  try {
    auto& s = state();
    s.pending.assign(n, '\0');
    return s.pending.data();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Runs the program on the directory file `name` (the bytes of web_input())
// into the card file `card`, with `options` (one argument a line) before the
// two names. Returns the exit status.
EMSCRIPTEN_KEEPALIVE int web_run(const char* name, const char* card, const char* options) {
  auto& s = state();
  s.sys.files.clear();
  s.cards.clear();
  s.directory = name;
  s.sys.files[s.directory] = std::move(s.pending);
  s.pending = std::string();

  std::vector<std::string> args;
  std::istringstream opts(options);
  for (std::string a; std::getline(opts, a);)
    if (!a.empty()) args.push_back(a);
  args.insert(args.end(), {"--", s.directory, card});  // a name may begin with '-'

  std::ostringstream con;
  const int status = pewrol_run(args, s.sys, con);
  s.console = con.str();
  s.sys.files.erase(s.directory);  // the page has its own copy; free the memory
  for (const auto& [fn, bytes] : s.sys.files) s.cards.push_back(fn);
  return status;
}

EMSCRIPTEN_KEEPALIVE const char* web_console() { return state().console.c_str(); }
EMSCRIPTEN_KEEPALIVE std::size_t web_console_size() { return state().console.size(); }
EMSCRIPTEN_KEEPALIVE int web_files() { return static_cast<int>(state().cards.size()); }
EMSCRIPTEN_KEEPALIVE const char* web_file_name(int i) {
  return state().cards.at(static_cast<std::size_t>(i)).c_str();
}
EMSCRIPTEN_KEEPALIVE const char* web_file_data(int i) {
  auto& s = state();
  return s.sys.files.at(s.cards.at(static_cast<std::size_t>(i))).data();
}
EMSCRIPTEN_KEEPALIVE std::size_t web_file_size(int i) {
  auto& s = state();
  return s.sys.files.at(s.cards.at(static_cast<std::size_t>(i))).size();
}
}
