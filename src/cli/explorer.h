// cli/ - the front: the command line, the messages and the console, and the entries of the program and the page.
//
// explorer.h - pewrol.exe as Explorer starts it: a double-click, or printouts
// dropped onto it.
//
// Explorer gives the program a console window of its own, which closes the
// moment the program ends. Double-clicked, pewrol says in that window what it
// is and how to use it; given the files dropped onto it, it converts each
// beside itself, by the runs the command line would make, and says what it
// made. Either way the window then waits for a key (main.cpp), so that it can
// be read. In a command prompt none of this applies: the command line means
// what it always meant.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace pewrol {

class platform;

// True when `args` are what Explorer gives a program it starts: none (a
// double-click), or the full names (C:\... or \\server\...) of the files
// dropped onto it. An option, or a name relative to the current folder, is a
// command line someone typed (a shortcut, the Run box).
bool explorer_arguments(const std::vector<std::string>& args);

// `name` with its ending (from its last '.', when that is not the first
// character of its last part) replaced by `ending`: stmarks.txt, ".crd" ->
// stmarks.crd. Folders end at '\' or '/'.
std::string beside(std::string_view name, std::string_view ending);

// One output a dropped printout is converted to: the command line's options
// for it, the ending of its name, and what a person knows it by.
struct dropped_output {
  std::vector<std::string> options;
  std::string_view ending;
  std::string_view what;  // "card file"
};

// The outputs a dropped printout is converted to, in turn: the card file,
// then the workbook where the command line takes --format xlsx.
std::vector<dropped_output> dropped_outputs();

// What a start from Explorer shows in its window, and does. With no
// `dropped`: the banner, what pewrol is, how to use it and where the page is
// (`page`, the name pewrol.html has beside pewrol.exe; empty when it is not
// there). With files: the banner, then for each file its name, the messages
// of each of its runs, and a line that says what became of each output.
// Returns the exit status: 0 when every run succeeded, else the highest of
// the runs' statuses. The caller asks for the key (ask_for_key).
int explorer_run(const std::vector<std::string>& dropped, platform& sys, std::ostream& con, const std::string& page);

// The window's last line, which asks for the key that closes it.
void ask_for_key(std::ostream& con);

}  // namespace pewrol
