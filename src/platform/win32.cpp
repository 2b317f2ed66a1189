// platform/ - the seam to the operating system, and the values every folder above it shares.
//
// win32.cpp - the platform layer on Windows.
//
// Names are UTF-8 inside the program and UTF-16 at the system: every file is
// opened through the wide API, so names outside the ANSI code page work.
#include "platform/windows.h"

#include <cerrno>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/common.h"

namespace pewrol {

namespace {
constexpr int name_tries = 100;           // fresh names tried for a new file
constexpr DWORD io_max = DWORD(1) << 30;  // bytes one ReadFile or WriteFile is given at most
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring wide(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// Names of new files not yet committed, for the console control handler,
// which runs on a thread of its own. Changed only under the lock, together
// with the call that makes, renames or removes the file, so the list always
// names exactly the files there are; once the handler has run, no new file is
// made and none is put in place.
SRWLOCK pending_lock = SRWLOCK_INIT;
pending_files<std::wstring> pending;
bool interrupted = false;

class pending_held {
public:
  pending_held() { AcquireSRWLockExclusive(&pending_lock); }
  ~pending_held() { ReleaseSRWLockExclusive(&pending_lock); }
  pending_held(const pending_held&) = delete;
  pending_held& operator=(const pending_held&) = delete;
};

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      pending_held h;
      interrupted = true;
      // The new files are open with FILE_SHARE_DELETE: they go when their
      // handle closes, at the latest when the process ends.
      for (const std::wstring& n : pending.all()) DeleteFileW(n.c_str());
      pending.clear();
      break;
    }
    default:
      break;
  }
  return FALSE;  // the next handler, in the end the system's: the process ends as it would have
}

status failure() { return status::from_windows(GetLastError()); }

status write_all(HANDLE h, const void* p, std::size_t n) {
  const char* c = static_cast<const char*>(p);
  while (n > 0) {
    DWORD w = 0;
    const DWORD ask = n < io_max ? static_cast<DWORD>(n) : io_max;
    if (!WriteFile(h, c, ask, &w, nullptr)) return failure();
    if (w == 0) return status::from_windows(ERROR_WRITE_FAULT);
    c += w;
    n -= w;
  }
  return {};
}

status read_some(HANDLE h, char* p, std::size_t n, std::size_t& got) {
  DWORD r = 0;
  got = 0;
  const DWORD ask = n < io_max ? static_cast<DWORD>(n) : io_max;
  if (ReadFile(h, p, ask, &r, nullptr)) {
    got = r;
    return {};
  }
  const DWORD e = GetLastError();
  if (e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF) return {};  // the writer is gone: the end
  return status::from_windows(e);
}

// The folder part of a path, with its separator: "" for a bare name.
std::wstring folder_of(const std::wstring& path) { return folder_prefix(std::wstring_view(path)); }

std::wstring fresh_name(const std::wstring& folder, const wchar_t* prefix) {
  std::wstring name = folder + prefix;
  for (char c : fresh_letters()) name += static_cast<wchar_t>(c);
  return name;
}

bool file_exists(const std::wstring& name) { return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The file a handle is open on, links and junctions followed ("\\?\C:\...");
// empty when the system cannot tell.
std::wstring final_name(HANDLE h) {
  std::wstring p(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h, p.data(), static_cast<DWORD>(p.size()), FILE_NAME_NORMALIZED);
    if (n == 0) return {};
    if (n < p.size()) {
      p.resize(n);
      return p;
    }
    p.resize(n);
  }
}

class handle {
public:
  explicit handle(HANDLE v = INVALID_HANDLE_VALUE) : h(v) {}
  ~handle() { close(); }
  handle(const handle&) = delete;
  handle& operator=(const handle&) = delete;
  HANDLE get() const { return h; }
  HANDLE release() {
    HANDLE v = h;
    h = INVALID_HANDLE_VALUE;
    return v;
  }
  void reset(HANDLE v) {
    close();
    h = v;
  }
  bool valid() const { return h != INVALID_HANDLE_VALUE && h != nullptr; }
  bool close() {
    if (!valid()) return true;
    const bool ok = CloseHandle(h) != 0;
    h = INVALID_HANDLE_VALUE;
    return ok;
  }

private:
  HANDLE h;
};

// Each object below is made before the handle it will own, and given it
// then: running out of memory never leaves a file open or behind.

class handle_input : public input {
public:
  explicit handle_input(bool own) : owned(own) {}
  ~handle_input() override {
    if (owned && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  void adopt(HANDLE v) {
    h = v;
    LARGE_INTEGER n;
    if (GetFileType(h) == FILE_TYPE_DISK && GetFileSizeEx(h, &n) && n.QuadPart > 0) bytes = static_cast<std::uint64_t>(n.QuadPart);
  }
  status read(char* p, std::size_t n, std::size_t& got) override { return read_some(h, p, n, got); }
  std::uint64_t size() const override { return bytes; }

private:
  HANDLE h = INVALID_HANDLE_VALUE;
  bool owned;
  std::uint64_t bytes = 0;  // a file's size when it was opened
};

// A new file beside the target, put in its place at commit(): ReplaceFileW
// over an existing file (which keeps that file's attributes and security
// settings), MoveFileExW where there is none.
class replacing_output : public output {
public:
  enum class kind { fresh, replace };

  replacing_output(std::wstring target, kind k, DWORD attributes)
      : dest(std::move(target)), what(k), attrs(attributes & kept_attributes) {}
  ~replacing_output() override { discard(); }
  // The new file, open for writing, and its name (already among the pending ones).
  void adopt(HANDLE v, std::wstring& name) {
    h.reset(v);
    temp.swap(name);
  }

  status write(const void* p, std::size_t n) override {
    return h.valid() ? write_all(h.get(), p, n) : status::from_windows(ERROR_INVALID_HANDLE);
  }
  status sync() override {
    if (!h.valid()) return status::from_windows(ERROR_INVALID_HANDLE);
    const status flushed = FlushFileBuffers(h.get()) ? status() : failure();
    const status closed = h.close() ? status() : failure();
    return flushed.ok() ? closed : flushed;
  }
  status commit() override {
    if (h.valid() || temp.empty()) return status::from_windows(ERROR_INVALID_HANDLE);  // not synced, or already done
    pending_held lock;
    if (interrupted) return status::from_windows(ERROR_OPERATION_ABORTED);
    if (status s = put_in_place(); !s.ok()) return s;
    pending.drop(temp);
    temp.clear();
    return {};
  }
  status settle() override {
    if (what != kind::replace) return {};  // MoveFileExW wrote the change of name through
    // ReplaceFileW has no such flag: flushing the file in place commits its
    // metadata, its name among them.
    handle d(CreateFileW(dest.c_str(), GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!d.valid()) return failure();
    return FlushFileBuffers(d.get()) ? status() : failure();
  }
  status discard() override {
    h.close();
    if (temp.empty()) return {};
    pending_held lock;
    const status removed =
        DeleteFileW(temp.c_str()) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND ? status() : failure();
    pending.drop(temp);  // not ours to remove again, either way
    temp.clear();
    return removed;
  }
  bool replaces_at_commit() const override { return true; }

private:
  status put_in_place() {
    if (what == kind::fresh)
      return MoveFileExW(temp.c_str(), dest.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? status()
                                                                                                         : failure();
    // The old file goes to a backup name first, so that every way the
    // replacement can fail leaves it whole under its own name.
    std::wstring backup;
    for (int t = 0; t < name_tries && backup.empty(); ++t) {
      std::wstring b = fresh_name(folder_of(dest), L".pewrol-");
      if (!file_exists(b)) backup = b;
    }
    if (backup.empty()) return status::from_windows(ERROR_FILE_EXISTS);
    if (attrs && !SetFileAttributesW(temp.c_str(), attrs)) return failure();
    if (ReplaceFileW(dest.c_str(), temp.c_str(), backup.c_str(), 0, nullptr, nullptr)) {
      DeleteFileW(backup.c_str());
      return {};
    }
    const status why = failure();
    if (GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)  // the old file is under the backup name
      MoveFileExW(backup.c_str(), dest.c_str(), MOVEFILE_WRITE_THROUGH);
    return why;
  }

  // What the new file takes over from the old one besides what ReplaceFileW
  // keeps: not every system's ReplaceFileW copies the attributes.
  static constexpr DWORD kept_attributes =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

  handle h;
  std::wstring temp;  // the new file's name until it is committed or removed
  std::wstring dest;  // the file it replaces
  kind what;
  DWORD attrs;        // the old file's attributes the new one gets
};

// A character device (NUL, a serial port) or a pipe, written as it is; or
// standard output, which stays open.
class device_output : public output {
public:
  void adopt(HANDLE v) { h.reset(v); }
  void borrow(HANDLE v) { lent = v; }
  status write(const void* p, std::size_t n) override {
    if (lent) return write_all(lent, p, n);
    return h.valid() ? write_all(h.get(), p, n) : status::from_windows(ERROR_INVALID_HANDLE);
  }
  status sync() override { return lent || h.valid() ? status() : status::from_windows(ERROR_INVALID_HANDLE); }
  status commit() override {
    if (lent) return {};
    if (!h.valid()) return status::from_windows(ERROR_INVALID_HANDLE);
    return h.close() ? status() : failure();
  }
  status settle() override { return {}; }
  status discard() override {
    h.close();
    return {};
  }

private:
  handle h;
  HANDLE lent = nullptr;  // standard output: not ours to close
};

// Standard output when it is a console: the export, UTF-8, goes out through
// the console's own stream, which shows its letters.
class console_output : public output {
public:
  explicit console_output(std::ostream& s) : out(s) {}
  status write(const void* p, std::size_t n) override {
    out.write(static_cast<const char*>(p), static_cast<std::streamsize>(n));
    return out ? status() : status::from_windows(ERROR_WRITE_FAULT);
  }
  status sync() override { return out.flush() ? status() : status::from_windows(ERROR_WRITE_FAULT); }
  status commit() override { return {}; }
  status settle() override { return {}; }
  status discard() override { return {}; }

private:
  std::ostream& out;
};

class handle_spool : public spool {
public:
  void adopt(HANDLE v) { h.reset(v); }
  status write(const void* p, std::size_t n) override { return write_all(h.get(), p, n); }
  status rewind() override {
    LARGE_INTEGER zero{};
    return SetFilePointerEx(h.get(), zero, nullptr, FILE_BEGIN) ? status() : failure();
  }
  status read(char* p, std::size_t n, std::size_t& got) override { return read_some(h.get(), p, n, got); }

private:
  handle h;  // FILE_FLAG_DELETE_ON_CLOSE: the file goes with it
};

class win32_platform : public platform {
public:
  opened<input> open(const std::string& name) override {
    // Backup semantics let a folder open too, as it does on other systems;
    // reading it then fails, and the run says so.
    auto in = std::make_unique<handle_input>(true);
    HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {nullptr, failure()};
    in->adopt(h);
    return {std::move(in), {}};
  }

  opened<input> standard_input() override {
    HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
    if (h == INVALID_HANDLE_VALUE || h == nullptr) return {nullptr, status::from_windows(ERROR_INVALID_HANDLE)};
    auto in = std::make_unique<handle_input>(false);
    in->adopt(h);
    return {std::move(in), {}};
  }

  opened<output> standard_output() override {
    HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    if (h == INVALID_HANDLE_VALUE || h == nullptr) return {nullptr, status::from_windows(ERROR_INVALID_HANDLE)};
    if (DWORD mode = 0; GetConsoleMode(h, &mode)) return {std::make_unique<console_output>(standard_stream(1).stream), {}};
    auto out = std::make_unique<device_output>();
    out->borrow(h);
    return {std::move(out), {}};
  }

  opened<output> create(const std::string& name) override {
    const std::wstring w = wide(name);
    if (w.empty()) return {nullptr, status::from_windows(ERROR_INVALID_NAME)};
    std::wstring target = w;
    auto what = replacing_output::kind::fresh;

    DWORD attributes = 0;
    // Opened for writing at once: the check the system makes, security
    // settings included, and the only open a pipe with one free instance
    // allows. Nothing is written to a file.
    handle probe(CreateFileW(w.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!probe.valid()) {
      const status why = failure();
      const DWORD e = GetLastError();
      if (e != ERROR_FILE_NOT_FOUND) {
        // A folder cannot be opened for writing: say what it is.
        attributes = GetFileAttributesW(w.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
          return {nullptr, status::from_errno(EISDIR)};
        return {nullptr, why};  // read-only or not this user's to write, no such folder, a bad name
      }
      attributes = 0;  // a new card file
    } else if (const DWORD type = GetFileType(probe.get()); type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
      // Not replaceable: the cards go into it as it is, at the end of a
      // successful run.
      auto dev = std::make_unique<device_output>();
      dev->adopt(probe.release());
      return {std::move(dev), {}};
    } else if (type != FILE_TYPE_DISK) {
      return {nullptr, status::refused("It is a kind of file that cannot hold a card file")};
    } else {
      BY_HANDLE_FILE_INFORMATION info;
      if (!GetFileInformationByHandle(probe.get(), &info)) return {nullptr, failure()};
      attributes = info.dwFileAttributes;
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {nullptr, status::from_errno(EISDIR)};
      if (attributes & FILE_ATTRIBUTE_READONLY) return {nullptr, status::from_windows(ERROR_ACCESS_DENIED)};
      if (std::wstring f = final_name(probe.get()); !f.empty()) target = f;  // links followed
      what = replacing_output::kind::replace;
      probe.close();
    }

    const std::wstring folder = folder_of(target);
    auto out = std::make_unique<replacing_output>(target, what, attributes);
    for (int t = 0; t < name_tries; ++t) {
      std::wstring temp = fresh_name(folder, L".pewrol-");
      std::wstring listed = temp;
      HANDLE h;
      DWORD e;
      {
        pending_held lock;
        if (interrupted) return {nullptr, status::from_windows(ERROR_OPERATION_ABORTED)};
        pending.reserve();
        pending.add(std::move(listed));  // first: the file is never there unlisted
        h = CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        e = GetLastError();
        if (h == INVALID_HANDLE_VALUE) pending.drop(temp);
      }
      if (h != INVALID_HANDLE_VALUE) {
        out->adopt(h, temp);
        return {std::move(out), {}};
      }
      if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) return {nullptr, status::from_windows(e)};
    }
    return {nullptr, status::from_windows(ERROR_FILE_EXISTS)};
  }

  opened<spool> scratch() override {
    std::wstring folder(MAX_PATH + 1, L'\0');
    const DWORD n = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    if (n == 0) return {nullptr, failure()};
    if (n > folder.size()) return {nullptr, status::from_windows(ERROR_FILENAME_EXCED_RANGE)};
    folder.resize(n);
    auto sp = std::make_unique<handle_spool>();
    for (int t = 0; t < name_tries; ++t) {
      // Deleted by the system when its handle closes, also when the process
      // is ended without a chance to clean up.
      HANDLE h = CreateFileW(fresh_name(folder, L"pewrol-").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        sp->adopt(h);
        return {std::move(sp), {}};
      }
      const DWORD e = GetLastError();
      if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) return {nullptr, status::from_windows(e)};
    }
    return {nullptr, status::from_windows(ERROR_FILE_EXISTS)};
  }

  // The same file whatever the names: letter case, a short 8.3 name, links:
  // its volume's serial number and its file index. A file not made yet is
  // its folder's and its name in capitals.
  std::string identity(const std::string& name) override {
    if (name.empty() || is_pipe(name)) return {};  // opening a pipe to look would take its reader's place
    BY_HANDLE_FILE_INFORMATION info;
    if (identify(name, info)) return "f" + key_of(info);
    if (file_exists(wide(name))) return {};  // there, but not to be looked at
    const std::size_t at = name_start(std::string_view(name));
    std::wstring leaf = wide(name.substr(at));
    if (leaf.empty() || !identify(at ? name.substr(0, at) : ".", info)) return {};
    // In capitals as the file systems compare names: the invariant upper case.
    std::wstring caps(leaf.size(), L'\0');
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, leaf.data(), static_cast<int>(leaf.size()), caps.data(),
                      static_cast<int>(caps.size()), nullptr, nullptr, 0) == 0)
      return {};
    std::string upper(caps.size() * 3, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, caps.data(), static_cast<int>(caps.size()), upper.data(),
                                      static_cast<int>(upper.size()), nullptr, nullptr);
    upper.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return "n" + key_of(info) + "/" + upper;
  }

  bool exists(const std::string& name) override { return file_exists(wide(name)); }

private:
  static bool is_pipe(const std::string& name) {
    static constexpr char prefix[] = "\\\\.\\pipe\\";
    if (name.size() < sizeof prefix - 1) return false;
    for (std::size_t i = 0; i + 1 < sizeof prefix; ++i) {
      const char c = name[i] == '/' ? '\\' : name[i];
      if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != prefix[i]) return false;
    }
    return true;
  }
  static std::string key_of(const BY_HANDLE_FILE_INFORMATION& i) {
    return std::to_string(i.dwVolumeSerialNumber) + ":" +
           std::to_string(static_cast<std::uint64_t>(i.nFileIndexHigh) << 32 | i.nFileIndexLow);
  }
  static bool identify(const std::string& name, BY_HANDLE_FILE_INFORMATION& info) {
    handle h(CreateFileW(wide(name).c_str(), 0, share_all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr));
    return h.valid() && GetFileInformationByHandle(h.get(), &info) != 0;
  }
};
}  // namespace

platform& native() {
  static win32_platform p;
  return p;
}

std::string program_path() {
  // The name may pass MAX_PATH where long names are on: the room grows until
  // it holds the whole name.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    if (n < name.size()) {
      name.resize(n);
      break;
    }
    name.resize(name.size() * 2);
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// Nothing to do: Windows never hands a file the program opens to standard
// input, output or error, and writing to a missing one fails harmlessly.
bool guard_standard_streams() { return true; }

// A process started with Ctrl-C ignored (a new process group, or the setting
// inherited from its parent) is never given the event: it stays ignored.
void remove_on_interrupt() { SetConsoleCtrlHandler(on_console_event, TRUE); }

}  // namespace pewrol
