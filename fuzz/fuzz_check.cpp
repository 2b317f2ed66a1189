// fuzz_check.cpp - the whole conversion of one input and the checks of its outcome.
#include "fuzz_check.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <signal.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cardcheck.h"
#include "codepage.h"
#include "convert.h"
#include "decoder.h"
#include "page.h"
#include "platform.h"
#include "platform_memory.h"

using namespace pewrol;

namespace fs = std::filesystem;

namespace {
constexpr std::string_view folder_prefix = "pewrol-fuzz-";
constexpr std::size_t cardfile_cards = 599;  // above this the run warns
constexpr std::size_t max_read = 108;        // the most characters one line read takes

// What out.crd holds before each run: a card file header followed by bytes no
// card file ends with, so a run that claims success without replacing it fails
// the card file check too.
const std::string old_card_file = std::string("MGC\0\0", 5) + "old card file, must survive a failed run\n";

bool process_gone(pid_t pid) {
#ifdef _WIN32
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!h) return GetLastError() == ERROR_INVALID_PARAMETER;  // no process of that id
  const bool ended = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
  CloseHandle(h);
  return ended;
#else
  return kill(pid, 0) != 0 && errno == ESRCH;
#endif
}

// Removes the scratch folders of fuzzing processes that are gone (a crash ends
// a process before it can clean up).
void remove_stale(const fs::path& base) {
  std::error_code ec;
  for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, folder_prefix.size(), folder_prefix) != 0) continue;
    const std::string digits = name.substr(folder_prefix.size());
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const auto pid = static_cast<pid_t>(std::stol(digits));
    if (pid == getpid()) continue;
    if (process_gone(pid)) {
      std::error_code rm;
      fs::remove_all(it->path(), rm);
    }
  }
}

// This process's scratch folder: made on first use, removed at exit.
struct scratch_folder {
  fs::path dir;
  std::string crd;
  scratch_folder() {
    std::error_code ec;
#ifdef _WIN32
    // Process ids are the system's own here: folders of other systems' runs
    // (wine sees the host's /dev/shm) are not ours to judge.
    fs::path base = fs::temp_directory_path();
#else
    fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
#endif
    remove_stale(base);
    dir = base / (std::string(folder_prefix) + std::to_string(getpid()));
    fs::remove_all(dir, ec);
    if (!fs::create_directory(dir, ec)) {
      std::cerr << "fuzz check: cannot create the scratch folder " << dir << ": " << ec.message() << "\n";
      std::abort();
    }
    crd = (dir / "out.crd").string();
  }
  ~scratch_folder() { remove(); }
  void remove() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;
};

scratch_folder& scratch() {
  static scratch_folder s;
  return s;
}

// The names in the scratch folder, sorted.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string printable(std::string_view s, std::size_t max) {
  std::string r;
  for (std::size_t i = 0; i < s.size() && i < max; ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == '\n' || (c >= 32 && c < 127)) {
      r += static_cast<char>(c);
    } else {
      static const char hex[] = "0123456789abcdef";
      r += "\\x";
      r += hex[c >> 4];
      r += hex[c & 15];
    }
  }
  if (s.size() > max) r += "\n[... " + std::to_string(s.size() - max) + " more bytes]";
  return r;
}

[[noreturn]] void violated(const std::string& what, int status, const std::string& out, std::size_t size) {
  std::cerr << "\n==== pewrol fuzz check failed: " << what << "\n"
            << "input: " << size << " bytes; status: " << status << "\n"
            << "console output:\n" << printable(out, 4000) << "\n"
            << "==== end of pewrol fuzz check report\n";
  std::cerr.flush();
  scratch().remove();
  std::abort();
}

// The directory file from memory; the card file on the disk.
class directory_in_memory : public platform {
public:
  explicit directory_in_memory(const std::string& text) { mem.files["dir.txt"] = text; }
  opened<input> open(const std::string& name) override { return mem.open(name); }
  opened<input> standard_input() override { return mem.standard_input(); }
  opened<output> create(const std::string& name) override { return native().create(name); }
  opened<spool> scratch() override { return native().scratch(); }
  std::string identity(const std::string& name) override {
    return name == "dir.txt" ? mem.identity(name) : native().identity(name);
  }
  bool exists(const std::string& name) override { return name == "dir.txt" || native().exists(name); }

private:
  memory_platform mem;
};

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}
}  // namespace

void check_one(const uint8_t* data, std::size_t size) {
  scratch_folder& s = scratch();
  const std::string text(reinterpret_cast<const char*>(data), size);

  {
    std::ofstream old(s.crd, std::ios::binary | std::ios::trunc);
    old << old_card_file;
    old.close();
    if (!old) {
      std::cerr << "fuzz check: cannot write " << s.crd << "\n";
      std::abort();
    }
  }

  std::ostringstream con;
  int status = -1;
  {
    // The input's bytes as the directory file, read as the program reads it
    // (a file that starts with a byte-order mark is decoded), into the card
    // file on the disk.
    directory_in_memory sys(text);
    options opt;
    opt.operands = {"dir.txt", s.crd};
    status = convert(opt, sys, con);
  }
  const std::string out = con.str();

  if (status != 0 && status != 2 && status != 3)
    violated("exit status " + std::to_string(status) + " (0, 2 or 3 expected)", status, out, size);

  const std::vector<std::string> names = listing(s.dir);
  if (names != std::vector<std::string>{"out.crd"}) {
    std::string l;
    for (const auto& n : names) l += " '" + printable(n, 200) + "'";
    violated("the scratch folder should hold out.crd alone, it holds:" + (l.empty() ? std::string(" nothing") : l),
             status, out, size);
  }
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(s.crd, ec)))
    violated("out.crd is no longer a regular file", status, out, size);
  const std::string crd = read_file(s.crd);

  if (status == 0) {
    std::vector<card_read> cards;
    const std::string fault = check_cardfile(crd, &cards);
    if (!fault.empty()) violated("the card file written is not a card file: " + fault, status, out, size);
    // Each card needs a line of its own, as the reader sees lines: a read ends at
    // a line feed or after 108 characters, so one long line can give several.
    // Decoding gives no more characters than bytes, and a line feed only for a
    // byte 0x0A, so the bound holds for a decoded file too.
    const std::size_t lines =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + text.size() / max_read + 1;
    if (cards.size() > lines)
      violated(std::to_string(cards.size()) + " cards from an input the reader sees as at most " +
                   std::to_string(lines) + " lines",
               status, out, size);
    // The closing lines, taken off the end one by one: "Done!", before it the
    // count of characters written as '?' when there are any, and before that
    // the warning over 599 cards.
    std::string_view rest = out;
    auto take = [&](const std::string& tail) {
      if (!ends_with(rest, tail)) return false;
      rest.remove_suffix(tail.size());
      return true;
    };
    if (!take("Done!\n")) violated("a run that succeeded did not end with \"Done!\"", status, out, size);
    if (!take("Warning: 1 character has no Windows-1252 form; written as '?'.\n")) {
      const std::size_t w = rest.rfind("Warning: ");
      if (w != std::string_view::npos && ends_with(rest, " characters have no Windows-1252 form; written as '?'.\n"))
        rest.remove_suffix(rest.size() - w);
    }
    // Directory lines are echoed in messages, so the input may bring a warning of its own along.
    const std::string warning =
        "Warning: " + std::to_string(cards.size()) + " cards; Cardfile may not open or save more than 599.";
    const bool warned = ends_with(rest, warning + "\n");
    if (cards.size() > cardfile_cards && !warned)
      violated(std::to_string(cards.size()) + " cards, and the warning over 599 cards was not printed", status, out,
               size);
    if (cards.size() <= cardfile_cards && warned && text.find(warning) == std::string::npos)
      violated(std::to_string(cards.size()) + " cards, and the warning over 599 cards was printed", status, out,
               size);
  } else {
    if (crd != old_card_file)
      violated("a failed run changed the card file that was there (" + std::to_string(crd.size()) + " bytes now)",
               status, out, size);
    // Directory lines are echoed in messages, so a "Done!" of the input's own may show.
    if (out.find("Done!") != std::string::npos && text.find("Done!") == std::string::npos)
      violated("a failed run printed \"Done!\"", status, out, size);
  }
}
