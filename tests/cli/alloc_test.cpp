// alloc_test.cpp - running out of memory at every allocation of a run in turn:
// each ends with "Alloc failed from heap" and status 3, the old card file whole
// and nothing new beside it.
//
// This binary replaces the global operator new with one that can be told to
// throw std::bad_alloc at its k-th call.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <set>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cardcheck.h"
#include "cli/driver.h"
#include "fixture.h"
#include "platform/platform.h"

using namespace pewrol;

namespace {
long countdown = 0;  // > 0: allocations until the one that fails; 0: none fails
long made = 0;       // allocations since the count was last reset
}  // namespace

void* operator new(std::size_t n) {
  ++made;
  if (countdown > 0 && --countdown == 0) throw std::bad_alloc();  // only once
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {
namespace fs = std::filesystem;

const std::string directory =
    dirpage({cols({{0, "ABBOTT"}, {31, "Carl"}}), cols({{2, "1 Elm St"}, {31, "Dora"}}),
             cols({{2, "Springfield"}, {33, "Ann"}}), sep, cols({{0, "BAKER"}, {31, "Eve"}}),
             cols({{2, "2 Oak Ave"}, {33, "Finn"}})}) +
    dirpage({cols({{0, "BAKER (Continued)"}, {33, "Hal"}}), sep});
const std::string old_cards = std::string("MGC\0\0", 5) + "the old cards";

// A console that never allocates: its room is taken before the run.
class fixed_console : public std::streambuf {
public:
  fixed_console() : room(1 << 16) { setp(room.data(), room.data() + room.size()); }
  std::string text() const { return std::string(pbase(), pptr()); }

private:
  std::vector<char> room;
};

struct outcome {
  int status;
  std::string out;
  long allocations;
};

outcome run(const scratch& s, long fail_at, std::vector<std::string> args = {}) {
  std::ofstream(s / "dir.txt", std::ios::binary) << directory;
  std::ofstream(s / "out.crd", std::ios::binary) << old_cards;
  args.push_back(s / "dir.txt");
  args.push_back(s / "out.crd");
  fixed_console buf;
  std::ostream con(&buf);
  made = 0;
  countdown = fail_at;
  const int status = pewrol_run(args, native(), con);
  const long n = made;
  countdown = 0;
  return {status, buf.text(), n};
}

// Every allocation of a run with `opts` failed in turn.
void fail_each_allocation(const std::vector<std::string>& opts) {
  long total = 0;
  std::string banner;
  for (int i = 0; i < 2; ++i) {  // the second run: what is made once a process is gone from the count
    scratch s;
    outcome r = run(s, 0, opts);
    ASSERT_EQ(0, r.status) << r.out;
    total = r.allocations;
    banner = r.out.substr(0, r.out.find('\n') + 1);
  }
  ASSERT_GT(total, 10);
  for (long k = 1; k <= total; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
    scratch s;
    outcome r = run(s, k, opts);
    EXPECT_EQ(3, r.status) << "allocations " << r.allocations;
    EXPECT_EQ(banner + "Alloc failed from heap\n", r.out);
    EXPECT_EQ(old_cards, read_file(s / "out.crd"));
    EXPECT_EQ((std::set<std::string>{"dir.txt", "out.crd"}), names_in(s.dir)) << "nothing new is left";
  }
}

TEST(alloc, every_allocation_of_a_run_failed_in_turn) { fail_each_allocation({}); }

// Two card files of one card each, and the code page mapped on the way.
TEST(alloc, every_allocation_of_a_split_run_failed_in_turn) {
  fail_each_allocation({"--max-cards", "1", "--codepage", "437"});
}
}  // namespace
