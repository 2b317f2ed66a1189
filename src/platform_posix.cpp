// platform_posix.cpp - the platform layer on a POSIX system.
#include <fcntl.h>
#include <sys/mman.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"
#include "platform_common.h"

namespace pewrol {

namespace {
constexpr std::size_t huge_page = std::size_t(2) << 20;  // the usual huge page of x86-64 and arm64
constexpr int max_links = 40;         // links followed before giving up, as the kernel does
constexpr int name_tries = 100;       // fresh names tried for a new file
constexpr int interrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Names of new files not yet committed, for the signal handler. Changed only
// with the interrupts blocked, so the handler never sees it half changed.
pending_files<std::string> pending;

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
  for (const std::string& n : pending.all()) unlink(n.c_str());
  signal(sig, SIG_DFL);
  raise(sig);  // delivered when the handler returns: the process ends by this signal
}

status failure() { return status::from_errno(errno); }

status write_all(int fd, const void* p, std::size_t n) {
  const char* c = static_cast<const char*>(p);
  while (n > 0) {
    ssize_t w = ::write(fd, c, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return failure();
    }
    c += w;
    n -= static_cast<std::size_t>(w);
  }
  return {};
}

status read_some(int fd, char* p, std::size_t n, std::size_t& got) {
  got = 0;
  for (;;) {
    ssize_t r = ::read(fd, p, n);
    if (r >= 0) {
      got = static_cast<std::size_t>(r);
      return {};
    }
    if (errno != EINTR) return failure();
  }
}

status close_fd(int& fd) {
  const int d = fd;
  fd = -1;
  return ::close(d) == 0 ? status() : failure();
}

// The folder a path names a file in: "." for a bare name.
std::string folder_of(const std::string& path) {
  const std::size_t n = name_start(std::string_view(path));
  if (n == 0) return ".";
  if (n == 1) return "/";
  return path.substr(0, n - 1);
}

// Makes a file of a fresh name in `folder`, open for writing with `mode`, and
// puts its name in `made`; -1 and the failure in `why` when none could be
// made. Nothing is allocated once the file exists, so running out of memory
// cannot leave it unlisted.
int create_fresh(const std::string& folder, const std::string& prefix, mode_t mode, std::string& made,
                 status& why) {
  for (int t = 0; t < name_tries; ++t) {
    std::string name = folder + "/" + prefix + fresh_letters();
    std::string listed = name;
    int fd;
    {
      // The room too is made with the interrupts held: the handler must never
      // see the list while it moves.
      interrupts_held h;
      pending.reserve();
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
      if (fd >= 0) pending.add(std::move(listed));
      else why = failure();
    }
    if (fd >= 0) {
      made.swap(name);
      return fd;
    }
    if (why.errno_value() != EEXIST) return -1;
  }
  return -1;
}

// Follows symbolic links from `name` to the file the cards go to (which may
// not exist yet). A failure on a loop or an unreadable link.
status resolve(const std::string& name, std::string& target) {
  std::string p = name;
  for (int i = 0; i < max_links; ++i) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = p;
      return {};
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    for (;;) {
      ssize_t n = readlink(p.c_str(), link.data(), link.size());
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
  fd_input(int f, bool own) : fd(f), owned(own) {}
  ~fd_input() override {
    if (owned && fd >= 0) ::close(fd);
  }
  int fd;
  status read(char* p, std::size_t n, std::size_t& got) override { return read_some(fd, p, n, got); }

private:
  bool owned;
};

// A new file beside the target, renamed onto it at commit().
class replacing_output : public output {
public:
  explicit replacing_output(std::string target) : dest(std::move(target)), folder(folder_of(dest)) {}
  // Makes the new file beside the target.
  status make(mode_t mode) {
    status why;
    fd = create_fresh(folder, ".pewrol-", mode, temp, why);
    return fd >= 0 ? status() : why;
  }
  int descriptor() const { return fd; }
  ~replacing_output() override { discard(); }

  status write(const void* p, std::size_t n) override {
    return fd >= 0 ? write_all(fd, p, n) : status::from_errno(EBADF);
  }
  status sync() override {
    if (fd < 0) return status::from_errno(EBADF);
    const status synced = ::fsync(fd) == 0 ? status() : failure();
    const status closed = close_fd(fd);
    return synced.ok() ? closed : synced;
  }
  status commit() override {
    if (fd >= 0 || temp.empty()) return status::from_errno(EBADF);  // not synced, or already done
    {
      interrupts_held h;
      if (::rename(temp.c_str(), dest.c_str()) != 0) return failure();
      pending.drop(temp);
    }
    temp.clear();
    return {};
  }
  status settle() override {
    int d = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return failure();
    // Some file systems cannot sync a folder and say so with EINVAL: nothing
    // more can be done there.
    const status synced = ::fsync(d) == 0 || errno == EINVAL ? status() : failure();
    const status closed = close_fd(d);
    return synced.ok() ? closed : synced;
  }
  status discard() override {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (temp.empty()) return {};
    interrupts_held h;
    const status removed = ::unlink(temp.c_str()) == 0 || errno == ENOENT ? status() : failure();
    pending.drop(temp);  // not ours to remove again, either way
    temp.clear();
    return removed;
  }

private:
  int fd = -1;
  std::string temp;  // the new file's name until it is committed or removed
  std::string dest;    // the file it replaces
  std::string folder;  // the folder of both, named before anything is done: nothing is allocated after commit()
};

// A character device or FIFO, written as it is; or standard output, which
// stays open.
class device_output : public output {
public:
  int fd = -1;
  bool owned = true;
  ~device_output() override { discard(); }
  status write(const void* p, std::size_t n) override {
    return fd >= 0 ? write_all(fd, p, n) : status::from_errno(EBADF);
  }
  status sync() override { return fd >= 0 ? status() : status::from_errno(EBADF); }
  status commit() override {
    if (fd < 0) return status::from_errno(EBADF);
    if (owned) return close_fd(fd);
    fd = -1;
    return {};
  }
  status settle() override { return {}; }
  status discard() override {
    if (fd >= 0 && owned) ::close(fd);
    fd = -1;
    return {};
  }
};

class fd_spool : public spool {
public:
  int fd = -1;
  ~fd_spool() override {
    if (fd >= 0) ::close(fd);
  }
  status write(const void* p, std::size_t n) override { return write_all(fd, p, n); }
  status rewind() override { return ::lseek(fd, 0, SEEK_SET) == 0 ? status() : failure(); }
  status read(char* p, std::size_t n, std::size_t& got) override { return read_some(fd, p, n, got); }
};

// Each object below is made before the file it holds is opened, so that
// running out of memory never leaves a file or a descriptor behind.
class posix_platform : public platform {
public:
  opened<input> open(const std::string& name) override {
    auto in = std::make_unique<fd_input>(-1, true);
    in->fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (in->fd < 0) return {nullptr, failure()};
    return {std::move(in), {}};
  }

  opened<input> standard_input() override { return {std::make_unique<fd_input>(0, false), {}}; }

  opened<output> standard_output() override {
    auto out = std::make_unique<device_output>();
    out->fd = 1;
    out->owned = false;
    return {std::move(out), {}};
  }

  opened<output> create(const std::string& name) override {
    if (name.empty()) return {nullptr, status::from_errno(ENOENT)};
    std::string target;
    if (status s = resolve(name, target); !s.ok()) return {nullptr, s};
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return {nullptr, failure()};

    if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
      // Not replaceable: the cards go into it as it is, at the end of a
      // successful run. Opening a FIFO waits for its reader.
      auto dev = std::make_unique<device_output>();
      do dev->fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      while (dev->fd < 0 && errno == EINTR);
      if (dev->fd < 0) return {nullptr, failure()};
      return {std::move(dev), {}};
    }
    if (exists && S_ISDIR(st.st_mode)) return {nullptr, status::from_errno(EISDIR)};
    if (exists && !S_ISREG(st.st_mode))
      return {nullptr, status::refused(S_ISBLK(st.st_mode) ? "It is a block device, which pewrol never writes onto"
                                                           : "It is a socket or another kind of file that cannot "
                                                             "hold a card file")};
    if (exists && ::access(target.c_str(), W_OK) != 0) return {nullptr, failure()};  // the user may not write it

    auto out = std::make_unique<replacing_output>(target);
    if (status s = out->make(exists ? 0600 : 0666); !s.ok()) return {nullptr, s};
    const int fd = out->descriptor();
    if (exists) {
      // Owner and group first: a change of owner clears the set-id bits.
      if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
      if (::fchmod(fd, st.st_mode & 07777) != 0) return {nullptr, failure()};  // out removes the new file
    }
    return {std::move(out), {}};
  }

  opened<spool> scratch() override {
    const char* env = std::getenv("TMPDIR");
    const std::string folder = env && *env ? env : "/tmp";
    auto sp = std::make_unique<fd_spool>();
#ifdef O_TMPFILE
    sp->fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (sp->fd >= 0) return {std::move(sp), {}};
#endif
    // No unnamed files here: a fresh name, removed at once, before an
    // interrupt can end the process between the two.
    std::string name = folder + "/pewrol-XXXXXX";
    interrupts_held h;
    sp->fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (sp->fd < 0) return {nullptr, failure()};
    ::unlink(name.c_str());
    return {std::move(sp), {}};
  }

  // Room of a huge page or more is aligned to huge pages and offered to the
  // system for them; where it takes none, it is ordinary memory all the same.
  void* bulk(std::size_t n) override {
    if (n < huge_page) return platform::bulk(n);
    void* p = std::aligned_alloc(huge_page, (n + huge_page - 1) / huge_page * huge_page);
    if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    (void)::madvise(p, n, MADV_HUGEPAGE);
#endif
    return p;
  }
  void unbulk(void* p, std::size_t n) noexcept override {
    if (n < huge_page)
      platform::unbulk(p, n);
    else
      std::free(p);
  }

  std::string identity(const std::string& name) override {
    // Through the links to the file itself: its device and inode. A file not
    // made yet is its folder's device and inode and its own name.
    std::string target;
    if (name.empty() || !resolve(name, target).ok()) return {};
    auto key = [](char kind, const struct stat& st) {
      return std::string(1, kind).append(std::to_string(st.st_dev)).append(":").append(std::to_string(st.st_ino));
    };
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) return key('f', st);
    if (errno != ENOENT) return {};
    const std::string leaf = target.substr(name_start(std::string_view(target)));
    if (leaf.empty() || ::stat(folder_of(target).c_str(), &st) != 0) return {};
    return key('n', st).append("/").append(leaf);
  }

  bool exists(const std::string& name) override {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0;
  }
};
}  // namespace

platform& native() {
  static posix_platform p;
  return p;
}

// Each standard descriptor closed at start is opened on the null device in the
// contrary mode (standard input for writing, output and error for reading): no
// file the program opens can take its number, and reading or writing it fails
// as it would have closed, so a run whose console was closed learns that its
// output was lost. When even that cannot be done the program ends at once.
void guard_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open() takes the lowest free number: this one.
      int got = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
      if (got != fd) std::_Exit(3);
    }
}

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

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
