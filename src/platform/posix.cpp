// platform/ - the seam to the operating system, and the values every folder above it shares.
//
// posix.cpp - the platform layer on a POSIX system.
#include "platform/posix.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/mman.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/common.h"
#include "platform/quiet_thread.h"

namespace pewrol {

namespace {
constexpr std::size_t huge_page = std::size_t(2) << 20;  // the usual huge page of x86-64 and arm64
constexpr int max_links = 40;         // links followed before giving up, as the kernel does
constexpr int name_tries = 100;       // fresh names tried for a new file
constexpr std::size_t letters = 6;    // the fresh letters at the end of a new file's name
constexpr int interrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Names of new files not yet committed, for the signal handler. Changed only
// with the interrupts blocked, so the handler never sees it half changed.
pending_files<std::string> pending;
// New files still without a name: each takes a place in `pending` when it
// gets one, at commit(), where nothing may be allocated; the list keeps room
// for them all.
std::size_t unnamed_files = 0;

sigset_t interrupt_set() {
  sigset_t s;
  sigemptyset(&s);
  for (int sig : interrupts) sigaddset(&s, sig);
  return s;
}

// Blocks the interrupts for its lifetime.
class interrupts_held {
public:
  interrupts_held() {
    const sigset_t s = interrupt_set();
    sigprocmask(SIG_BLOCK, &s, &old);
  }
  ~interrupts_held() { sigprocmask(SIG_SETMASK, &old, nullptr); }
  interrupts_held(const interrupts_held&) = delete;
  interrupts_held& operator=(const interrupts_held&) = delete;

private:
  sigset_t old;
};

extern "C" void on_interrupt(int sig) {
  // Only async-signal-safe calls here: unlink, signal, raise.
  for (const std::string& n : pending.all()) ::unlink(n.c_str());
  signal(sig, SIG_DFL);
  raise(sig);  // delivered when the handler returns: the process ends by this signal
}

status failure() { return status::from_errno(errno); }

#ifdef __linux__
constexpr std::uint32_t tmpfs_magic = 0x01021994;  // TMPFS_MAGIC of <linux/magic.h>
#endif

// The room of a new file made ahead of its writes, on a second thread: on a
// file system that holds its files in memory (tmpfs), the writes that find
// their pages ready only copy into them, which is a fraction of the time
// taking the pages as they go costs. The room is made a step at a time up to
// what want() asked for, from the file's start on: zeros that the writes then
// write over.
class room_maker {
public:
  room_maker(system_calls& c, int f) : sys(c), fd(f) {}
  ~room_maker() { stop(); }
  room_maker(const room_maker&) = delete;
  room_maker& operator=(const room_maker&) = delete;

  // Room up to n bytes; the second thread starts with the first call. False
  // when no thread can be had.
  bool want(std::uint64_t n) {
    if (!worker.joinable()) {
      try {
        start_quiet(worker, [this] { make(); });
      } catch (...) {  // std::system_error: no thread to be had; std::bad_alloc
        return false;
      }
    }
    n = n / page * page;  // whole pages, which the file system hands out; the writes take the rest
    std::lock_guard<std::mutex> lock(m);
    if (n > wanted) wanted = n;
    changed.notify_all();  // with the lock held, as the checkers of threads want it
    return true;
  }
  // Ends the making of room: once all that was asked for is made (or could
  // not be), or with `at_once` once the step under way is done. The file's
  // room is made up to made() then.
  void stop(bool at_once = true) {
    if (!worker.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(m);
      ending = true;
      dropping = at_once;
      changed.notify_all();
    }
    worker.join();
  }
  std::uint64_t made() const { return ready; }  // after stop()

private:
  // A step of room at a time, so that stop() waits for little.
  static constexpr std::uint64_t step = std::uint64_t(512) << 10;
  static constexpr std::uint64_t page = 4096;

  void make() {
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
      changed.wait(lock, [&] { return ending || wanted > ready; });
      if (dropping || wanted <= ready) return;
      const std::uint64_t from = ready, n = std::min(wanted - from, step);
      lock.unlock();
#ifdef __linux__
      // Mode 0 makes the file as long as the room; sync() cuts it back.
      const bool ok = sys.fallocate(fd, 0, static_cast<off_t>(from), static_cast<off_t>(n)) == 0;
#else
      const bool ok = false;
#endif
      lock.lock();
      if (!ok) return;  // no room to be had ahead (a full file system): the writes say so, if it matters
      ready = from + n;
    }
  }

  system_calls& sys;
  const int fd;
  std::thread worker;
  std::mutex m;
  std::condition_variable changed;
  std::uint64_t wanted = 0;  // asked for by want()
  std::uint64_t ready = 0;   // made: the file's length
  bool ending = false;       // stop() was called
  bool dropping = false;     // and what is not yet made is not to be made
};

// Room of n bytes, rounded up to whole huge pages, aligned to them and
// offered to the system for them; where it takes none, it is ordinary memory
// all the same. The whole rounded room is offered: a huge page is given only
// for a range the advice covers whole, so the last one would otherwise come in
// small pages. Throws std::bad_alloc.
void* huge_page_bulk(std::size_t n) {
  const std::size_t room = (n + huge_page - 1) / huge_page * huge_page;
  void* p = std::aligned_alloc(huge_page, room);
  if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  (void)::madvise(p, room, MADV_HUGEPAGE);
#endif
  return p;
}
// True when room of n bytes comes in huge pages: from within a sixteenth of
// one, so that a block sized to hold whole entries of a huge page (the index's
// 52-byte entries) takes one, and rounding it up wastes little.
constexpr bool in_huge_pages(std::size_t n) { return n >= huge_page - huge_page / 16; }
void huge_page_unbulk(void* p) noexcept { std::free(p); }

status write_all(system_calls& sys, int fd, const void* p, std::size_t n) {
  const char* c = static_cast<const char*>(p);
  while (n > 0) {
    ssize_t w = sys.write(fd, c, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return failure();
    }
    c += w;
    n -= static_cast<std::size_t>(w);
  }
  return {};
}

status read_some(system_calls& sys, int fd, char* p, std::size_t n, std::size_t& got) {
  got = 0;
  for (;;) {
    ssize_t r = sys.read(fd, p, n);
    if (r >= 0) {
      got = static_cast<std::size_t>(r);
      return {};
    }
    if (errno != EINTR) return failure();
  }
}

status close_fd(system_calls& sys, int& fd) {
  const int d = fd;
  fd = -1;
  return sys.close(d) == 0 ? status() : failure();
}

// The folder a path names a file in: "." for a bare name.
std::string folder_of(const std::string& path) {
  const std::size_t n = name_start(std::string_view(path));
  if (n == 0) return ".";
  if (n == 1) return "/";
  return path.substr(0, n - 1);
}

// The name under /proc by which the file open as `fd` can be linked into a
// folder, written into `buf`.
struct fd_name {
  char buf[32];
  explicit fd_name(int fd) {
    constexpr std::string_view head = "/proc/self/fd/";
    std::copy(head.begin(), head.end(), buf);
    char* end = std::to_chars(buf + head.size(), buf + sizeof buf - 1, fd).ptr;
    *end = '\0';
  }
};

// Follows symbolic links from `name` to the file the cards go to (which may
// not exist yet). A failure on a loop or an unreadable link.
status resolve(system_calls& sys, const std::string& name, std::string& target) {
  std::string p = name;
  for (int i = 0; i < max_links; ++i) {
    struct stat st;
    if (sys.lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = p;
      return {};
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    for (;;) {
      ssize_t n = sys.readlink(p.c_str(), link.data(), link.size());
      if (n < 0) return failure();
      if (static_cast<std::size_t>(n) < link.size()) {
        link.resize(static_cast<std::size_t>(n));
        break;
      }
      link.resize(link.size() * 2);  // the link grew since lstat
    }
    if (link.empty()) return status::from_errno(ENOENT);
    p = link[0] == '/' ? link : folder_of(p) + "/" + link;
  }
  return status::from_errno(ELOOP);
}

class fd_input : public input {
public:
  fd_input(system_calls& c, int f, bool own) : sys(c), fd(f), owned(own) {}
  ~fd_input() override {
    if (owned && fd >= 0) sys.close(fd);
  }
  status read(char* p, std::size_t n, std::size_t& got) override { return read_some(sys, fd, p, n, got); }
  std::uint64_t size() const override { return bytes; }
  system_calls& sys;
  int fd;
  std::uint64_t bytes = 0;  // a regular file's size when it was opened

private:
  bool owned;
};

class replacing_output;
// The new files that are written and synced but have no name yet, each
// holding its descriptor until commit(): the oldest first.
using waiting_files = std::vector<replacing_output*>;

// A new file beside the target, which takes the target's place at commit().
//
// Where the folder's file system makes unnamed files (O_TMPFILE), the new
// file has no name until commit(): there it is linked into the folder as
// .pewrol-XXXXXX and renamed onto the target at once. A process killed before
// then leaves nothing behind, as the system frees an unnamed file with its
// last descriptor. Elsewhere the new file is made with that name and keeps it
// until commit(); the signal handler removes it.
class replacing_output : public output {
public:
  replacing_output(system_calls& c, waiting_files& w, std::string target)
      : sys(c), waiting(w), dest(std::move(target)), folder(folder_of(dest)) {}
  ~replacing_output() override { discard(); }

  // Makes the new file beside the target, unnamed where the system can.
  status make(mode_t mode) {
#ifdef O_TMPFILE
    do fd = sys.open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    while (fd < 0 && out_of_descriptors(errno) && free_descriptor());
    // Without /proc an unnamed file could take a name only where the process
    // may link a descriptor itself (see link_fd()): the new file is made
    // named there instead.
    if (fd >= 0 && sys.access(fd_name(fd).buf, F_OK) != 0) (void)close_fd(sys, fd);
    if (fd >= 0) {
      temp = folder + "/.pewrol-" + fresh_letters(letters);
      listed = temp;
      {
        interrupts_held h;
        now = state::unnamed;
        ++unnamed_files;
        pending.reserve(unnamed_files);
      }
      note_file_system();
      return {};
    }
#endif
    status why;
    do why = make_named(mode);
    while (out_of_descriptors(why.errno_value()) && free_descriptor());
    if (why.ok()) note_file_system();
    return why;
  }
  int descriptor() const { return fd; }
  void make_room(std::uint64_t n) override {
    if (fd < 0 || synced || written > 0 || no_room) return;
#ifdef __linux__
    if (fs != tmpfs_magic) return;  // elsewhere the pages are taken as cheaply as room is made
    try {
      if (!room) room = std::make_unique<room_maker>(sys, fd);
      if (room->want(n)) return;
    } catch (const std::bad_alloc&) {
      // Only a hint: the writes take the room.
    }
    room.reset();
    no_room = true;
#else
    static_cast<void>(n);
#endif
  }

  status write(const void* p, std::size_t n) override {
    if (fd < 0 || synced) return status::from_errno(EBADF);
    // What was asked for is most often made by now; the writes take any more.
    if (room) stop_room();
    const status s = write_all(sys, fd, p, n);
    if (s.ok()) written += n;
    return s;
  }
  status sync() override {
    if (fd < 0 || synced) return status::from_errno(EBADF);
    if (room) stop_room();
    // Room made past the last write is given back: the file holds what was
    // written, to the byte.
    if (made > written && sys.ftruncate(fd, static_cast<off_t>(written)) != 0) return failure();
    made = 0;
    if (sys.fsync(fd) != 0) return failure();
    synced = true;
    if (now == state::unnamed) {
      // The descriptor is all there is of the file until it has a name.
      waiting.push_back(this);
      return {};
    }
    return close_fd(sys, fd);
  }
  status commit() override {
    if (!synced || now == state::none) return status::from_errno(EBADF);  // not synced, or already done
    if (now == state::unnamed)
      if (status s = give_name(); !s.ok()) return s;
    {
      interrupts_held h;
      if (sys.rename(temp.c_str(), dest.c_str()) != 0) return failure();
      pending.drop(temp);
    }
    now = state::none;
    temp.clear();
    return {};
  }
  status settle() override {
    int d;
    do d = sys.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    while (d < 0 && out_of_descriptors(errno) && free_descriptor());
    if (d < 0) return failure();
    // Some file systems cannot sync a folder and say so with EINVAL: nothing
    // more can be done there.
    const status synced_folder = sys.fsync(d) == 0 || errno == EINVAL ? status() : failure();
    const status closed = close_fd(sys, d);
    return synced_folder.ok() ? closed : synced_folder;
  }
  status discard() override {
    if (room) stop_room(true);  // before the descriptor goes
    leave_waiting();
    if (fd >= 0) sys.close(fd);
    fd = -1;
    if (now == state::unnamed) --unnamed_files;  // the system frees it with its descriptor
    if (now != state::named) {
      now = state::none;
      return {};
    }
    interrupts_held h;
    const status removed = sys.unlink(temp.c_str()) == 0 || errno == ENOENT ? status() : failure();
    pending.drop(temp);  // not ours to remove again, either way
    now = state::none;
    return removed;
  }
  bool replaces_at_commit() const override { return true; }

private:
  enum class state {
    none,     // no new file: not made, committed or removed
    unnamed,  // the new file has no name yet; `temp` is the one it will get
    named,    // the new file is `temp`, and listed in `pending`
  };

  static bool out_of_descriptors(int e) { return e == EMFILE || e == ENFILE; }

  // The file system of the new file, and so of the target beside it.
  void note_file_system() {
#ifdef __linux__
    struct statfs st;
    fs = sys.fstatfs(fd, &st) == 0 ? static_cast<std::uint32_t>(st.f_type) : 0;
#endif
  }

  // The writes begin, or the file goes (`at_once`): the room is not made
  // any further than was asked for.
  void stop_room(bool at_once = false) {
    room->stop(at_once);
    made = room->made();
    room.reset();
    no_room = true;  // once the writes begin, they take the room
  }

  // Gives the oldest waiting unnamed file its name now, which frees its
  // descriptor: for a file or folder to open when the process has none left.
  bool free_descriptor() { return !waiting.empty() && waiting.front()->give_name().ok(); }

  // Makes the new file with a fresh name, listed in `pending` from the moment
  // it exists. Nothing is allocated once the file exists, so running out of
  // memory cannot leave it unlisted.
  status make_named(mode_t mode) {
    status why = status::from_errno(EEXIST);
    for (int t = 0; t < name_tries; ++t) {
      std::string name = folder + "/.pewrol-" + fresh_letters(letters);
      std::string copy = name;
      {
        // The room too is made with the interrupts held: the handler must
        // never see the list while it moves.
        interrupts_held h;
        pending.reserve(unnamed_files + 1);
        fd = sys.open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0) {
          pending.add(std::move(copy));
          now = state::named;
        } else {
          why = failure();
        }
      }
      if (fd >= 0) {
        temp.swap(name);
        return {};
      }
      if (why.errno_value() != EEXIST) return why;
    }
    return why;
  }

  // Links the unnamed new file into the folder as `temp` (fresh letters when
  // that name is taken) and closes it. Allocates nothing: `listed` is the
  // copy of the name that goes into `pending`.
  status give_name() {
    for (int t = 0;; ++t) {
      int e = 0;
      {
        interrupts_held h;
        if (link_fd() == 0) {
          pending.add(std::move(listed));
          now = state::named;
          --unnamed_files;
        } else {
          e = errno;
        }
      }
      if (now == state::named) break;
      if (e != EEXIST || t + 1 == name_tries) return status::from_errno(e);
      char* tail = temp.data() + temp.size() - letters;
      fresh_letters(tail, letters);
      std::copy(tail, tail + letters, listed.data() + listed.size() - letters);
    }
    leave_waiting();
    // A failure to close fails the commit, and discard() removes the file.
    return close_fd(sys, fd);
  }

  // linkat of the descriptor itself where the process may (AT_EMPTY_PATH
  // needs a privilege on most systems), else through /proc.
  int link_fd() {
    if (sys.linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT) return -1;
    return sys.linkat(AT_FDCWD, fd_name(fd).buf, AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW);
  }

  void leave_waiting() {
    auto it = std::find(waiting.begin(), waiting.end(), this);
    if (it != waiting.end()) waiting.erase(it);
  }

  system_calls& sys;
  waiting_files& waiting;
  int fd = -1;
  bool synced = false;
  std::uint32_t fs = 0;             // the file system's type (statfs), 0 when not told
  std::unique_ptr<room_maker> room;  // room made ahead of the writes, until they begin
  bool no_room = false;             // no more room is made ahead
  std::uint64_t made = 0;           // the file's length once the room was made
  std::uint64_t written = 0;        // bytes written
  state now = state::none;
  std::string temp;    // the new file's name, or the one it will get
  std::string listed;  // a copy of `temp` made ahead, for `pending`
  std::string dest;    // the file it replaces
  std::string folder;  // the folder of both, named before anything is done: nothing is allocated after commit()
};

// A character device or FIFO, written as it is; or standard output, which
// stays open.
class device_output : public output {
public:
  explicit device_output(system_calls& c) : sys(c) {}
  system_calls& sys;
  int fd = -1;
  bool owned = true;
  ~device_output() override { discard(); }
  status write(const void* p, std::size_t n) override {
    return fd >= 0 ? write_all(sys, fd, p, n) : status::from_errno(EBADF);
  }
  status sync() override { return fd >= 0 ? status() : status::from_errno(EBADF); }
  status commit() override {
    if (fd < 0) return status::from_errno(EBADF);
    if (owned) return close_fd(sys, fd);
    fd = -1;
    return {};
  }
  status settle() override { return {}; }
  status discard() override {
    if (fd >= 0 && owned) sys.close(fd);
    fd = -1;
    return {};
  }
};

class fd_spool : public spool {
public:
  explicit fd_spool(system_calls& c) : sys(c) {}
  system_calls& sys;
  int fd = -1;
  ~fd_spool() override {
    if (fd >= 0) sys.close(fd);
  }
  status write(const void* p, std::size_t n) override { return write_all(sys, fd, p, n); }
  status rewind() override { return sys.lseek(fd, 0, SEEK_SET) == 0 ? status() : failure(); }
  status read(char* p, std::size_t n, std::size_t& got) override { return read_some(sys, fd, p, n, got); }
};

// Each object below is made before the file it holds is opened, so that
// running out of memory never leaves a file or a descriptor behind.
class posix_platform : public platform {
public:
  explicit posix_platform(system_calls& c) : sys(c) {}

  opened<input> open(const std::string& name) override {
    auto in = std::make_unique<fd_input>(sys, -1, true);
    in->fd = sys.open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
    if (in->fd < 0) return {nullptr, failure()};
    in->bytes = regular_size(in->fd);
    return {std::move(in), {}};
  }

  opened<input> standard_input() override {
    auto in = std::make_unique<fd_input>(sys, 0, false);
    in->bytes = regular_size(0);
    return {std::move(in), {}};
  }

  opened<output> standard_output() override {
    auto out = std::make_unique<device_output>(sys);
    out->fd = 1;
    out->owned = false;
    return {std::move(out), {}};
  }

  opened<output> create(const std::string& name) override {
    if (name.empty()) return {nullptr, status::from_errno(ENOENT)};
    std::string target;
    if (status s = resolve(sys, name, target); !s.ok()) return {nullptr, s};
    struct stat st;
    const bool exists = sys.stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return {nullptr, failure()};

    if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
      // Not replaceable: the cards go into it as it is, at the end of a
      // successful run. Opening a FIFO waits for its reader.
      auto dev = std::make_unique<device_output>(sys);
      do dev->fd = sys.open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY, 0);
      while (dev->fd < 0 && errno == EINTR);
      if (dev->fd < 0) return {nullptr, failure()};
      return {std::move(dev), {}};
    }
    if (exists && S_ISDIR(st.st_mode)) return {nullptr, status::from_errno(EISDIR)};
    if (exists && !S_ISREG(st.st_mode))
      return {nullptr, status::refused(S_ISBLK(st.st_mode) ? "It is a block device, which pewrol never writes onto"
                                                           : "It is a socket or another kind of file that cannot "
                                                             "hold a card file")};
    if (exists && sys.access(target.c_str(), W_OK) != 0) return {nullptr, failure()};  // the user may not write it

    auto out = std::make_unique<replacing_output>(sys, waiting, target);
    if (status s = out->make(exists ? 0600 : 0666); !s.ok()) return {nullptr, s};
    const int fd = out->descriptor();
    if (exists) {
      // Owner and group first: a change of owner clears the set-id bits.
      if (sys.fchown(fd, st.st_uid, st.st_gid) != 0) (void)sys.fchown(fd, static_cast<uid_t>(-1), st.st_gid);
      if (sys.fchmod(fd, st.st_mode & 07777) != 0) return {nullptr, failure()};  // out removes the new file
    }
    return {std::move(out), {}};
  }

  opened<spool> scratch() override {
    const char* env = std::getenv("TMPDIR");
    const std::string folder = env && *env ? env : "/tmp";
    auto sp = std::make_unique<fd_spool>(sys);
#ifdef O_TMPFILE
    sp->fd = sys.open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (sp->fd >= 0) return {std::move(sp), {}};
#endif
    // No unnamed files here: a fresh name, removed at once, before an
    // interrupt can end the process between the two.
    status why = status::from_errno(EEXIST);
    for (int t = 0; t < name_tries && why.errno_value() == EEXIST; ++t) {
      const std::string name = folder + "/pewrol-" + fresh_letters(letters);
      interrupts_held h;
      sp->fd = sys.open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
      if (sp->fd < 0) {
        why = failure();
        continue;
      }
      sys.unlink(name.c_str());
      return {std::move(sp), {}};
    }
    return {nullptr, why};
  }

  // Room of about a huge page or more comes in huge pages where the system
  // gives them (huge_page_bulk); smaller room, and the plain twin the tests
  // hold it to, is the platform's own.
  void* bulk(std::size_t n) override { return in_huge_pages(n) ? huge_page_bulk(n) : platform::bulk(n); }
  void unbulk(void* p, std::size_t n) noexcept override {
    if (in_huge_pages(n))
      huge_page_unbulk(p);
    else
      platform::unbulk(p, n);
  }

  std::string identity(const std::string& name) override {
    // Through the links to the file itself: its device and inode. A file not
    // made yet is its folder's device and inode and its own name.
    std::string target;
    if (name.empty() || !resolve(sys, name, target).ok()) return {};
    auto key = [](char kind, const struct stat& st) {
      return std::string(1, kind).append(std::to_string(st.st_dev)).append(":").append(std::to_string(st.st_ino));
    };
    struct stat st;
    if (sys.stat(target.c_str(), &st) == 0) return key('f', st);
    if (errno != ENOENT) return {};
    const std::string leaf = target.substr(name_start(std::string_view(target)));
    if (leaf.empty() || sys.stat(folder_of(target).c_str(), &st) != 0) return {};
    return key('n', st).append("/").append(leaf);
  }

  bool exists(const std::string& name) override {
    struct stat st;
    return sys.stat(name.c_str(), &st) == 0;
  }

private:
  // The size of the regular file open as fd; 0 for anything else.
  std::uint64_t regular_size(int fd) {
    struct stat st;
    if (sys.fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
  }

  system_calls& sys;
  waiting_files waiting;  // of the outputs made here
};
}  // namespace

system_calls& real_system_calls() {
  static real_calls c;
  return c;
}

std::unique_ptr<platform> posix_platform_over(system_calls& calls) { return std::make_unique<posix_platform>(calls); }

platform& native() {
  static posix_platform p(real_system_calls());
  return p;
}
// Each standard descriptor closed at start is opened on the null device in the
// contrary mode (standard input for writing, output and error for reading): no
// file the program opens can take its number, and reading or writing it fails
// as it would have closed, so a run whose console was closed learns that its
// output was lost. When even that cannot be done the program must end at once.
bool guard_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open() takes the lowest free number: this one.
      int got = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
      if (got != fd) return false;
    }
  return true;
}

namespace {
// True when the user's locale (LC_ALL, LC_CTYPE or LANG, as setlocale(LC_CTYPE,
// "") reads them) has UTF-8 as its character set: a terminal that shows
// letters from UTF-8. The locale is looked at in an object of its own, so
// that the program's own stays "C" and no character test anywhere changes.
bool locale_is_utf8() {
  const locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return false;  // a locale the system does not have: bytes, as ever
  const char* set = ::nl_langinfo_l(CODESET, user);
  const bool utf8 = set && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
  ::freelocale(user);
  return utf8;
}
}  // namespace

console_stream standard_stream(int fd) {
  const bool terminal = ::isatty(fd) == 1;
  return {fd == 2 ? std::cerr : std::cout, terminal, terminal && locale_is_utf8()};
}

// A terminal or a pipe is always another program's: there is no window of
// the program's own to keep open.
bool console_of_its_own() { return false; }
void forget_keys() {}
void wait_for_key() {}
std::string program_path() { return {}; }

void remove_on_interrupt() {
  struct sigaction sa = {};
  sa.sa_handler = on_interrupt;
  sa.sa_mask = interrupt_set();  // one cleanup at a time
  for (int sig : interrupts) {
    struct sigaction old = {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;  // nohup and the like
    sigaction(sig, &sa, nullptr);
  }
}

}  // namespace pewrol
