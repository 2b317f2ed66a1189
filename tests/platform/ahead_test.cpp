// ahead_test.cpp - the new card file's room made on a second thread while the
// cards are made: the file comes out as without it, whatever fails.
//
// The conversions run on the POSIX platform over the system's own calls, a few
// of them changed: the file system's type as a test chooses, and the calls
// that make room and cut a file back recorded (and failed where a case asks),
// so that the code tested is the code that runs.
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cardcheck.h"
#include "cli/driver.h"
#include "fixture.h"
#include "platform/memory.h"
#include "platform/posix.h"

using namespace pewrol;

namespace {
namespace fs = std::filesystem;

// `n` households of two address lines and two children, ten to a page: a
// card file of some 100 bytes a household.
std::string households(int n) {
  std::string d;
  for (int h = 0; h < n; h += 10) {
    d += heading();
    for (int k = h; k < std::min(n, h + 10); ++k) {
      const std::string no = std::to_string(k);
      d += cols({{0, "SURNAME" + no}, {31, "Head" + no}}) + "\n";
      d += cols({{2, no + " Long Meadow Road"}, {31, "Spouse"}, {45, "Child" + no}}) + "\n";
      d += cols({{2, "Springfield, IL 62704"}, {45, "Other" + no}}) + "\n";
      d += sep + "\n";
    }
    d += "Church use only: ____ checked\n";
  }
  return d;
}

// Some 3.2 MiB of cards: the room is asked for from 2 MiB on.
const std::string big = households(32000);
// A household without a separator after them: the run ends with status 2
// once the room is being made.
const std::string big_then_broken =
    big + dirpage({cols({{0, "DOE"}, {31, "Jan"}}), cols({{2, "1 Main St"}, {33, "Kim"}}), cols({{2, "x"}}),
                   "   " + std::string(60, 'y')});
const std::string old_small = std::string("MGC\0\0", 5) + "the old cards";

// The card file `text` makes, from the platform that holds its files in memory.
std::string cards_of(const std::string& text) {
  memory_platform mem;
  mem.files["dir.txt"] = text;
  std::ostringstream con;
  EXPECT_EQ(0, pewrol_run({"dir.txt", "out.crd"}, mem, con)) << con.str();
  return mem.files["out.crd"];
}

// The system's calls, with the file system's type chosen and the calls of
// the room and the cut recorded, and failed on demand.
class watched_calls : public real_calls {
public:
  std::uint32_t fs_type = TMPFS_MAGIC;  // what fstatfs() says
  int fail_room_from = 0;               // fallocate() fails from this call on (ENOSPC); 0: never
  bool fail_cut = false;                // ftruncate() fails (EIO)
  int fail_write_at = 0;                // this write() to the new card file fails (ENOSPC); 0: none

  // What the calls did. The room comes from the second thread.
  std::mutex m;
  int room_calls = 0;
  std::uint64_t room_end = 0;           // the furthest byte of room made
  std::vector<off_t> cuts;              // ftruncate() lengths
  int writes = 0;                       // write() calls to files (not the standard streams)

  int fstatfs(int fd, struct statfs* st) override {
    const int r = real_calls::fstatfs(fd, st);
    if (r == 0) st->f_type = static_cast<decltype(st->f_type)>(fs_type);
    return r;
  }
  int fallocate(int fd, int mode, off_t at, off_t n) override {
    std::lock_guard<std::mutex> lock(m);
    if (++room_calls >= fail_room_from && fail_room_from) {
      errno = ENOSPC;
      return -1;
    }
    int r = real_calls::fallocate(fd, mode, at, n);
    // A file system here without fallocate: the file made as long, as mode 0
    // does.
    struct stat st;
    if (r != 0 && errno == EOPNOTSUPP && ::fstat(fd, &st) == 0)
      r = st.st_size < at + n ? ::ftruncate(fd, at + n) : 0;
    if (r == 0) room_end = std::max(room_end, static_cast<std::uint64_t>(at + n));
    return r;
  }
  ssize_t write(int fd, const void* p, std::size_t n) override {
    if (fd > 2 && ++writes == fail_write_at) {
      errno = ENOSPC;
      return -1;
    }
    return real_calls::write(fd, p, n);
  }
  int ftruncate(int fd, off_t n) override {
    std::lock_guard<std::mutex> lock(m);
    cuts.push_back(n);
    if (fail_cut) {
      errno = EIO;
      return -1;
    }
    return real_calls::ftruncate(fd, n);
  }
};

struct run {
  int status = -1;
  std::string out;
};

run convert_over(watched_calls& calls, const scratch& s) {
  run r;
  std::ostringstream con;
  {
    std::unique_ptr<platform> sys = posix_platform_over(calls);
    r.status = pewrol_run({s / "dir.txt", s / "out.crd"}, *sys, con);
  }
  r.out = con.str();
  return r;
}

// Where two files' bytes differ, said briefly: empty when they are the same.
// (A test framework's own account of two megabytes apart takes too long.)
std::string difference(const std::string& want, const std::string& got) {
  if (want == got) return "";
  const auto at = std::mismatch(want.begin(), want.end(), got.begin(), got.end()).first - want.begin();
  return std::to_string(got.size()) + " bytes for " + std::to_string(want.size()) + ", the first other at " +
         std::to_string(at);
}

TEST(ahead, room_made_while_the_cards_come_leaves_the_card_file_to_the_byte_whatever_fails) {
  const std::string want = cards_of(big);
  ASSERT_GT(want.size(), std::size_t(5) << 19) << "the cards must reach well past 2 MiB";
  const struct {
    const char* why;
    std::string text;
    std::uint32_t fs_type;
    int fail_room_from;
    int fail_write_at;
    int status;
    bool room;  // room is made ahead (asked for, where the content ends the run)
  } cases[] = {
      {"tmpfs: room made for the cards as they come", big, TMPFS_MAGIC, 0, 0, 0, true},
      {"no room to be had from the start", big, TMPFS_MAGIC, 1, 0, 0, false},
      {"the room runs out after two steps", big, TMPFS_MAGIC, 3, 0, 0, true},
      {"a write into the room fails: the run fails, the old file stays", big, TMPFS_MAGIC, 0, 3, 3, true},
      {"the content ends the run while the room is made", big_then_broken, TMPFS_MAGIC, 0, 0, 2, true},
      {"another file system takes its pages as cheaply: no room", big, EXT4_SUPER_MAGIC, 0, 0, 0, false},
      {"a card file under 2 MiB: no room", households(15000), TMPFS_MAGIC, 0, 0, 0, false},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    scratch s;
    { std::ofstream(s / "dir.txt", std::ios::binary) << t.text; }
    { std::ofstream(s / "out.crd", std::ios::binary) << old_small; }
    watched_calls calls;
    calls.fs_type = t.fs_type;
    calls.fail_room_from = t.fail_room_from;
    calls.fail_write_at = t.fail_write_at;
    const run r = convert_over(calls, s);
    EXPECT_EQ(t.status, r.status) << r.out;
    // A run the content ends stops the room at once: how far it came depends
    // on the second thread's pace.
    if (t.status != 2) {
      EXPECT_EQ(t.room, calls.room_end > 0) << "room made ahead";
    }
    if (t.status == 0) {
      const std::string got = read_file(s / "out.crd");
      EXPECT_EQ("", difference(t.text == big ? want : cards_of(t.text), got)) << "the card file, to the byte";
      EXPECT_EQ("", check_cardfile(got, nullptr));
      // All that was asked for is made before the writes begin, unless the
      // room ran out: the cards as far as they reached, about a step of 512
      // KiB from their end, and never past it, so that nothing is cut back.
      EXPECT_LE(calls.room_end, got.size());
      if (t.room && !t.fail_room_from) {
        EXPECT_GE(calls.room_end + (std::size_t(1) << 20), got.size());
      }
      EXPECT_EQ(std::vector<off_t>{}, calls.cuts);
      EXPECT_NE(std::string::npos, r.out.find("Done!"));
    } else {
      EXPECT_EQ("", difference(old_small, read_file(s / "out.crd"))) << "the old card file, whole";
      EXPECT_EQ(std::string::npos, r.out.find("Done!"));
    }
    if (t.fail_write_at) {
      EXPECT_NE(std::string::npos, r.out.find("Write failed on " + s / "out.crd")) << r.out;
    }
    EXPECT_EQ((std::set<std::string>{"dir.txt", "out.crd"}), names_in(s.dir)) << "nothing else left";
  }
}

// The output's side of the room: room asked for and not written is cut
// back at sync(), so that the file holds what was written to the byte; a
// failed cut fails the sync, and the new file goes with the output.
TEST(ahead, room_past_the_writes_is_cut_back_or_the_sync_fails) {
  for (bool fail_cut : {false, true}) {
    SCOPED_TRACE(fail_cut ? "the cut fails" : "the cut is made");
    scratch s;
    watched_calls calls;
    calls.fail_cut = fail_cut;
    {
      std::unique_ptr<platform> sys = posix_platform_over(calls);
      opened<output> out = sys->create(s / "out.crd");
      ASSERT_TRUE(out.file) << out.why.reason();
      out.file->make_room(std::uint64_t(3) << 20);
      const std::string bytes = "MGC\0\0";
      ASSERT_TRUE(out.file->write(bytes.data(), bytes.size()).ok());
      const status synced = out.file->sync();
      EXPECT_EQ(!fail_cut, synced.ok()) << synced.reason();
      EXPECT_EQ(std::uint64_t(3) << 20, calls.room_end) << "all that was asked for, before the first write";
      EXPECT_EQ(std::vector<off_t>{static_cast<off_t>(bytes.size())}, calls.cuts);
      if (synced.ok()) {
        ASSERT_TRUE(out.file->commit().ok());
        EXPECT_EQ(bytes, read_file(s / "out.crd"));
      }
    }
    EXPECT_EQ(fail_cut ? std::set<std::string>{} : std::set<std::string>{"out.crd"}, names_in(s.dir))
        << "nothing left of a file that failed";
  }
}

// The mask of signals of each of the process's threads but its first, from
// /proc; empty when it has none.
std::vector<std::uint64_t> second_threads_masks(pid_t pid) {
  std::vector<std::uint64_t> masks;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(tasks, ec)) {
    if (e.path().filename() == std::to_string(pid)) continue;
    std::ifstream st(e.path() / "status");
    for (std::string line; std::getline(st, line);)
      if (line.rfind("SigBlk:", 0) == 0) masks.push_back(std::stoull(line.substr(7), nullptr, 16));
  }
  return masks;
}

// An interrupt while the room is made ahead: the thread that makes it takes
// no signal, the handler runs on the run's own thread, and the old file stays
// with nothing beside it.
TEST(ahead, an_interrupt_while_room_is_made_leaves_the_old_file_and_nothing_else) {
  scratch s;
  { std::ofstream(s / "out.crd", std::ios::binary) << old_small; }
  ASSERT_EQ(0, mkfifo((s / "dir.fifo").c_str(), 0600));
  const pid_t pid = fork();
  if (pid == 0) {
    // The program's own calls but for a file system that says it is tmpfs,
    // whatever the scratch folder is on.
    remove_on_interrupt();
    static watched_calls calls;
    std::ostringstream con;
    _exit(pewrol_run({s / "dir.fifo", s / "out.crd"}, *posix_platform_over(calls), con));
  }
  const int w = open((s / "dir.fifo").c_str(), O_WRONLY);  // waits for the run to open it
  ASSERT_GE(w, 0);
  // Most of the directory, and then nothing: the run waits for more with
  // its room being made.
  const std::string part = big.substr(0, big.size() * 3 / 4);
  for (std::size_t at = 0; at < part.size();) {
    const ssize_t n = write(w, part.data() + at, part.size() - at);
    ASSERT_GT(n, 0);
    at += static_cast<std::size_t>(n);
  }
  // The thread that makes the room, once it is there: the one with the
  // interrupts blocked (a sanitizer may have a thread of its own).
  auto quiet = [](std::uint64_t mask) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
      if (!(mask >> (sig - 1) & 1)) return false;
    return true;
  };
  std::size_t quiet_threads = 0;
  for (int i = 0; i < 500 && quiet_threads == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::vector<std::uint64_t> masks = second_threads_masks(pid);
    quiet_threads = static_cast<std::size_t>(std::count_if(masks.begin(), masks.end(), quiet));
  }
  EXPECT_LE(1u, quiet_threads) << "the thread that makes the room takes no interrupt";
  kill(pid, SIGINT);
  int ws = 0;
  waitpid(pid, &ws, 0);
  close(w);
  EXPECT_TRUE(WIFSIGNALED(ws) && WTERMSIG(ws) == SIGINT) << "ended by the interrupt";
  EXPECT_EQ("", difference(old_small, read_file(s / "out.crd")));
  EXPECT_EQ((std::set<std::string>{"dir.fifo", "out.crd"}), names_in(s.dir));
}

}  // namespace
