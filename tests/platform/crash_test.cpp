// crash_test.cpp - what a crash at any moment of a run can leave of the card
// file, on a file system that keeps only what was synced.
//
// The POSIX platform runs whole conversions over a file system in memory
// (model_fs) that serves its calls and records every change they make. For a
// crash after each change, the test builds every state the crash could
// leave: a file holds what it held at its last fsync, and each change of name
// since the folder's last fsync is kept or lost on its own, as a file system
// that promises only what was synced may do. In each state every card file's
// name must hold its old file or its new one, whole; after the end of the run
// (after "Done!"), the new one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/driver.h"
#include "fixture.h"
#include "platform/platform.h"
#include "platform/memory.h"
#include "platform/posix.h"

using namespace pewrol;

namespace {

constexpr mode_t umask_bits = 022;

// A file as the test compares it: its bytes and permission bits.
struct file_state {
  std::string data;
  mode_t mode = 0;
  bool operator==(const file_state&) const = default;
};
std::string describe(const file_state& f) {
  std::ostringstream o;
  o << f.data.size() << " bytes of mode " << std::oct << f.mode;
  return o.str();
}
void PrintTo(const file_state& f, std::ostream* os) { *os << describe(f); }

// One change a call made to the files or the folder.
struct change {
  enum kind { make, write, chmod, fsync, create, link, rename, unlink, sync_folder } what = make;
  int ino = -1;          // make, write, chmod, fsync, create, link
  std::string name, to;  // create, link, unlink: name; rename: name -> to
  std::size_t at = 0;    // write: where
  std::string bytes;     // write: what
  mode_t mode = 0;       // make, chmod

  static change of(kind k, int ino = -1, std::string name = {}) {
    change c;
    c.what = k;
    c.ino = ino;
    c.name = std::move(name);
    return c;
  }
};

// One folder of regular files, served through the POSIX calls the platform
// makes. Names are relative to the folder ("./x" is "x"); it is "." itself.
class model_fs : public system_calls {
public:
  model_fs(bool unnamed, bool empty_path) : unnamed_files(unnamed), link_by_descriptor(empty_path) {}

  // A file there before the run.
  void put(const std::string& name, file_state f) {
    const int ino = next_ino++;
    files[ino] = f;
    before_files[ino] = f;
    names[name] = ino;
    before_names[name] = ino;
  }
  std::map<std::string, file_state> now() const {
    std::map<std::string, file_state> m;
    for (const auto& [n, ino] : names) m[n] = files.at(ino);
    return m;
  }

  std::vector<change> log;
  std::map<int, file_state> before_files;
  std::map<std::string, int> before_names;

  int open(const char* path, int flags, mode_t mode) override {
    const std::string p = norm(path);
    if ((flags & O_TMPFILE) == O_TMPFILE) {
      if (!unnamed_files) return fail(EOPNOTSUPP);
      if (p != ".") return fail(ENOENT);
      return descriptor(made(mode), false);
    }
    if (p == ".") return (flags & O_ACCMODE) == O_RDONLY ? descriptor(-1, true) : fail(EISDIR);
    if (flags & O_DIRECTORY) return fail(ENOTDIR);
    auto it = names.find(p);
    if (flags & O_CREAT) {
      if (it != names.end()) return (flags & O_EXCL) ? fail(EEXIST) : descriptor(it->second, false);
      const int ino = made(mode);
      names[p] = ino;
      log.push_back(change::of(change::create, ino, p));
      return descriptor(ino, false);
    }
    if (it == names.end()) return fail(ENOENT);
    return descriptor(it->second, false);
  }
  int close(int fd) override { return fds.erase(fd) ? 0 : fail(EBADF); }
  ssize_t read(int fd, void* p, std::size_t n) override {
    open_file* f = file(fd);
    if (!f || f->folder) return fail(EBADF);
    const std::string& d = files[f->ino].data;
    const std::size_t got = f->pos < d.size() ? std::min(n, d.size() - f->pos) : 0;
    std::memcpy(p, d.data() + f->pos, got);
    f->pos += got;
    return static_cast<ssize_t>(got);
  }
  ssize_t write(int fd, const void* p, std::size_t n) override {
    open_file* f = file(fd);
    if (!f || f->folder) return fail(EBADF);
    change c = change::of(change::write, f->ino);
    c.at = f->pos;
    c.bytes.assign(static_cast<const char*>(p), n);
    apply_write(files[f->ino].data, c);
    log.push_back(std::move(c));
    f->pos += n;
    return static_cast<ssize_t>(n);
  }
  off_t lseek(int fd, off_t offset, int whence) override {
    open_file* f = file(fd);
    if (!f || whence != SEEK_SET) return fail(EINVAL);
    f->pos = static_cast<std::size_t>(offset);
    return offset;
  }
  int fsync(int fd) override {
    open_file* f = file(fd);
    if (!f) return fail(EBADF);
    log.push_back(f->folder ? change::of(change::sync_folder) : change::of(change::fsync, f->ino));
    return 0;
  }
  int fchmod(int fd, mode_t mode) override {
    open_file* f = file(fd);
    if (!f || f->folder) return fail(EBADF);
    files[f->ino].mode = mode & 07777;
    change c = change::of(change::chmod, f->ino);
    c.mode = mode & 07777;
    log.push_back(c);
    return 0;
  }
  int fchown(int fd, uid_t, gid_t) override { return file(fd) ? 0 : fail(EBADF); }  // all files are root's
  int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) override {
    int ino = -1;
    if (flags & AT_EMPTY_PATH) {
      // As a kernel that lets only a privileged process link a descriptor.
      if (!link_by_descriptor || *from) return fail(ENOENT);
      open_file* f = file(from_dir);
      if (!f || f->folder) return fail(EBADF);
      ino = f->ino;
    } else if (std::strncmp(from, "/proc/self/fd/", 14) == 0) {
      // Without AT_SYMLINK_FOLLOW the link under /proc itself would be linked.
      open_file* f = file(std::atoi(from + 14));
      if (!f || f->folder || !(flags & AT_SYMLINK_FOLLOW)) return fail(ENOENT);
      ino = f->ino;
    } else {
      return fail(EXDEV);  // no other links in this test
    }
    if (from_dir != AT_FDCWD && !(flags & AT_EMPTY_PATH)) return fail(EBADF);
    if (to_dir != AT_FDCWD) return fail(EBADF);
    const std::string n = norm(to);
    if (names.count(n)) return fail(EEXIST);
    names[n] = ino;
    log.push_back(change::of(change::link, ino, n));
    return 0;
  }
  int rename(const char* from, const char* to) override {
    const std::string f = norm(from), t = norm(to);
    auto it = names.find(f);
    if (it == names.end()) return fail(ENOENT);
    const int ino = it->second;
    names.erase(it);
    names[t] = ino;
    change c = change::of(change::rename, ino, f);
    c.to = t;
    log.push_back(c);
    return 0;
  }
  int unlink(const char* path) override {
    const std::string p = norm(path);
    if (!names.erase(p)) return fail(ENOENT);
    log.push_back(change::of(change::unlink, -1, p));
    return 0;
  }
  int stat(const char* path, struct stat* st) override {
    const std::string p = norm(path);
    *st = {};
    st->st_dev = 1;
    if (p == ".") {
      st->st_mode = S_IFDIR | 0755;
      return 0;
    }
    auto it = names.find(p);
    if (it == names.end()) return fail(ENOENT);
    st->st_ino = static_cast<ino_t>(it->second);
    st->st_mode = S_IFREG | files[it->second].mode;
    st->st_size = static_cast<off_t>(files[it->second].data.size());
    return 0;
  }
  int lstat(const char* path, struct stat* st) override { return stat(path, st); }
  int fstat(int fd, struct stat* st) override {
    const open_file* f = file(fd);
    if (!f) return fail(EBADF);
    *st = {};
    st->st_dev = 1;
    if (f->folder) {
      st->st_mode = S_IFDIR | 0755;
      return 0;
    }
    st->st_ino = static_cast<ino_t>(f->ino);
    st->st_mode = S_IFREG | files[f->ino].mode;
    st->st_size = static_cast<off_t>(files[f->ino].data.size());
    return 0;
  }
  ssize_t readlink(const char*, char*, std::size_t) override { return fail(EINVAL); }
  // A file system that does not tell its type: the platform makes no room
  // ahead of the writes here, and so never cuts a file back.
  int ftruncate(int, off_t) override { return fail(ENOSYS); }
  int fstatfs(int, struct statfs*) override { return fail(ENOSYS); }
  int fallocate(int, int, off_t, off_t) override { return fail(EOPNOTSUPP); }
  int access(const char* path, int) override {
    if (std::strncmp(path, "/proc/self/fd/", 14) == 0) return file(std::atoi(path + 14)) ? 0 : fail(ENOENT);
    struct stat st;
    return stat(path, &st);
  }

  static void apply_write(std::string& data, const change& c) {
    if (data.size() < c.at + c.bytes.size()) data.resize(c.at + c.bytes.size());
    data.replace(c.at, c.bytes.size(), c.bytes);
  }

private:
  struct open_file {
    int ino;
    bool folder;
    std::size_t pos = 0;
  };

  static int fail(int e) {
    errno = e;
    return -1;
  }
  static std::string norm(std::string p) {
    while (p.size() > 2 && p.compare(0, 2, "./") == 0) p.erase(0, 2);
    return p;
  }
  int made(mode_t mode) {
    const int ino = next_ino++;
    files[ino] = {"", mode & 07777 & ~umask_bits};
    change c = change::of(change::make, ino);
    c.mode = files[ino].mode;
    log.push_back(c);
    return ino;
  }
  int descriptor(int ino, bool folder) {
    fds[next_fd] = {ino, folder};
    return next_fd++;
  }
  open_file* file(int fd) {
    auto it = fds.find(fd);
    return it == fds.end() ? nullptr : &it->second;
  }

  bool unnamed_files, link_by_descriptor;
  std::map<int, file_state> files;
  std::map<std::string, int> names;
  std::map<int, open_file> fds;
  int next_ino = 1, next_fd = 10;
};

// A change of name applied to a folder's names; a rename of a name the
// folder does not hold (its own change was lost) does nothing.
void apply_name_change(std::map<std::string, int>& names, const change& u) {
  if (u.what == change::create || u.what == change::link) names[u.name] = u.ino;
  if (u.what == change::unlink) names.erase(u.name);
  if (u.what == change::rename && names.count(u.name)) {
    names[u.to] = names[u.name];
    names.erase(u.name);
  }
}

// The folder a crash after the first n changes of the log leaves, for each
// choice of the changes of name since the folder's last sync that are kept:
// name -> the file as last synced. `unsynced_links` gets the names that
// links not yet synced gave.
std::vector<std::map<std::string, file_state>> crash_states(const model_fs& fs, std::size_t n,
                                                            std::set<std::string>& unsynced_links) {
  std::map<int, file_state> live = fs.before_files, synced = fs.before_files;
  std::map<std::string, int> names = fs.before_names;
  std::vector<change> unsynced;
  for (std::size_t i = 0; i < n; ++i) {
    const change& c = fs.log[i];
    switch (c.what) {
      case change::make: live[c.ino] = synced[c.ino] = {"", c.mode}; break;
      case change::write: model_fs::apply_write(live[c.ino].data, c); break;
      case change::chmod: live[c.ino].mode = c.mode; break;
      case change::fsync: synced[c.ino] = live[c.ino]; break;
      case change::sync_folder:
        for (const change& u : unsynced) apply_name_change(names, u);
        unsynced.clear();
        break;
      default: unsynced.push_back(c); break;
    }
  }
  unsynced_links.clear();
  for (const change& u : unsynced)
    if (u.what == change::link) unsynced_links.insert(u.name);
  std::vector<std::map<std::string, file_state>> states;
  for (unsigned keep = 0; keep < (1u << unsynced.size()); ++keep) {
    std::map<std::string, int> kept = names;
    for (std::size_t k = 0; k < unsynced.size(); ++k)
      if (keep & (1u << k)) apply_name_change(kept, unsynced[k]);
    std::map<std::string, file_state> s;
    for (const auto& [name, ino] : kept) s[name] = synced.at(ino);
    states.push_back(std::move(s));
  }
  return states;
}

const std::string directory =
    dirpage({cols({{0, "ABBOTT"}, {31, "Carl"}}), cols({{2, "1 Elm St"}, {31, "Dora"}}), sep,
             cols({{0, "BAKER"}, {31, "Eve"}}), cols({{2, "2 Oak Ave"}, {33, "Finn"}}), sep,
             cols({{0, "CRANE"}, {31, "Ida"}}), sep, cols({{0, "DUNN"}, {31, "Jo"}}), sep,
             cols({{0, "EVANS"}, {31, "Kay"}}), cols({{33, "Lee"}}), sep});

file_state old_file(const std::string& name, mode_t mode) {
  return {std::string("MGC\0\0", 5) + "the old cards of " + name, mode};
}

struct way {
  const char* why;
  bool unnamed_files;  // the file system makes O_TMPFILE files
  bool empty_path;     // the process may link a descriptor (AT_EMPTY_PATH)
};
const way ways[] = {
    {"unnamed, linked by its descriptor", true, true},
    {"unnamed, linked through /proc", true, false},
    {"named from the start", false, false},
};

struct run_case {
  const char* why;
  std::vector<std::string> args;
  std::map<std::string, file_state> old;  // the files before the run (dir.txt aside)
  std::vector<std::string> cards;         // the card files the run writes
};

TEST(crash, every_crash_leaves_each_card_file_old_or_new_and_whole) {
  const run_case cases[] = {
      {"an existing card file", {"dir.txt", "out.crd"}, {{"out.crd", old_file("out.crd", 0640)}}, {"out.crd"}},
      {"a new card file", {"dir.txt", "out.crd"}, {}, {"out.crd"}},
      {"three parts, two of them over old ones",
       {"--max-cards", "2", "dir.txt", "out.crd"},
       {{"out.crd", old_file("out.crd", 0644)},
        {"out-1.crd", old_file("out-1.crd", 0600)},
        {"out-2.crd", old_file("out-2.crd", 0640)}},
       {"out-1.crd", "out-2.crd", "out-3.crd"}},
  };
  for (const run_case& t : cases) {
    // What the run writes, from the platform that holds its files in memory.
    memory_platform mem;
    mem.files["dir.txt"] = directory;
    std::ostringstream mem_con;
    ASSERT_EQ(0, pewrol_run(t.args, mem, mem_con)) << mem_con.str();
    for (const way& w : ways) {
      SCOPED_TRACE(std::string(t.why) + ", " + w.why);
      model_fs fs(w.unnamed_files, w.empty_path);
      fs.put("dir.txt", {directory, 0644});
      for (const auto& [name, f] : t.old) fs.put(name, f);
      std::ostringstream con;
      {
        std::unique_ptr<platform> sys = posix_platform_over(fs);
        ASSERT_EQ(0, pewrol_run(t.args, *sys, con)) << con.str();
      }
      EXPECT_EQ(mem_con.str(), con.str());
      std::map<std::string, file_state> fresh;  // each card file as the run leaves it
      for (const std::string& c : t.cards) {
        ASSERT_EQ(1u, mem.files.count(c)) << c;
        fresh[c] = {mem.files[c], t.old.count(c) ? t.old.at(c).mode : 0666 & ~umask_bits};
        EXPECT_EQ(fresh[c], fs.now()[c]) << c << " after the run";
      }
      std::size_t links = 0;
      for (const change& c : fs.log) links += c.what == change::link;
      EXPECT_EQ(w.unnamed_files ? t.cards.size() : 0u, links) << "the new files took their names by linkat";

      std::string fault;
      std::size_t states = 0;
      for (std::size_t n = 0; n <= fs.log.size() && fault.empty(); ++n) {
        std::set<std::string> unsynced_links;
        for (const auto& s : crash_states(fs, n, unsynced_links)) {
          ++states;
          std::ostringstream why;
          for (const auto& [name, f] : t.old)  // a file the run does not write stays as it was
            if (std::find(t.cards.begin(), t.cards.end(), name) == t.cards.end() && (!s.count(name) || s.at(name) != f))
              why << name << " is not its old file; ";
          for (const std::string& c : t.cards) {
            const bool is_new = s.count(c) && s.at(c) == fresh[c];
            const bool is_old = t.old.count(c) ? s.count(c) && s.at(c) == t.old.at(c) : !s.count(c);
            if (n == fs.log.size() ? !is_new : !is_new && !is_old)
              why << c << (s.count(c) ? " holds " + describe(s.at(c)) : " is gone") << "; ";
          }
          for (const auto& [name, f] : s) {
            if (name == "dir.txt" || t.old.count(name) || fresh.count(name)) continue;
            const bool allowed = name.rfind(".pewrol-", 0) == 0 && (!w.unnamed_files || unsynced_links.count(name));
            if (!allowed) why << name << " is left beside the card file; ";
          }
          if (!why.str().empty()) {
            fault = "a crash after change " + std::to_string(n) + " of " + std::to_string(fs.log.size()) + ": " +
                    why.str();
            break;
          }
        }
      }
      EXPECT_EQ("", fault);
      EXPECT_GT(states, fs.log.size()) << "some crashes leave more than one state";
    }
  }
}

}  // namespace
