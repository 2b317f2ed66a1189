// console_test.cpp - pewrol.exe's text in a Windows console: the letters of a
// card file, of a file name and of a directory line quoted in a message show
// as letters in any code page of the console, the quoted line's control
// characters in caret notation; into a file the same runs give the bytes they
// always gave.
//
// The console is a pseudo console, which needs no display. The test starts
// itself in it as a go-between (--in-console), which sets the console's code
// page, runs pewrol.exe there (or writes through the program's own console
// stream) and copies the screen into a file for the test to read.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cli/console.h"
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


std::wstring command_line(const std::vector<std::string>& args) {
  std::wstring line = quoted_argument(fs::path(PEWROL_BIN).wstring());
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

// --in-console CP SCREEN-FILE MODE -- COMMAND: sets the console's code page,
// then runs COMMAND (MODE run; no-stdout: with no standard output) or writes
// through the program's stream (MODE stream), and writes the screen to
// SCREEN-FILE. Its status is the command's.
int go_between() {
  const wchar_t* line = GetCommandLineW();
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(line, &argc);
  const wchar_t* rest = wcsstr(line, L" -- ");
  if (!argv || argc < 5 || !rest) return 120;
  const UINT cp = static_cast<UINT>(std::wcstoul(argv[2], nullptr, 10));
  const std::wstring screen = argv[3], mode = argv[4];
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
  // What the console sends on to a terminal is not looked at, only read so
  // that the console never waits.
  std::thread drain([out_read] {
    char buf[4096];
    for (DWORD got; ReadFile(out_read, buf, sizeof buf, &got, nullptr) && got > 0;) {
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
  std::wstring line = quoted_argument(self) + L" --in-console " + std::to_wstring(cp) + L" " + quoted_argument(screen.wstring()) + L" " +
                      mode + L" -- " + command;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--in-console") return go_between();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
