// console_test.cpp - pewrol.exe's text in a Windows console: the letters of a
// card file, of a file name and of a directory line quoted in a message show
// as letters in any code page of the console, the quoted line's control
// characters in caret notation; into a file the same runs give the bytes they
// always gave. Started in a console of its own, as Explorer starts it (a
// double-click, or files dropped onto it), pewrol.exe says what it is or
// converts the files, and waits for a key.
//
// The console is a pseudo console, which needs no display. The test starts
// itself in it as a go-between (--in-console), which sets the console's code
// page, runs pewrol.exe there (or writes through the program's own console
// stream) and copies the screen into a file for the test to read. For a start
// from Explorer the go-between leaves the console to pewrol.exe alone, and
// comes back to it to read the screen and press the keys once the test has
// seen the window ask for a key.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cardcheck.h"
#include "cli/console.h"
#include "cli/options.h"
#include "fixture.h"
#include "platform/platform.h"
#include "cli/version.h"
#include "windows_command_line.h"

namespace fs = std::filesystem;
using namespace pewrol;

namespace {

constexpr SHORT screen_width = 100, screen_height = 50;

std::wstring wide(const std::string& s) {
  std::wstring w(s.size(), L'\0');
  w.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), static_cast<int>(w.size()))));
  return w;
}
std::string utf8(const std::wstring& w) {
  std::string s(w.size() * 3, '\0');
  s.resize(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(),
                                                        static_cast<int>(s.size()), nullptr, nullptr)));
  return s;
}


std::wstring command_line(const std::vector<std::string>& args, const fs::path& program = PEWROL_BIN) {
  std::wstring line = quoted_argument(program.wstring());
  for (const std::string& a : args) line += L" " + quoted_argument(wide(a));
  return line;
}

int wait_for(const PROCESS_INFORMATION& pi) {
  DWORD code = 0;
  if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 124);
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return static_cast<int>(code);
}

// ---- The go-between, in the console -------------------------------------

// The rows of the console's screen down to the cursor, in UTF-8, without the
// blanks that fill each row.
std::string screen_text() {
  HANDLE con = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  std::string text;
  if (con == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(con, &info)) return "(no screen)\n";
  const SHORT last = info.dwCursorPosition.X > 0 ? info.dwCursorPosition.Y : info.dwCursorPosition.Y - 1;
  for (SHORT y = 0; y <= last; ++y) {
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD got = 0;
    ReadConsoleOutputCharacterW(con, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &got);
    row.resize(got);
    row.erase(row.find_last_not_of(L' ') + 1);
    text += utf8(row) + "\n";
  }
  CloseHandle(con);
  return text;
}

// What the program's own console stream does with pieces of text: written
// to standard output and error here, while they are the console.
int write_through_the_stream(const fs::path& screen_file) {
  const console_stream o = standard_stream(1);
  std::ostream& out = o.stream;
  std::ostream& err = standard_stream(2).stream;
  if (!o.terminal || !o.unicode || &out == &std::cout) return 101;
  set_console_kind(out, {o.terminal, o.unicode});  // as the program marks it

  out << "Tom\xC3";  // a character cut between two writes, and each write flushed
  out.flush();
  out << "\xA7" "as " "\xE5";
  out.flush();
  out << "\x90\x8D\xE7\xB0\xBF\n";  // 名簿
  std::string long_line = "x";
  for (int i = 0; i < 2100; ++i) long_line += "\xC3\xA9";  // past the room held, an é cut at its end
  out << long_line << "\n";
  out << "bad \xFF\xC3 bytes\n";  // no UTF-8: one U+FFFD each
  set_console_charset(out, charset::cp437);
  out << quoted{"L\x99WE \x1B[1m \x90lise\x7F"} << "\n";
  err << "on standard error: \xC3";  // a flush after each write, as std::cerr
  err << "\xA9t\xC3\xA9\n";
  out.flush();
  if (!out.good() || !err.good()) return 102;
  std::ofstream(screen_file, std::ios::binary) << screen_text();

  // A console that takes the text no more fails the stream.
  CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE));
  out << "into no console\n";
  out.flush();
  return out.bad() ? 0 : 103;
}

// The words that end the window of a start from Explorer.
constexpr char key_prompt[] = "Press a key to close this window.";

// Puts a key press and its release into the console's input, as the
// keyboard does.
bool press(WORD key, wchar_t c) {
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  INPUT_RECORD r[2] = {};
  for (int i = 0; i < 2; ++i) {
    r[i].EventType = KEY_EVENT;
    r[i].Event.KeyEvent.bKeyDown = i == 0;
    r[i].Event.KeyEvent.wRepeatCount = 1;
    r[i].Event.KeyEvent.wVirtualKeyCode = key;
    r[i].Event.KeyEvent.uChar.UnicodeChar = c;
  }
  DWORD put = 0;
  const bool ok = in != INVALID_HANDLE_VALUE && WriteConsoleInputW(in, r, 2, &put) && put == 2;
  CloseHandle(in);
  return ok;
}

// pewrol.exe alone in the console, as Explorer starts it: the go-between
// hands it the console's handles and leaves the console before it runs. Once
// the test has seen the window ask for a key (`asked`), the go-between comes
// back to the console, writes its screen to `screen`, presses Shift (which
// must not close the window) and then a key, and waits for the end.
int alone(std::wstring command, const std::wstring& screen, const std::wstring& asked) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                             OPEN_EXISTING, 0, nullptr);
  si.hStdOutput = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                              OPEN_EXISTING, 0, nullptr);
  si.hStdError = si.hStdOutput;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi))
    return 122;
  CloseHandle(si.hStdInput);
  CloseHandle(si.hStdOutput);
  FreeConsole();
  ResumeThread(pi.hThread);
  HANDLE seen = OpenEventW(SYNCHRONIZE, FALSE, asked.c_str());
  const HANDLE either[2] = {seen, pi.hProcess};
  const DWORD first = seen ? WaitForMultipleObjects(2, either, FALSE, 60000) : WAIT_FAILED;
  if (seen) CloseHandle(seen);
  if (first != WAIT_OBJECT_0) {  // it ended, or never asked
    if (first != WAIT_OBJECT_0 + 1) TerminateProcess(pi.hProcess, 124);
    return 130 + wait_for(pi);  // more than 130: it did not wait for a key
  }
  if (!AttachConsole(pi.dwProcessId)) return 123;
  std::ofstream(fs::path(screen), std::ios::binary) << screen_text();
  if (!press(VK_SHIFT, 0)) return 125;
  if (WaitForSingleObject(pi.hProcess, 500) != WAIT_TIMEOUT) return 126;  // Shift alone closed the window
  if (!press('X', L'x')) return 125;
  FreeConsole();
  return wait_for(pi);
}

// --in-console CP SCREEN-FILE MODE EVENT -- COMMAND: sets the console's code
// page, then runs COMMAND (MODE run; no-stdout: with no standard output;
// alone: in the console on its own, see alone(), EVENT the event the test
// sets when the window asks for a key) or writes through the program's
// stream (MODE stream), and writes the screen to SCREEN-FILE. Its status is
// the command's.
int go_between() {
  const wchar_t* line = GetCommandLineW();
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(line, &argc);
  const wchar_t* rest = wcsstr(line, L" -- ");
  if (!argv || argc < 6 || !rest) return 120;
  const UINT cp = static_cast<UINT>(std::wcstoul(argv[2], nullptr, 10));
  const std::wstring screen = argv[3], mode = argv[4], asked = argv[5];
  std::wstring command = rest + 4;
  LocalFree(argv);
  if (!SetConsoleOutputCP(cp) || GetConsoleOutputCP() != cp) return 121;
  // Where the system gives a process in a pseudo console no standard handles
  // of it (wine), the console's own are opened, to be inherited as a command
  // prompt hands them on.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  DWORD got = 0;
  for (const auto& [which, name] : {std::pair{STD_INPUT_HANDLE, L"CONIN$"}, std::pair{STD_OUTPUT_HANDLE, L"CONOUT$"},
                                    std::pair{STD_ERROR_HANDLE, L"CONOUT$"}}) {
    if (GetConsoleMode(GetStdHandle(which), &got)) continue;
    SetStdHandle(which, CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                    OPEN_EXISTING, 0, nullptr));
  }
  if (mode == L"stream") return write_through_the_stream(screen);
  if (mode == L"alone") return alone(command, screen, asked);

  // pewrol.exe gets the console's handles, or no standard output at all.
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = mode == L"no-stdout" ? nullptr : GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return 122;
  const int status = wait_for(pi);
  std::ofstream(fs::path(screen), std::ios::binary) << screen_text();
  return status;
}

// ---- The test's side -----------------------------------------------------

struct shown {
  int status = -1;
  std::string screen;  // the screen's rows, each ending in "\n"
};

// Runs the go-between in the scratch folder, in a new pseudo console of code
// page `cp`.
shown in_console(const scratch& s, UINT cp, const std::wstring& mode, const std::wstring& command = L"") {
  using create_fn = HRESULT(WINAPI*)(COORD, HANDLE, HANDLE, DWORD, void**);
  using close_fn = void(WINAPI*)(void*);
  const HMODULE k32 = GetModuleHandleW(L"kernel32.dll");
  const auto create = reinterpret_cast<create_fn>(reinterpret_cast<void*>(GetProcAddress(k32, "CreatePseudoConsole")));
  const auto close = reinterpret_cast<close_fn>(reinterpret_cast<void*>(GetProcAddress(k32, "ClosePseudoConsole")));
  shown r;
  EXPECT_TRUE(create && close) << "no pseudo console (Windows 10 1809 and later, wine 5 and later have one)";
  if (!create || !close) return r;

  HANDLE in_read, in_write, out_read, out_write;
  if (!CreatePipe(&in_read, &in_write, nullptr, 0)) return r;
  if (!CreatePipe(&out_read, &out_write, nullptr, 0)) return r;
  void* pc = nullptr;
  const HRESULT made = create(COORD{screen_width, screen_height}, in_read, out_write, 0, &pc);
  CloseHandle(in_read);
  CloseHandle(out_write);
  EXPECT_EQ(S_OK, made);
  // What the console sends on to a terminal is read so that the console never
  // waits, and looked at only for the line that asks for a key: the event
  // `asked` tells the go-between that the window shows it.
  const std::wstring asked_name = L"pewrol-console-test-asked-" + std::to_wstring(GetCurrentProcessId());
  HANDLE asked = CreateEventW(nullptr, TRUE, FALSE, asked_name.c_str());
  std::thread drain([out_read, asked] {
    char buf[4096];
    std::string sent;
    for (DWORD got; ReadFile(out_read, buf, sizeof buf, &got, nullptr) && got > 0;) {
      sent.append(buf, got);
      if (sent.find(key_prompt) != std::string::npos) SetEvent(asked);
    }
  });

  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attrs(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attrs.data());
  constexpr DWORD_PTR pseudo_console_attribute = 0x00020016;  // PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE
  InitializeProcThreadAttributeList(list, 1, 0, &size);
  UpdateProcThreadAttribute(list, 0, pseudo_console_attribute, pc, sizeof pc, nullptr, nullptr);
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;  // none: the console's own
  si.lpAttributeList = list;

  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const fs::path screen = s.dir / "screen.txt";
  std::wstring line = quoted_argument(self) + L" --in-console " + std::to_wstring(cp) + L" " +
                     quoted_argument(screen.wstring()) + L" " + mode + L" " + asked_name + L" -- " + command;
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, EXTENDED_STARTUPINFO_PRESENT, nullptr,
                     s.dir.wstring().c_str(), &si.StartupInfo, &pi)) {
    r.status = wait_for(pi);
  } else {
    ADD_FAILURE() << "the go-between did not start: " << GetLastError();
  }
  DeleteProcThreadAttributeList(list);
  close(pc);
  drain.join();
  CloseHandle(asked);
  CloseHandle(out_read);
  CloseHandle(in_write);
  r.screen = read_file(screen);
  return r;
}

struct filed {
  int status = -1;
  std::string out, err;  // what standard output and error received
};

// Runs pewrol.exe in the scratch folder with standard output and error in files.
filed into_files(const scratch& s, const std::vector<std::string>& args) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  const fs::path out = s.dir / "stdout.txt", err = s.dir / "stderr.txt";
  HANDLE o = CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  HANDLE e = CreateFileW(err.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nullptr;
  si.hStdOutput = o;
  si.hStdError = e;
  std::wstring line = command_line(args);
  PROCESS_INFORMATION pi{};
  filed r;
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, s.dir.wstring().c_str(), &si, &pi))
    r.status = wait_for(pi);
  CloseHandle(o);
  CloseHandle(e);
  r.out = read_file(out);
  r.err = read_file(err);
  return r;
}

// `lines` as the screen shows them: a line longer than the screen goes on in
// the rows below.
std::string on_screen(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) {
    const std::wstring w = wide(l);
    for (std::size_t at = 0; at < w.size() || at == 0; at += screen_width) {
      std::wstring row = w.substr(at, screen_width);
      row.erase(row.find_last_not_of(L' ') + 1);
      text += utf8(row) + "\n";
    }
  }
  return text;
}

// `lines` as a file gets them: each line ends in CR LF.
std::string in_a_file(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

const std::string banner = "PEWROL " + std::string(version) + " - church directory to card file converter";

// A card file of one card in Windows-1252, as the card program writes it.
std::string card_file() {
  std::string index = "GON\xC7" "ALVES, Tom\xE7" "as & In\xEAs";  // GONÇALVES, Tomças & Inês
  index.resize(41, '\0');
  const std::string text = "Rua S\xE3o Jo\xE3o 12\r\nCoimbra";
  return std::string("MGC\x01\x00", 5) + std::string(6, '\0') + std::string("\x39\x00\x00\x00\x00", 5) + index +
         std::string(2, '\0') + static_cast<char>(text.size()) + '\0' + text;
}
const std::vector<std::string> card_listed = {
    banner, "1. GONÇALVES, Tomças & Inês", "    Rua São João 12", "    Coimbra", "", "1 cards"};

// A page of the directory in Windows-1252 whose second line, with an escape
// sequence and a DEL among its letters, the message about the page quotes.
// Š is one of the letters Windows-1252 has where ISO 8859-1 has none.
const std::string damaged_page = "x\n\x1B[31mMa\xF1o \x8Aimkov\xE1\x7F\nmore\nChurch use only\n";

// A household in DOS code page 437 with a child's name too long for its card:
// the message quotes the surname and the name.
std::string dos_household() {
  return heading() + cols({{0, "L\x99WE"}, {31, "G\x81nter"}}) + "\n" +
         cols({{2, "2207 Quarry Hill Road Apt 12B"}, {33, "J\x81rgen"}}) + "\n" + cols({{33, "\x90lise-Marguerite"}}) +
         "\n" + sep + "\nChurch use only: ____ checked\n";
}

// ---- The tests -----------------------------------------------------------

TEST(console, a_card_file_s_letters_show_in_every_code_page) {
  scratch s;
  std::ofstream(s / "cards.crd", std::ios::binary) << card_file();
  for (UINT cp : {437u, 850u, 1252u, 65001u}) {
    SCOPED_TRACE("code page " + std::to_string(cp));
    const shown r = in_console(s, cp, L"run", command_line({"--list", "cards.crd"}));
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(on_screen(card_listed), r.screen);
  }
  const filed f = into_files(s, {"--list", "cards.crd"});
  EXPECT_EQ(0, f.status);
  EXPECT_EQ(in_a_file(card_listed), f.out) << "into a file: UTF-8, as ever";
}

TEST(console, an_export_on_standard_output_shows_its_letters_in_a_console) {
  // The export is UTF-8: through the console's stream its letters show, in
  // any code page; into a file it is its bytes.
  scratch s;
  std::ofstream(s / "cards.crd", std::ios::binary) << card_file();
  for (UINT cp : {437u, 1252u}) {
    SCOPED_TRACE("code page " + std::to_string(cp));
    const shown r = in_console(s, cp, L"run", command_line({"--list", "--format", "json", "cards.crd"}));
    EXPECT_EQ(0, r.status);
    EXPECT_NE(std::string::npos, r.screen.find("\"index_line\": \"GONÇALVES, Tomças & Inês\"")) << r.screen;
  }
  const filed f = into_files(s, {"--list", "--format", "json", "cards.crd"});
  EXPECT_EQ(0, f.status);
  EXPECT_NE(std::string::npos, f.out.find("\"index_line\": \"GON\xC3\x87" "ALVES, Tom\xC3\xA7" "as")) << "into a file: UTF-8";
}

TEST(console, a_quoted_directory_line_shows_its_letters_and_its_control_characters_in_caret_notation) {
  scratch s;
  std::ofstream(s / "damaged.txt", std::ios::binary) << damaged_page;
  std::ofstream(s / "dos.txt", std::ios::binary) << dos_household();
  const struct {
    UINT cp;
    std::vector<std::string> args;
    std::vector<std::string> shown;  // on the screen
    std::string bytes;               // the quoted text's bytes in a file
    const char* why;
  } cases[] = {
      {850,
       {"damaged.txt", "out.crd"},
       {banner, "Malformed page.", ":^[[31mMaño Šimková^?:more",
        "None of its lines is read as a household: it has no heading block.",
        "damaged.txt is not a directory printout: no page carries the SURNAME/ADDRESS/PHONE heading."},
       ":\x1B[31mMa\xF1o \x8Aimkov\xE1\x7F:more",
       "Windows-1252, the printout's own"},
      {437,
       {"--codepage", "437", "dos.txt", "dos.crd"},
       {banner, "Detail line too long. LÖWE", "    Élise-Marguerite", "Done!"},
       "L\x99WE\r\n    \x90lise",
       "code page 437, as --codepage says, in a console of that page"},
      {1252,
       {"--codepage", "437", "dos.txt", "dos.crd"},
       {banner, "Detail line too long. LÖWE", "    Élise-Marguerite", "Done!"},
       "L\x99WE\r\n    \x90lise",
       "code page 437 in a console of another"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    const shown r = in_console(s, t.cp, L"run", command_line(t.args));
    EXPECT_EQ(on_screen(t.shown), r.screen);
    const filed f = into_files(s, t.args);
    EXPECT_EQ(r.status, f.status);
    EXPECT_NE(std::string::npos, f.out.find(t.bytes)) << "into a file: the bytes as the directory holds them\n"
                                                       << f.out;
  }
}

TEST(console, a_file_name_outside_the_code_page_shows_as_it_is_on_standard_output_and_error) {
  scratch s;
  const std::string name = "Gemeindebrief-Łódź-名簿.txt";
  const shown r = in_console(s, 437, L"run", command_line({name, "out.crd"}));
  EXPECT_EQ(3, r.status);
  EXPECT_EQ(banner + "\n File open on " + name + " failed.\n",
            r.screen.substr(0, r.screen.find('\n', banner.size() + 1) + 1));

  // With no standard output, standard error in the console says so.
  const shown lost = in_console(s, 437, L"no-stdout", command_line({"--version"}));
  EXPECT_EQ(3, lost.status);
  EXPECT_EQ("Write failed on standard output\n", lost.screen);

  const filed f = into_files(s, {name, "out.crd"});
  EXPECT_EQ(3, f.status);
  EXPECT_EQ(0u, f.out.find(banner + "\r\n File open on " + name + " failed.\r\n")) << "into a file: UTF-8, as ever";
}

TEST(console, the_program_s_stream_writes_characters_whole_and_fails_when_the_console_fails) {
  scratch s;
  const shown r = in_console(s, 437, L"stream");
  EXPECT_EQ(0, r.status) << "101: not marked as a console, 102: a write failed, 103: no failure when the console took no text";
  std::string long_line = "x";
  for (int i = 0; i < 2100; ++i) long_line += "é";
  EXPECT_EQ(on_screen({"Tomças 名簿", long_line, "bad \uFFFD\uFFFD bytes", "LÖWE ^[[1m Élise^?",
                       "on standard error: été"}),
            r.screen);
}

// ---- Started from Explorer ----------------------------------------------

std::vector<std::string> rows_of(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream in(screen);
  for (std::string l; std::getline(in, l);) rows.push_back(l);
  return rows;
}

std::string utf8_name(const fs::path& p) { return utf8(p.wstring()); }

TEST(console, double_clicked_pewrol_says_what_it_is_and_where_the_page_is_and_waits_for_a_key) {
  // A copy of the program with the page beside it, as the ZIP unpacks.
  scratch s;
  const fs::path exe = s.dir / "pewrol.exe";
  fs::copy_file(PEWROL_BIN, exe);
  std::ofstream(s.dir / "pewrol.html") << "<!doctype html>";
  const shown r = in_console(s, 850, L"alone", command_line({}, exe));
  EXPECT_EQ(0, r.status) << "over 130: it ended without waiting; 126: Shift closed it";
  const std::vector<std::string> rows = rows_of(r.screen);
  ASSERT_GT(rows.size(), 10u) << r.screen;
  EXPECT_EQ(banner, rows.front());
  EXPECT_EQ(key_prompt, rows.back());
  EXPECT_NE(std::string::npos, r.screen.find("\nTo convert a printout, drag its file onto pewrol.exe.")) << r.screen;
  EXPECT_NE(std::string::npos, r.screen.find("\n  pewrol stmarks.txt stmarks.crd\n")) << r.screen;
  // The page's full name, on a line of its own (the screen's rows wrap it).
  const std::string page = on_screen({"  " + utf8_name(s.dir / "pewrol.html"), "Double-click it to open it in the browser."});
  EXPECT_NE(std::string::npos, r.screen.find("\n" + page)) << r.screen;
  EXPECT_EQ(3u, files_in(s)) << "nothing made beside the program, the page and the screen";
}

// Whether this version writes workbooks: a drop makes one beside the card file.
bool writes_workbooks() {
  return std::holds_alternative<options>(parse_options({"--format", "xlsx", "in.txt", "out.xlsx"}));
}

TEST(console, printouts_dropped_onto_pewrol_are_converted_beside_themselves_and_the_window_waits) {
  scratch s;
  const fs::path printout = s.dir / fs::path(wide("Gemeinde-Łódź.txt")), empty = s.dir / "empty.txt";
  std::ofstream(printout, std::ios::binary) << dirpage({cols({{0, "GON\xC7" "ALVES"}, {31, "Tom\xE1s"}}), sep});
  std::ofstream(empty, std::ios::binary) << "";
  const fs::path cards = s.dir / fs::path(wide("Gemeinde-Łódź.crd"));
  const bool workbook = writes_workbooks();
  const std::string p = utf8_name(printout), e = utf8_name(empty);

  // Two files dropped at once, as Explorer passes them: each by its full name.
  const shown r = in_console(s, 437, L"alone", command_line({p, e}));
  EXPECT_EQ(2, r.status) << "the worst of the runs'; over 130: it ended without waiting";
  std::vector<std::string> want = {banner, "", p, "Done!", "Made the card file Gemeinde-Łódź.crd beside it."};
  if (workbook) want.insert(want.end(), {"Done!", "Made the workbook Gemeinde-Łódź.xlsx beside it."});
  want.insert(want.end(), {"", e, "No household found in " + e + "; nothing was written.",
                           "The card file empty.crd was not made."});
  if (workbook) want.push_back("The workbook empty.xlsx was not made.");
  want.insert(want.end(), {"", key_prompt});
  EXPECT_EQ(on_screen(want), r.screen);
  std::vector<card_read> read;
  EXPECT_EQ("", check_cardfile(read_file(cards), &read));
  ASSERT_EQ(1u, read.size());
  EXPECT_EQ("GON\xC7" "ALVES, Tom\xE1s", read[0].index);
  EXPECT_FALSE(fs::exists(s.dir / "empty.crd"));

  // Dropped again: the card file is replaced, and the window says so.
  const shown again = in_console(s, 1252, L"alone", command_line({p}));
  EXPECT_EQ(0, again.status);
  EXPECT_NE(std::string::npos,
            again.screen.find("\nMade the card file Gemeinde-Łódź.crd beside it, in place of the one that was there.\n"))
      << again.screen;
  EXPECT_EQ(workbook ? 5u : 4u, files_in(s)) << "the two printouts, the card file (and workbook), the screen";
}

TEST(console, in_a_command_prompt_or_a_file_the_command_line_means_what_it_always_meant) {
  // One file name is the usage error it always was, even a full one, and
  // nothing waits for a key.
  scratch s;
  const std::string p = utf8_name(s.dir / "stmarks.txt");
  std::ofstream(p, std::ios::binary) << dirpage({cols({{0, "ABBOTT"}, {31, "Carl"}}), sep});
  const std::vector<std::string> usage = {banner, "Usage: pewrol (wrdlist-file) (cardfile)",
                                          "Try 'pewrol --help' for more."};
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{p}}) {
    SCOPED_TRACE(args.empty() ? "no argument" : "a full name alone");
    const shown r = in_console(s, 437, L"run", command_line(args));
    EXPECT_EQ(1, r.status) << "124: it waited";
    EXPECT_EQ(on_screen(usage), r.screen);
    const filed f = into_files(s, args);
    EXPECT_EQ(1, f.status);
    EXPECT_EQ(in_a_file(usage), f.out);
  }
  EXPECT_FALSE(fs::exists(s.dir / "stmarks.crd"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--in-console") return go_between();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
