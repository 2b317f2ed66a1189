// replace_test.cpp - how the program replaces a card file, end to end: what it
// keeps of the old file, links, devices and FIFOs, files the user may not
// write, interrupts, and several runs at once.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <linux/magic.h>
#include <random>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cardcheck.h"
#include "cli/driver.h"
#include "fixture.h"
#include "platform/posix.h"

using namespace pewrol;

namespace {
namespace fs = std::filesystem;

const std::string sample = read_file(PEWROL_SOURCE "/examples/stmarks.txt");
const std::string sample_cards = read_file(PEWROL_SOURCE "/tests/golden/sample/out/stmarks.crd");
const std::string sample_csv = read_file(PEWROL_SOURCE "/tests/golden/export-sample-csv/out/stmarks.csv");
const std::string old_cards = std::string("MGC\0\0", 5) + "the old cards";
// A household without a separator: the run ends with status 2 after reading it.
const std::string broken = dirpage({cols({{0, "DOE"}, {31, "Jan"}}), cols({{2, "1 Main St"}, {33, "Kim"}}),
                                    cols({{2, "x"}}), "   " + std::string(60, 'y')});

struct spawn_opts {
  std::string dir;             // the folder it runs in
  int in = -1;                 // standard input, when not inherited
  mode_t umask_to = 022;
  int ignore = 0;              // a signal ignored from the start, as nohup does
  rlim_t max_files = 0;        // the descriptors it may have open, when not 0
  std::vector<std::string> prefix;  // a program that runs pewrol, such as setpriv
};

spawn_opts at(const scratch& s) {
  spawn_opts o;
  o.dir = s.dir.string();
  return o;
}

struct child {
  pid_t pid = -1;
  int out = -1;  // its standard output
};

child start(const std::vector<std::string>& args, const spawn_opts& o) {
  std::vector<std::string> argv = o.prefix;
  argv.push_back(PEWROL_BIN);
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  int p[2];
  if (pipe(p) != 0) return {};
  child c;
  c.pid = fork();
  if (c.pid == 0) {
    dup2(p[1], 1);
    close(p[0]);
    close(p[1]);
    if (o.in >= 0) dup2(o.in, 0);
    if (chdir(o.dir.c_str()) != 0) _exit(127);
    umask(o.umask_to);
    if (o.ignore) signal(o.ignore, SIG_IGN);
    if (o.max_files) {
      const rlimit lim{o.max_files, o.max_files};
      if (setrlimit(RLIMIT_NOFILE, &lim) != 0) _exit(127);
    }
    execvp(cargv[0], cargv.data());
    _exit(127);
  }
  close(p[1]);
  c.out = p[0];
  return c;
}

struct result {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
};

result finish(child c) {
  result r;
  char buf[4096];
  for (ssize_t n; (n = read(c.out, buf, sizeof buf)) > 0;) r.out.append(buf, static_cast<std::size_t>(n));
  close(c.out);
  int ws = 0;
  waitpid(c.pid, &ws, 0);
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  return r;
}

result pewrol(const std::vector<std::string>& args, const spawn_opts& o) { return finish(start(args, o)); }

std::string tail(const std::string& out) {  // the console output after the banner
  return out.substr(std::min(out.find('\n') + 1, out.size()));
}

void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

mode_t mode_of(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(replace, keeps_the_mode_of_the_old_file) {
  for (mode_t m : {0600, 0640, 0604, 0660, 0400}) {
    SCOPED_TRACE(m);
    scratch s;
    put(s / "dir.txt", sample);
    put(s / "out.crd", old_cards);
    chmod((s / "out.crd").c_str(), m);
    result r = pewrol({"dir.txt", "out.crd"}, at(s));
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_EQ(sample_cards, read_file(s / "out.crd"));
    EXPECT_EQ(m, mode_of(s / "out.crd"));
    EXPECT_EQ((std::set<std::string>{"dir.txt", "out.crd"}), names_in(s.dir));
  }
}

TEST(replace, new_card_file_gets_the_mode_for_new_files) {
  for (mode_t mask : {022, 077, 002, 027}) {
    SCOPED_TRACE(mask);
    scratch s;
    put(s / "dir.txt", sample);
    spawn_opts o = at(s);
    o.umask_to = mask;
    ASSERT_EQ(0, pewrol({"dir.txt", "out.crd"}, o).status);
    EXPECT_EQ(0666 & ~mask, mode_of(s / "out.crd"));
  }
}

TEST(replace, keeps_owner_and_group_where_allowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  scratch s;
  put(s / "dir.txt", sample);
  put(s / "out.crd", old_cards);
  ASSERT_EQ(0, chown((s / "out.crd").c_str(), 65534, 65534));
  ASSERT_EQ(0, pewrol({"dir.txt", "out.crd"}, at(s)).status);
  struct stat st {};
  ASSERT_EQ(0, stat((s / "out.crd").c_str(), &st));
  EXPECT_EQ(65534u, st.st_uid);
  EXPECT_EQ(65534u, st.st_gid);
}

// Runs as the unprivileged user 65534, where root can make that happen.
std::vector<std::string> as_nobody() {
  if (geteuid() != 0 || system("setpriv --version >/dev/null 2>&1") != 0) return {};
  return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

TEST(replace, refuses_a_card_file_the_user_may_not_write) {
  const auto prefix = as_nobody();
  if (prefix.empty()) GTEST_SKIP() << "needs root and setpriv (util-linux) to run as an unprivileged user";
  const struct {
    const char* why;
    mode_t mode;
    bool nobody_owns;
    bool refused;
  } cases[] = {
      {"read-only for its owner", 0444, true, true},
      {"another user's file", 0644, false, true},
      {"writable for its owner", 0644, true, false},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    scratch s;
    chmod(s.dir.c_str(), 0777);  // the folder takes new files from anyone
    put(s / "dir.txt", sample);
    chmod((s / "dir.txt").c_str(), 0644);
    put(s / "out.crd", old_cards);
    if (t.nobody_owns) {
      ASSERT_EQ(0, chown((s / "out.crd").c_str(), 65534, 65534));
    }
    chmod((s / "out.crd").c_str(), t.mode);
    spawn_opts o = at(s);
    o.prefix = prefix;
    result r = pewrol({"dir.txt", "out.crd"}, o);
    if (t.refused) {
      EXPECT_EQ(3, r.status);
      EXPECT_EQ("Couldn't create out.crd\n  " + status::from_errno(EACCES).reason() + "\n", tail(r.out));
      EXPECT_EQ(old_cards, read_file(s / "out.crd"));
    } else {
      EXPECT_EQ(0, r.status) << r.out;
      EXPECT_EQ(sample_cards, read_file(s / "out.crd"));
    }
    EXPECT_EQ((std::set<std::string>{"dir.txt", "out.crd"}), names_in(s.dir));
  }
  // A folder the user may not write takes no new file beside the card file.
  scratch s;
  put(s / "dir.txt", sample);
  chmod(s.dir.c_str(), 0755);
  spawn_opts o = at(s);
  o.prefix = prefix;
  result r = pewrol({"dir.txt", "out.crd"}, o);
  EXPECT_EQ(3, r.status);
  EXPECT_EQ("Couldn't create out.crd\n  " + status::from_errno(EACCES).reason() + "\n", tail(r.out));
}

TEST(replace, writes_through_symbolic_links) {
  const struct {
    const char* why;
    std::vector<std::pair<std::string, std::string>> links;  // name, where it points
    bool target_exists;
  } cases[] = {
      {"one link to another folder", {{"out.crd", "shared/cards.crd"}}, true},
      {"a chain of links", {{"out.crd", "a.lnk"}, {"a.lnk", "shared/b.lnk"}, {"shared/b.lnk", "cards.crd"}}, true},
      {"a dangling link creates its target", {{"out.crd", "shared/cards.crd"}}, false},
      {"an absolute link", {{"out.crd", "@/shared/cards.crd"}}, true},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    scratch s;
    fs::create_directory(s.dir / "shared");
    put(s / "dir.txt", sample);
    if (t.target_exists) {
      put(s / "shared/cards.crd", old_cards);
      chmod((s / "shared/cards.crd").c_str(), 0640);
    }
    for (const auto& [name, to] : t.links)
      fs::create_symlink(to[0] == '@' ? s.dir.string() + to.substr(1) : to, s.dir / name);
    result r = pewrol({"dir.txt", "out.crd"}, at(s));
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_EQ(sample_cards, read_file(s / "shared/cards.crd"));
    for (const auto& l : t.links) EXPECT_TRUE(fs::is_symlink(s.dir / l.first)) << l.first << " stays a link";
    if (t.target_exists) {
      EXPECT_EQ(0640u, mode_of(s / "shared/cards.crd"));
    }
    std::set<std::string> shared = names_in(s.dir / "shared");
    for (const auto& n : shared) EXPECT_TRUE(n == "cards.crd" || n == "b.lnk") << n << " is left behind";
  }
}

TEST(replace, card_file_name_as_long_as_the_folder_allows) {
  scratch s;
  const std::string name = std::string(251, 'c') + ".crd";  // 255 bytes
  put(s / "dir.txt", sample);
  put(s / name, old_cards);
  result r = pewrol({"dir.txt", name}, at(s));
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_EQ(sample_cards, read_file(s / name));
}

// Reads a FIFO to its end on another thread.
std::future<std::string> drain(const std::string& fifo) {
  return std::async(std::launch::async, [fifo] {
    std::string got;
    int fd = open(fifo.c_str(), O_RDONLY);
    if (fd < 0) return got;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return got;
  });
}

TEST(replace, fifo_gets_the_cards_and_stays_a_fifo) {
  // An export into a regular file is written as it goes; into a FIFO it too
  // waits for the run's end. The run that fails does so after more of an
  // export than is written out at a time (a quarter of a MiB).
  std::string failing;
  for (int i = 0; i < 60; ++i) failing += sample;
  failing += broken;
  const struct {
    std::vector<std::string> options;
    const std::string& written;
  } outputs[] = {{{}, sample_cards}, {{"--format", "csv"}, sample_csv}};
  for (const auto& o : outputs)
    for (bool good : {true, false}) {
      SCOPED_TRACE(o.options.empty() ? "card file" : o.options[1]);
      SCOPED_TRACE(good ? "a run that succeeds" : "a run that fails writes nothing");
      scratch s;
      put(s / "dir.txt", good ? sample : failing);
      ASSERT_EQ(0, mkfifo((s / "out.crd").c_str(), 0600));
      auto got = drain(s / "out.crd");
      std::vector<std::string> args = o.options;
      args.insert(args.end(), {"dir.txt", "out.crd"});
      result r = pewrol(args, at(s));
      EXPECT_EQ(good ? 0 : 2, r.status) << r.out;
      EXPECT_EQ(good ? o.written : "", got.get());
      struct stat st {};
      ASSERT_EQ(0, lstat((s / "out.crd").c_str(), &st));
      EXPECT_TRUE(S_ISFIFO(st.st_mode));
      EXPECT_EQ((std::set<std::string>{"dir.txt", "out.crd"}), names_in(s.dir));
    }
}

TEST(replace, character_device_is_written_not_replaced) {
  scratch s;
  put(s / "dir.txt", sample);
  if (mknod((s / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  result r = pewrol({"dir.txt", "null"}, at(s));
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("Done!\n", tail(r.out));
  struct stat st {};
  ASSERT_EQ(0, lstat((s / "null").c_str(), &st));
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device node stays";
  EXPECT_EQ((std::set<std::string>{"dir.txt", "null"}), names_in(s.dir));
}

TEST(replace, refuses_sockets_and_block_devices) {
  scratch s;
  put(s / "dir.txt", sample);
  std::vector<std::string> names;
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sp = s / "sock.crd";
  if (sp.size() < sizeof addr.sun_path) {
    std::strcpy(addr.sun_path, sp.c_str());
    if (bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) names.push_back("sock.crd");
  }
  if (mknod((s / "block.crd").c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0) names.push_back("block.crd");
  ASSERT_FALSE(names.empty()) << "neither a socket nor a block device could be made";
  for (const auto& n : names) {
    SCOPED_TRACE(n);
    result r = pewrol({"dir.txt", n}, at(s));
    EXPECT_EQ(3, r.status);
    const std::string reason = n == "sock.crd" ? "It is a socket or another kind of file that cannot hold a card file"
                                               : "It is a block device, which pewrol never writes onto";
    EXPECT_EQ("Couldn't create " + n + "\n  " + reason + "\n", tail(r.out)) << "the reason says what the file is";
  }
  close(sock);
  std::set<std::string> want{"dir.txt"};
  want.insert(names.begin(), names.end());
  EXPECT_EQ(want, names_in(s.dir));
}

// The new card file a running pewrol holds open in the folder `d`, as /proc
// names it: ".pewrol-XXXXXX", or "#INODE (deleted)" for an unnamed one. Empty
// when none appears within five seconds.
std::string new_file_open(pid_t pid, const fs::path& d) {
  const std::string proc = "/proc/" + std::to_string(pid) + "/fd";
  const std::string in = d.string() + "/";
  for (int i = 0; i < 500; ++i) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(proc, ec)) {
      const std::string to = fs::read_symlink(e.path(), ec).string();
      if (!ec && to.rfind(in, 0) == 0 && to.find(".fifo") == std::string::npos) return to.substr(in.size());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

// The system's calls, but a file system that makes no unnamed files: the
// new card file is made with its name, as on file systems without O_TMPFILE.
class no_unnamed_files : public real_calls {
public:
  int open(const char* path, int flags, mode_t mode) override {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
      errno = EOPNOTSUPP;
      return -1;
    }
    return real_calls::open(path, flags, mode);
  }
};

// A run as the program makes it, in a process of its own, but over a file
// system without unnamed files.
child start_without_unnamed_files(const std::vector<std::string>& args, const spawn_opts& o) {
  child c;
  c.pid = fork();
  if (c.pid == 0) {
    if (chdir(o.dir.c_str()) != 0) _exit(127);
    remove_on_interrupt();
    no_unnamed_files calls;
    std::ostringstream con;
    _exit(pewrol_run(args, *posix_platform_over(calls), con));
  }
  c.out = open("/dev/null", O_RDONLY);  // finish() reads it to its end at once
  return c;
}

TEST(replace, interrupt_leaves_the_old_file_and_nothing_else) {
  for (bool unnamed : {true, false}) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(unnamed ? "unnamed new file, " : "named new file, ") + strsignal(sig));
      scratch s;
      put(s / "out.crd", old_cards);
      ASSERT_EQ(0, mkfifo((s / "dir.fifo").c_str(), 0600));
      child c = unnamed ? start({"dir.fifo", "out.crd"}, at(s))
                        : start_without_unnamed_files({"dir.fifo", "out.crd"}, at(s));
      int w = open((s / "dir.fifo").c_str(), O_WRONLY);  // waits for pewrol to open it
      ASSERT_GE(w, 0);
      ASSERT_EQ(static_cast<ssize_t>(sample.size() / 2), write(w, sample.data(), sample.size() / 2));
      const std::string made = new_file_open(c.pid, s.dir);
      ASSERT_NE("", made) << "pewrol made no new card file";
      if (unnamed) {
        EXPECT_EQ('#', made[0]) << made;
        EXPECT_EQ((std::set<std::string>{"dir.fifo", "out.crd"}), names_in(s.dir)) << "no name while it is written";
      } else {
        EXPECT_EQ(0u, made.rfind(".pewrol-", 0)) << made;
      }
      kill(c.pid, sig);
      result r = finish(c);
      close(w);
      EXPECT_EQ(128 + sig, r.status) << "ends by the signal itself";
      EXPECT_EQ(old_cards, read_file(s / "out.crd"));
      EXPECT_EQ((std::set<std::string>{"dir.fifo", "out.crd"}), names_in(s.dir));
    }
  }
}

TEST(replace, an_interrupt_ignored_at_start_stays_ignored) {
  scratch s;
  ASSERT_EQ(0, mkfifo((s / "dir.fifo").c_str(), 0600));
  spawn_opts o = at(s);
  o.ignore = SIGHUP;
  child c = start({"dir.fifo", "out.crd"}, o);
  int w = open((s / "dir.fifo").c_str(), O_WRONLY);
  ASSERT_GE(w, 0);
  ASSERT_EQ(static_cast<ssize_t>(sample.size() / 2), write(w, sample.data(), sample.size() / 2));
  ASSERT_NE("", new_file_open(c.pid, s.dir));
  kill(c.pid, SIGHUP);
  const std::string rest = sample.substr(sample.size() / 2);
  ASSERT_EQ(static_cast<ssize_t>(rest.size()), write(w, rest.data(), rest.size()));
  close(w);
  result r = finish(c);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(sample_cards, read_file(s / "out.crd"));
}

TEST(replace, more_parts_than_the_process_may_hold_open) {
  // Each part waits, unnamed, with a descriptor of its own until all are
  // written: past the limit the oldest takes its name early.
  scratch s;
  std::string d = heading();
  constexpr int households = 40;
  for (int k = 0; k < households; ++k) d += cols({{0, "H" + std::to_string(100 + k)}, {31, "Ann"}}) + "\n" + sep + "\n";
  put(s / "dir.txt", d + "Church use only\n");
  spawn_opts o = at(s);
  o.max_files = 16;
  result r = pewrol({"--max-cards", "1", "dir.txt", "out.crd"}, o);
  ASSERT_EQ(0, r.status) << r.out;
  std::set<std::string> want{"dir.txt"};
  for (int k = 1; k <= households; ++k) {
    const std::string part = "out-" + std::to_string(k) + ".crd";
    want.insert(part);
    std::vector<card_read> got;
    ASSERT_EQ("", check_cardfile(read_file(s / part), &got)) << part;
    ASSERT_EQ(1u, got.size()) << part;
    EXPECT_EQ("H" + std::to_string(99 + k), got[0].index.substr(0, 4)) << part;
  }
  EXPECT_EQ(want, names_in(s.dir));
}

// A folder for card files on the disk (the build tree's) and one on tmpfs.
std::vector<fs::path> card_folders() {
  std::vector<fs::path> v{fs::path(PEWROL_BUILD_DIR) / ("hard-stop-" + std::to_string(getpid()))};
  if (fs::is_directory("/dev/shm")) v.push_back(fs::path("/dev/shm") / ("pewrol-hard-stop-" + std::to_string(getpid())));
  return v;
}

std::string fs_type(const fs::path& d) {
  struct statfs f {};
  if (statfs(d.c_str(), &f) != 0) return "?";
  return f.f_type == TMPFS_MAGIC ? "tmpfs" : f.f_type == EXT4_SUPER_MAGIC ? "ext4" : "fs " + std::to_string(f.f_type);
}

TEST(replace, a_hard_stop_leaves_the_old_or_the_new_file_and_nothing_else) {
  // SIGKILL at random moments of a large conversion: whatever the moment, the
  // card file is the old one or the new one, whole, and alone in its folder;
  // only a kill between the new file's naming and its rename (a few
  // microseconds, longer on a busy machine) leaves it, whole, beside the old.
  // A few runs at once, each in a folder of its own, keep the test short.
  scratch s;
  const std::string dir = s / "dir.txt";
  ASSERT_EQ(0, std::system((std::string(PEWROL_GENDIR) + " 65535 " + dir + " >/dev/null").c_str()));
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 gen(seed);
  constexpr int kills = 12, at_once = 4;
  for (const fs::path& folder : card_folders()) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    SCOPED_TRACE(folder.string() + " on " + fs_type(folder));
    // A whole run first: the new cards, and how long a run takes.
    spawn_opts o;
    o.dir = folder.string();
    put(folder / "out.crd", old_cards);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(0, pewrol({dir, "out.crd"}, o).status);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
    const std::string new_cards = read_file(folder / "out.crd");
    ASSERT_EQ("", check_cardfile(new_cards));
    fs::remove(folder / "out.crd");
    // Half the kills anywhere in the run, half in its last fifth, where the
    // card file is written, synced and put in place.
    std::uniform_int_distribution<long long> anywhere(0, whole.count()), late(whole.count() * 4 / 5, whole.count() * 21 / 20);
    int killed = 0, left_old = 0, between_link_and_rename = 0;
    for (int k = 0; k < kills; k += at_once) {
      struct run {
        spawn_opts where;
        std::chrono::microseconds at;
        child c;
      };
      std::vector<run> runs;
      for (int i = 0; i < at_once; ++i) {
        run r;
        r.where.dir = (folder / ("run" + std::to_string(k + i))).string();
        fs::create_directory(r.where.dir);
        put(r.where.dir + "/out.crd", old_cards);
        r.at = std::chrono::microseconds(i % 2 ? late(gen) : anywhere(gen));
        runs.push_back(r);
      }
      const auto start_all = std::chrono::steady_clock::now();
      for (run& r : runs) r.c = start({dir, "out.crd"}, r.where);
      std::sort(runs.begin(), runs.end(), [](const run& x, const run& y) { return x.at < y.at; });
      for (run& r : runs) {
        std::this_thread::sleep_until(start_all + r.at);
        kill(r.c.pid, SIGKILL);
      }
      for (run& r : runs) {
        SCOPED_TRACE(r.where.dir + ", killed at " + std::to_string(r.at.count()) + " us");
        killed += finish(r.c).status == 128 + SIGKILL;
        const std::string now = read_file(r.where.dir + "/out.crd");
        left_old += now == old_cards;
        EXPECT_TRUE(now == old_cards || now == new_cards) << now.size() << " bytes";
        std::set<std::string> names = names_in(r.where.dir);
        // The one moment that can leave something: the new file named, whole
        // and synced, but not yet renamed onto the old one.
        if (names.size() == 2 && now == old_cards) {
          names.erase("out.crd");
          const std::string left = *names.begin();
          EXPECT_EQ(0u, left.rfind(".pewrol-", 0)) << left;
          EXPECT_EQ(new_cards, read_file(r.where.dir + "/" + left)) << left << " is not the whole new card file";
          ++between_link_and_rename;
          continue;
        }
        EXPECT_EQ(std::set<std::string>{"out.crd"}, names);
      }
    }
    EXPECT_GT(killed, 0) << "no run was stopped before its end";
    std::cout << fs_type(folder) << ": a whole run " << whole.count() / 1000 << " ms; " << killed << " of " << kills
              << " runs killed, " << left_old << " of them before the new card file took its name, "
              << between_link_and_rename << " between its naming and the rename\n";
    fs::remove_all(folder);
  }
}

TEST(replace, concurrent_runs_each_leave_one_whole_card_file) {
  scratch s;
  // Each run its own directory: one household more than the one before.
  std::vector<std::string> dirs;
  for (int i = 0; i < 4; ++i) {
    std::string d = heading();
    for (int k = 0; k <= i; ++k)
      d += cols({{0, "RUN" + std::to_string(i)}, {31, "H" + std::to_string(k)}}) + "\n" + sep + "\n";
    d += "Church use only\n";
    dirs.push_back("dir" + std::to_string(i) + ".txt");
    put(s / dirs.back(), d);
  }
  put(s / "out.crd", old_cards);
  std::vector<child> kids;
  for (const auto& d : dirs) kids.push_back(start({d, "out.crd"}, at(s)));
  for (auto& c : kids) EXPECT_EQ(0, finish(c).status);
  std::vector<card_read> got;
  ASSERT_EQ("", check_cardfile(read_file(s / "out.crd"), &got));
  ASSERT_FALSE(got.empty());
  const std::string run = got[0].index.substr(0, 4);
  for (const auto& c : got) EXPECT_EQ(run, c.index.substr(0, 4)) << "cards of one run only";
  EXPECT_EQ(static_cast<std::size_t>(got[0].index[3] - '0' + 1), got.size());
  std::set<std::string> want(dirs.begin(), dirs.end());
  want.insert("out.crd");
  EXPECT_EQ(want, names_in(s.dir));
}
}  // namespace
