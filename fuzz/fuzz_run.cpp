// fuzz_run.cpp - a run of the program over files in memory or on the disk.
#include "fuzz_run.h"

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
#include <memory>
#include <sstream>
#include <system_error>

#include "cardcheck.h"
#include "cli/driver.h"
#include "fuzz_case.h"
#include "platform/memory.h"

namespace fuzzing {

namespace fs = std::filesystem;
using namespace pewrol;

namespace {
// The directory file's reads, each cut to what the schedule gives.
class sized_input : public input {
public:
  sized_input(std::unique_ptr<input> i, std::uint8_t schedule) : in(std::move(i)), sizes(schedule) {}
  status read(char* p, std::size_t n, std::size_t& got) override { return in->read(p, sizes.next(n), got); }

private:
  std::unique_ptr<input> in;
  read_sizes sizes;
};

// Another platform, with its inputs' reads cut to size.
class sized_reads : public platform {
public:
  sized_reads(platform& i, std::uint8_t s) : inner(i), schedule(s) {}
  opened<input> open(const std::string& name) override { return sized(inner.open(name)); }
  opened<input> standard_input() override { return sized(inner.standard_input()); }
  opened<output> create(const std::string& name) override { return inner.create(name); }
  opened<spool> scratch() override { return inner.scratch(); }
  std::string identity(const std::string& name) override { return inner.identity(name); }
  bool exists(const std::string& name) override { return inner.exists(name); }
  void* bulk(std::size_t n) override { return inner.bulk(n); }
  void unbulk(void* p, std::size_t n) noexcept override { inner.unbulk(p, n); }

private:
  opened<input> sized(opened<input> i) {
    if (i.file && schedule != 0) i.file = std::make_unique<sized_input>(std::move(i.file), schedule);
    return i;
  }
  platform& inner;
  std::uint8_t schedule;
};

// The system's files, and standard input from memory.
class disk_platform : public platform {
public:
  explicit disk_platform(const std::string& stdin_bytes) { in.files["-"] = stdin_bytes; }
  opened<input> open(const std::string& name) override { return native().open(name); }
  opened<input> standard_input() override { return in.standard_input(); }
  opened<output> create(const std::string& name) override { return native().create(name); }
  opened<spool> scratch() override { return native().scratch(); }
  std::string identity(const std::string& name) override { return native().identity(name); }
  bool exists(const std::string& name) override { return native().exists(name); }
  void* bulk(std::size_t n) override { return native().bulk(n); }
  void unbulk(void* p, std::size_t n) noexcept override { native().unbulk(p, n); }

private:
  memory_platform in;
};

run_result run_over(platform& base, const run_setup& s) {
  run_result o;
  std::ostringstream con;
  {
    sized_reads sized(base, s.reads);
    failing_platform sys(sized);
    if (s.fault) sys.fail(s.fault_kind, s.fault_at);
    o.status = pewrol_run(s.args, sys, con, con, s.how);
    o.failed = sys.failed;
    o.calls = sys.count;
  }  // outputs whose removal was failed go with the platform, as with a process that ends
  o.console = con.str();
  return o;
}

constexpr std::string_view folder_prefix = "pewrol-fuzz-";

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

struct scratch_folder {
  fs::path dir;
  std::string name;  // dir, ending in '/'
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
      std::cerr << "fuzz run: cannot create the scratch folder " << dir << ": " << ec.message() << "\n";
      std::abort();
    }
    name = dir.generic_string() + "/";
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

[[noreturn]] void cannot(const std::string& what, const std::string& name) {
  std::cerr << "fuzz run: cannot " << what << " " << name << "\n";
  std::abort();
}
}  // namespace

run_result run_in_memory(const run_setup& s) {
  memory_platform mem;
  mem.files = s.files;
  if (s.stdin_given) mem.files["-"] = s.stdin_bytes;
  run_result o = run_over(mem, s);
  mem.files.erase("-");
  o.files = std::move(mem.files);
  return o;
}

const std::string& disk_folder() { return scratch().name; }

void remove_disk_folder() { scratch().remove(); }

run_result run_on_disk(const run_setup& s) {
  const fs::path dir = scratch().dir;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) fs::remove_all(it->path(), ec);
  for (const auto& [name, bytes] : s.files) {
    const fs::path p(name);
    fs::create_directories(p.parent_path(), ec);
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << bytes;
    f.close();
    if (!f) cannot("write", name);
  }

  disk_platform disk(s.stdin_given ? s.stdin_bytes : std::string());
  run_result o = run_over(disk, s);

  // Everything the folder holds now: a file that is not a regular one shows
  // as such.
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_status st = it->symlink_status(ec);
    if (fs::is_directory(st)) continue;
    const std::string name = it->path().generic_string();
    o.files[name] = fs::is_regular_file(st) ? read_file(it->path()) : std::string("(not a regular file)");
  }
  if (ec) cannot("list", dir.string());
  return o;
}

}  // namespace fuzzing
