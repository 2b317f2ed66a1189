// terminal_test.cpp - directory text in the program's messages, end to end:
// on a terminal (a pseudo-terminal here) its control characters arrive in
// caret notation, so that a damaged directory cannot drive the terminal, and
// in a UTF-8 locale its letters arrive in UTF-8; into a file or a pipe its
// bytes arrive as they are.
#include <fcntl.h>
#include <locale.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cardcheck.h"
#include "fixture.h"

namespace {

// A page whose first line holds an escape sequence that would set the
// window's title, one that would turn the text red, and a DEL: the line
// comes back in the message about the page.
const std::string damaged = "x\n\033]0;pwned\007\033[31mRED\177\nmore\nChurch use only\n";

enum class into { terminal, file, pipe };

struct result {
  int status = -1;
  std::string out;  // what standard output received (on a terminal: standard error too)
  std::string err;  // what standard error received, in a file, when standard output is no terminal
};

// Reads `fd` to its end: on a pseudo-terminal, EIO once the program has
// ended and closed it.
std::string drain(int fd) {
  std::string got;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  return got;
}

// Runs pewrol in `dir` with its standard output on a terminal in raw mode
// (no CR added to a line end), in a file, or in a pipe; standard error goes
// to the terminal too, or else to a file. `locale` is its LC_ALL.
result pewrol(const std::vector<std::string>& args, const std::string& dir, into where,
              const char* locale = "C") {
  std::vector<std::string> argv{PEWROL_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  const std::string file = dir + "/stdout", err = dir + "/stderr";
  int from = -1, p[2] = {-1, -1};
  pid_t pid;
  if (where == into::terminal) {
    termios raw{};
    cfmakeraw(&raw);
    pid = forkpty(&from, nullptr, &raw, nullptr);
  } else {
    if (where == into::pipe && pipe(p) != 0) return {};
    pid = fork();
    if (pid == 0) {
      const int out = where == into::pipe ? p[1] : open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || dup2(out, 1) < 0 || e < 0 || dup2(e, 2) < 0) _exit(127);
    }
  }
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0 || setenv("LC_ALL", locale, 1) != 0) _exit(127);
    execv(cargv[0], cargv.data());
    _exit(127);
  }
  result r;
  if (where == into::pipe) {
    close(p[1]);
    from = p[0];
  }
  if (from >= 0) {
    r.out = drain(from);
    close(from);
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  if (where == into::file) r.out = read_file(file);
  if (where != into::terminal) {
    r.err = read_file(err);
    std::remove(err.c_str());
  }
  if (where == into::file) std::remove(file.c_str());
  return r;
}

// What a terminal must get for `s`: every control character but the line
// feed and the tab as ^ and a letter (^[ for ESC, ^? for DEL).
std::string caret(const std::string& s) {
  std::string shown;
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && c != '\n' && c != '\t') || b == 0x7F) {
      shown += '^';
      shown += static_cast<char>(b ^ 0x40);
    } else {
      shown += c;
    }
  }
  return shown;
}

TEST(terminal, directory_text_in_caret_notation_on_a_terminal_and_as_it_is_elsewhere) {
  scratch s;
  std::ofstream(s / "dir.txt", std::ios::binary) << damaged;
  const std::vector<std::string> args{"dir.txt", "out.crd"};

  const result file = pewrol(args, s.dir.string(), into::file);
  EXPECT_EQ(2, file.status);
  EXPECT_NE(std::string::npos, file.out.find("\033]0;pwned\007\033[31mRED\177")) << "the line's bytes, as they are";
  const result piped = pewrol(args, s.dir.string(), into::pipe);
  EXPECT_EQ(2, piped.status);
  EXPECT_EQ(file.out, piped.out);

  const result term = pewrol(args, s.dir.string(), into::terminal);
  EXPECT_EQ(2, term.status);
  EXPECT_NE(std::string::npos, term.out.find("^[]0;pwned^G^[[31mRED^?")) << term.out;
  EXPECT_EQ(std::string::npos, term.out.find('\033')) << "no escape reaches the terminal";
  EXPECT_EQ(std::string::npos, term.out.find('\177'));
  EXPECT_EQ(caret(file.out), term.out) << "the same messages, only the control characters shown";
}

// A page in Windows-1252 whose second line, among its letters, holds an
// escape sequence, a DEL and 0x81, a byte Windows-1252 leaves undefined.
const std::string accented = "x\n\033[31mB\xC9LANGER Ma\xF1o \x8Aimkov\xE1\177\x81\nmore\nChurch use only\n";

// On a terminal whose locale is UTF-8 a quoted line shows its letters, read
// in the run's character set, in UTF-8, its control characters still in
// caret notation; on a terminal of another locale, and into a file or a
// pipe in any, its bytes as they stand.
TEST(terminal, a_quoted_line_shows_its_letters_in_a_utf8_locale_and_its_bytes_in_another) {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  ASSERT_NE(static_cast<locale_t>(0), utf8) << "no C.UTF-8 locale (Debian's libc-bin has it)";
  freelocale(utf8);

  scratch s;
  std::ofstream(s / "dir.txt", std::ios::binary) << accented;
  // The same line in DOS code page 437: Ö, É and a box-drawing line.
  std::ofstream(s / "dos.txt", std::ios::binary) << "x\nL\x99WE \x90lise \xC4\xC4\x1B[1m\nmore\nChurch use only\n";
  // Saved again as UTF-8, with its mark: read as Windows-1252 all the same,
  // and shown as the letters it was.
  std::ofstream(s / "utf8.txt", std::ios::binary) << "\xEF\xBB\xBFx\nB\xC3\x89LANGER Ma\xC3\xB1o\nmore\nChurch use only\n";
  const struct {
    const char* locale;
    std::vector<std::string> args;
    std::string shown;  // the listing of the page, as the terminal gets it
    const char* why;
  } cases[] = {
      {"C.UTF-8", {"dir.txt", "out.crd"}, ":^[[31mBÉLANGER Maño Šimková^?\uFFFD:more", "Windows-1252"},
      {"C.UTF-8", {"--codepage", "437", "dos.txt", "out.crd"}, ":LÖWE Élise ──^[[1m:more", "--codepage 437"},
      {"C.UTF-8", {"--codepage", "850", "dos.txt", "out.crd"}, ":LÖWE Élise ──^[[1m:more", "--codepage 850"},
      {"C.UTF-8", {"utf8.txt", "out.crd"}, ":BÉLANGER Maño:more", "a UTF-8 file, read as Windows-1252"},
      {"xx_XX.UTF-8", {"dir.txt", "out.crd"}, ":^[[31mB\xC9LANGER Ma\xF1o \x8Aimkov\xE1^?\x81:more",
       "a locale the system does not have: bytes"},
      {"C", {"dir.txt", "out.crd"}, ":^[[31mB\xC9LANGER Ma\xF1o \x8Aimkov\xE1^?\x81:more", "the C locale: bytes"},
      {"POSIX", {"--codepage", "437", "dos.txt", "out.crd"}, ":L\x99WE \x90lise \xC4\xC4^[[1m:more",
       "the POSIX locale: bytes"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(std::string(t.why) + " in " + t.locale);
    const result term = pewrol(t.args, s.dir.string(), into::terminal, t.locale);
    EXPECT_EQ(2, term.status) << term.out;
    EXPECT_NE(std::string::npos, term.out.find("Malformed page.\n" + t.shown + "\n")) << term.out;
    // Into a file or a pipe, even in a UTF-8 locale: the bytes of the file.
    for (into where : {into::file, into::pipe}) {
      const result elsewhere = pewrol(t.args, s.dir.string(), where, t.locale);
      EXPECT_EQ(2, elsewhere.status);
      EXPECT_EQ(pewrol(t.args, s.dir.string(), where, "C").out, elsewhere.out);
    }
  }
}

// An export's "Check" lines quote the surname and the directory's line the
// same way: their letters on a terminal whose locale is UTF-8, read in the
// run's character set; their bytes on any other, and into a file or a pipe.
TEST(terminal, an_exports_check_lines_show_their_letters_as_the_readers_quoted_lines_do) {
  scratch s;
  // A household with no city line, in Windows-1252 and in code page 437.
  const std::string page = "        GRACE\n          Membership Directory\n            December 2026\n               Page 1\n"
                           "SURNAME/ADDRESS/PHONE          HEAD/SPOUSE  CHILDREN\n"
                           "=====================================================\n"
                           "M{U}LLER                         J{u}rgen\n  12 Stra{ss}e\n"
                           "  ------------------------------------------------\nChurch use only\n";
  auto in = [&](const char* u_upper, const char* u_lower, const char* ss) {
    std::string t = page;
    t.replace(t.find("{U}"), 3, u_upper);
    t.replace(t.find("{u}"), 3, u_lower);
    t.replace(t.find("{ss}"), 4, ss);
    return t;
  };
  std::ofstream(s / "w.txt", std::ios::binary) << in("\xDC", "\xFC", "\xDF");
  std::ofstream(s / "dos.txt", std::ios::binary) << in("\x9A", "\x81", "\xE1");
  std::ofstream(s / "u.txt", std::ios::binary) << in("\xC3\x9C", "\xC3\xBC", "\xC3\x9F");
  const std::string letters = "Check MÜLLER: no city line; the address is kept as printed, from line 8:   12 Straße\n";
  const struct {
    std::vector<std::string> args;
    std::string bytes;  // the Check line as a file, a pipe and a terminal of the C locale get it
  } cases[] = {
      {{"--format", "csv", "w.txt", "out.csv"},
       "Check M\xDCLLER: no city line; the address is kept as printed, from line 8:   12 Stra\xDF" "e\n"},
      {{"--codepage", "437", "--format", "vcard", "dos.txt", "out.vcf"},
       "Check M\x9ALLER: no city line; the address is kept as printed, from line 8:   12 Stra\xE1" "e\n"},
      {{"--codepage", "utf-8", "--format", "json", "u.txt", "out.json"},
       "Check M\xDCLLER: no city line; the address is kept as printed, from line 8:   12 Stra\xDF" "e\n"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.args[t.args.size() - 2]);
    const result shown = pewrol(t.args, s.dir.string(), into::terminal, "C.UTF-8");
    EXPECT_EQ(0, shown.status) << shown.out;
    EXPECT_NE(std::string::npos, shown.out.find(letters)) << shown.out;
    const result c = pewrol(t.args, s.dir.string(), into::terminal, "C");
    EXPECT_NE(std::string::npos, c.out.find(t.bytes)) << c.out;
    for (into where : {into::file, into::pipe}) {
      const result elsewhere = pewrol(t.args, s.dir.string(), where, "C.UTF-8");
      EXPECT_EQ(0, elsewhere.status);
      EXPECT_NE(std::string::npos, (elsewhere.out + elsewhere.err).find(t.bytes)) << elsewhere.out;
    }
  }
}

// "-" as the card file: into a file or a pipe the card file, whole, with
// every message on standard error; onto a terminal, whose screen its bytes
// would garble, nothing: the run is refused before any file is opened.
TEST(terminal, a_card_file_goes_to_standard_output_but_not_onto_a_terminal) {
  scratch s;
  std::ofstream(s / "dir.txt", std::ios::binary) << dirpage({cols({{0, "ABBOTT"}, {31, "Carl"}}), sep});
  const std::vector<std::string> args{"dir.txt", "-"};
  for (into where : {into::file, into::pipe}) {
    SCOPED_TRACE(where == into::file ? "into a file" : "into a pipe");
    const result r = pewrol(args, s.dir.string(), where);
    EXPECT_EQ(0, r.status) << r.err;
    std::vector<card_read> cards;
    EXPECT_EQ("", check_cardfile(r.out, &cards));
    ASSERT_EQ(1u, cards.size());
    EXPECT_EQ("ABBOTT, Carl", cards[0].index);
    EXPECT_EQ(0u, r.err.rfind("PEWROL ", 0)) << r.err;
    EXPECT_TRUE(r.err.ends_with(" - church directory to card file converter\nDone!\n")) << r.err;
  }
  const result term = pewrol(args, s.dir.string(), into::terminal);
  EXPECT_EQ(1, term.status);
  EXPECT_TRUE(term.out.ends_with(" - church directory to card file converter\nA card file is not written to a "
                                 "terminal: send standard output to a file or a pipe, or name the card file.\n"))
      << term.out;
  EXPECT_EQ(1u, files_in(s)) << "nothing beside the directory file";
}
}  // namespace
