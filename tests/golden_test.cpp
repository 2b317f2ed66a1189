// golden_test.cpp - the command line end to end, one folder a case.
//
//   golden_test PEWROL GOLDEN-DIR [CASE]
//
// Without CASE it runs every case folder of GOLDEN-DIR, else only that one.
// A case folder holds:
//   cmd      the arguments, separated by blanks (may be empty)
//   status   the expected exit status
//   stdout   the expected console output; a first line beginning "PEWROL "
//            matches any banner, and a line "  <reason>" after a failure
//            message matches the line of the system's reason there, whose
//            words differ from system to system
//   in/      the files of the scratch folder the program runs in (optional)
//   out/     the files the run writes or changes there (optional)
//   fsize    a file-size limit in bytes for the run (optional)
//   stdin    the bytes the program reads on standard input (optional; it
//            reads an empty file without one)
//   env      NAME=VALUE lines: the run's environment beside the runner's
//            (optional). SOURCE_DATE_EPOCH, which dates the PDF files, is
//            taken out of every run's environment but for this
//   stdout-to  where standard output goes instead of being captured: a path
//            such as /dev/full, or "closed" (optional; stdout is then empty)
//   stderr   the expected output on standard error (optional; without it
//            there must be none). With it, stdout holds what the program
//            wrote there as data (a card file or an export), compared byte
//            for byte
// After the run the scratch folder must hold exactly in/ overlaid with out/,
// byte for byte, and every card file in out/ (or on standard output) must
// read back as a card file.
//
// On Windows the console's lines end in CR LF: the runner takes that as LF
// and compares everything else exactly. PEWROL_WRAP is for POSIX systems.
//
// PEWROL_WRAP="valgrind ..." runs the program under another program.
// PEWROL_GOLDEN_UPDATE=1 rewrites stdout, stderr, status and out/ from the runs: for
// deliberate, reviewed changes only.
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cardcheck.h"
#include "reasons.h"
#ifdef _WIN32
#include "windows_command_line.h"
#endif

namespace fs = std::filesystem;

namespace {
fs::path pewrol_bin;
fs::path golden_dir;

using tree = std::map<std::string, std::string>;  // relative path (UTF-8) -> bytes; folders end in '/'

// Names are UTF-8 in the cases and in the program; on Windows a path's narrow
// string would be in the ANSI code page instead.
std::string utf8(const fs::path& p) {
  const std::u8string s = p.generic_u8string();
  return std::string(s.begin(), s.end());
}
fs::path from_utf8(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }

tree read_tree(const fs::path& root) {
  tree t;
  if (!fs::exists(root)) return t;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = utf8(fs::relative(e.path(), root));
    if (e.is_directory())
      t[rel + "/"] = "";
    else
      t[rel] = read_file(e.path());
  }
  return t;
}

void write_tree(const fs::path& root, const tree& t) {
  for (const auto& [rel, bytes] : t) {
    fs::path p = root / from_utf8(rel);
    if (rel.back() == '/') {
      fs::create_directories(p);
    } else {
      fs::create_directories(p.parent_path());
      std::ofstream(p, std::ios::binary) << bytes;
    }
  }
}

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

struct outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// How a run is started, beside its arguments.
struct setting {
  long fsize = -1;        // a file-size limit, or -1
  fs::path in;            // the file on standard input
  std::string stdout_to;  // empty: captured
};

#ifdef _WIN32
std::wstring widen(const std::string& s) { return from_utf8(s).native(); }

// A handle the program inherits.
HANDLE inherited(const fs::path& p, bool write) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(p.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
}

// Runs the program in `dir` with `args`; standard output and error are
// captured through the files `cap`.out and `cap`.err. Cases the runner cannot
// set up on Windows are left out by run_case().
outcome run(const fs::path& dir, const std::vector<std::string>& args, const setting& how, const fs::path& cap) {
  const fs::path out = cap.string() + ".out", err = cap.string() + ".err";
  HANDLE in_h = inherited(how.in, false), out_h = nullptr, err_h = inherited(err, true);
  if (how.stdout_to != "closed") out_h = inherited(out, true);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in_h;
  si.hStdOutput = out_h;  // null: no standard output at all
  si.hStdError = err_h;
  std::wstring line = quoted_argument(pewrol_bin.native());
  for (const auto& a : args) line += L" " + quoted_argument(widen(a));
  PROCESS_INFORMATION pi{};
  const bool started = CreateProcessW(pewrol_bin.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      dir.wstring().c_str(), &si, &pi);
  for (HANDLE h : {in_h, out_h, err_h})
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  outcome r;
  if (started) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    r.status = static_cast<int>(code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  r.out = read_file(out);
  r.err = read_file(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

// The console's CR LF line ends as LF. A line end without its CR is marked,
// so that it fails the comparison.
std::string console_text(const std::string& s) {
  std::string t;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) t += "[LF without CR]";
    t += s[i];
  }
  return t;
}

// Why a case cannot run on Windows, or empty.
std::string not_on_windows(const setting& how) {
  // A process on Windows has no file-size limit to run into. The platform
  // tests show a failing write there instead (a card file on a pipe whose
  // reader is gone).
  if (how.fsize >= 0) return "no file-size limit on Windows";
  // Windows has no device that refuses every write; a closed standard
  // output (standard-output-closed) shows the same failure.
  if (!how.stdout_to.empty() && how.stdout_to != "closed") return "no " + how.stdout_to + " on Windows";
  return "";
}
#else
// Opens `path` on descriptor `fd` (in the child).
bool open_on(int fd, const char* path, int flags) {
  int f = open(path, flags, 0600);
  if (f < 0) return false;
  if (f != fd) {
    dup2(f, fd);
    close(f);
  }
  return true;
}

// Runs the program in `dir` with `args`; standard output and error are
// captured through the files `cap`.out and `cap`.err.
outcome run(const fs::path& dir, const std::vector<std::string>& args, const setting& how, const fs::path& cap) {
  std::vector<std::string> argv = words(std::getenv("PEWROL_WRAP") ? std::getenv("PEWROL_WRAP") : "");
  argv.push_back(pewrol_bin.string());
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  const std::string out = cap.string() + ".out", err = cap.string() + ".err";
  pid_t pid = fork();
  if (pid == 0) {
    const int w = O_WRONLY | O_CREAT | O_TRUNC;
    if (!open_on(0, how.in.c_str(), O_RDONLY) || !open_on(2, err.c_str(), w)) _exit(127);
    if (how.stdout_to == "closed")
      close(1);
    else if (!open_on(1, how.stdout_to.empty() ? out.c_str() : how.stdout_to.c_str(), w))
      _exit(127);
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (how.fsize >= 0) {
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails instead of killing
      rlimit lim{static_cast<rlim_t>(how.fsize), static_cast<rlim_t>(how.fsize)};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    execvp(cargv[0], cargv.data());
    _exit(127);
  }
  outcome r;
  int ws = 0;
  waitpid(pid, &ws, 0);
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  r.out = read_file(out);
  r.err = read_file(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

std::string console_text(const std::string& s) { return s; }
std::string not_on_windows(const setting&) { return ""; }
#endif

// Sets the variable `name` of the runner's environment, which the program
// inherits; an empty value takes it out.
void set_variable(const std::string& name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name.c_str(), value.c_str());
#else
  if (value.empty())
    unsetenv(name.c_str());
  else
    setenv(name.c_str(), value.c_str(), 1);
#endif
}

// The variables of a case's env file, each NAME=VALUE on a line of its own.
std::vector<std::pair<std::string, std::string>> variables(const fs::path& file) {
  std::vector<std::pair<std::string, std::string>> v;
  std::istringstream in(fs::exists(file) ? read_file(file) : "");
  for (std::string l; std::getline(in, l);)
    if (const auto eq = l.find('='); eq != std::string::npos) v.emplace_back(l.substr(0, eq), l.substr(eq + 1));
  return v;
}

bool banner(const std::string& s) { return s.rfind("PEWROL ", 0) == 0; }

// Console output equal but for the banner's wording and the words of the
// system's reasons.
bool same_output(const std::string& want, const std::string& got) {
  auto rest = [](const std::string& s) { return s.substr(std::min(s.find('\n'), s.size())); };
  const std::string g = reasons_as_marks(got);
  if (banner(want) && banner(g)) return rest(want) == rest(g);
  return want == g;
}

std::string first_difference(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  std::ostringstream s;
  s << "first difference at offset " << i << " (expected " << a.size() << " bytes, got " << b.size() << ")";
  return s.str();
}

void run_case(const fs::path& c) {
  const std::string name = c.filename().string();
  const fs::path scratch = fs::current_path() / "golden-scratch" / name;
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  const tree given = read_tree(c / "in");
  write_tree(scratch, given);

  setting how;
  if (fs::exists(c / "fsize")) how.fsize = std::stol(read_file(c / "fsize"));
#ifdef _WIN32
  how.in = fs::exists(c / "stdin") ? c / "stdin" : fs::path("NUL");
#else
  how.in = fs::exists(c / "stdin") ? c / "stdin" : fs::path("/dev/null");
#endif
  if (fs::exists(c / "stdout-to")) how.stdout_to = words(read_file(c / "stdout-to")).at(0);
  if (const std::string why = not_on_windows(how); !why.empty()) {
    std::cout << "[  SKIPPED ] " << name << ": " << why << "\n";
    fs::remove_all(scratch);
    return;
  }
  // A date in the runner's environment (a package build sets one) would
  // date every PDF file of the cases.
  const auto env = variables(c / "env");
  set_variable("SOURCE_DATE_EPOCH", "");
  for (const auto& [name, value] : env) set_variable(name, value);
  outcome r = run(scratch, words(read_file(c / "cmd")), how, scratch.string() + ".capture");
  for (const auto& [name, value] : env) set_variable(name, "");
  // With messages on standard error, standard output holds an export: its
  // bytes as they are.
  if (!fs::exists(c / "stderr")) r.out = console_text(r.out);
  r.err = console_text(r.err);
  tree after = read_tree(scratch);

  if (std::getenv("PEWROL_GOLDEN_UPDATE")) {
    std::ofstream(c / "stdout", std::ios::binary) << reasons_as_marks(r.out);
    if (!r.err.empty() || fs::exists(c / "stderr")) std::ofstream(c / "stderr", std::ios::binary) << r.err;
    std::ofstream(c / "status") << r.status << "\n";
    fs::remove_all(c / "out");
    tree changed;
    for (const auto& [rel, bytes] : after) {
      auto g = given.find(rel);
      if (g == given.end() || g->second != bytes) changed[rel] = bytes;
    }
    if (!changed.empty()) write_tree(c / "out", changed);
    fs::remove_all(scratch);
    return;
  }

  bool ok = true;
  const int want_status = std::stoi(read_file(c / "status"));
  if (r.status != want_status) {
    ADD_FAILURE() << name << ": exit status " << r.status << ", expected " << want_status;
    ok = false;
  }
  const std::string want_out = read_file(c / "stdout");
  if (!same_output(want_out, r.out)) {
    std::ofstream(scratch.string() + ".stdout.actual", std::ios::binary) << r.out;
    ADD_FAILURE() << name << ": console output differs, " << first_difference(want_out, r.out) << "\n--- expected\n"
                  << want_out << "--- got\n" << r.out;
    ok = false;
  }

  const std::string want_err = fs::exists(c / "stderr") ? read_file(c / "stderr") : "";
  if (r.err != want_err) {
    ADD_FAILURE() << name << ": standard error differs\n--- expected\n" << want_err << "--- got\n" << r.err;
    ok = false;
  }

  tree want = given;
  const tree written = read_tree(c / "out");
  for (const auto& [rel, bytes] : written) want[rel] = bytes;
  for (const auto& [rel, bytes] : want) {
    auto a = after.find(rel);
    if (a == after.end()) {
      ADD_FAILURE() << name << ": " << rel << " is missing after the run";
      ok = false;
    } else if (a->second != bytes) {
      ADD_FAILURE() << name << ": " << rel << " differs, " << first_difference(bytes, a->second);
      ok = false;
    }
  }
  for (const auto& [rel, bytes] : after)
    if (!want.count(rel)) {
      ADD_FAILURE() << name << ": " << rel << " should not exist after the run";
      ok = false;
    }
  for (const auto& [rel, bytes] : written)
    if (fs::path(rel).extension() == ".crd") {
      std::string fault = check_cardfile(bytes);
      if (!fault.empty()) {
        ADD_FAILURE() << name << ": " << rel << " is not a sound card file: " << fault;
        ok = false;
      }
    }
  // A card file written to standard output ("-") must be as sound as one in a file.
  if (fs::exists(c / "stderr") && r.out.rfind("MGC", 0) == 0) {
    if (std::string fault = check_cardfile(r.out); !fault.empty()) {
      ADD_FAILURE() << name << ": the card file on standard output is not sound: " << fault;
      ok = false;
    }
  }
  if (ok)
    fs::remove_all(scratch);
  else
    ADD_FAILURE() << name << ": what the run left is kept in " << scratch;
}

std::string only_case;  // the one case to run, or empty for all

TEST(golden, cases) {
  std::vector<fs::path> cases;
  for (const auto& e : fs::directory_iterator(golden_dir))
    if (e.is_directory() && (only_case.empty() || e.path().filename() == only_case)) cases.push_back(e.path());
  std::sort(cases.begin(), cases.end());
  ASSERT_FALSE(cases.empty()) << "no cases in " << golden_dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filename().string());
    run_case(c);
  }
}
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: golden_test PEWROL GOLDEN-DIR [CASE]\n");
    return 2;
  }
  pewrol_bin = fs::absolute(argv[1]);
  golden_dir = argv[2];
  if (argc == 4) only_case = argv[3];
  return RUN_ALL_TESTS();
}
