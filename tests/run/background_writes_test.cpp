// background_writes_test.cpp - an export's pieces written by a second
// thread: whole and in order, on a thread that takes no signal, the first
// failure said at the end and nothing written after it, and what a write
// throws thrown to the run.
#include <cerrno>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "run/background_writes.h"

#ifndef _WIN32
#include <signal.h>
#endif

using namespace pewrol;

namespace {
// An output that keeps what it is given, and notes on which thread; its
// write number `fail_at` (from 1) fails, or throws when `throws`.
class recording_output : public output {
public:
  int fail_at = 0;
  bool throws = false;
  std::string text;
  int writes = 0;
  bool other_thread = true;    // every write came from a thread not the test's
  bool signals_blocked = true; // on a thread that takes no interrupt

  status write(const void* p, std::size_t n) override {
    const std::lock_guard<std::mutex> lock(m);
    ++writes;
    other_thread = other_thread && std::this_thread::get_id() != test_thread;
#ifndef _WIN32
    sigset_t now;
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    signals_blocked = signals_blocked && sigismember(&now, SIGINT) == 1 && sigismember(&now, SIGTERM) == 1;
#endif
    if (writes == fail_at) {
      if (throws) throw std::bad_alloc();
      return status::from_errno(ENOSPC);
    }
    text.append(static_cast<const char*>(p), n);
    return {};
  }
  status sync() override { return {}; }
  status commit() override { return {}; }
  status settle() override { return {}; }
  status discard() override { return {}; }

private:
  std::mutex m;
  const std::thread::id test_thread = std::this_thread::get_id();
};

// Hands `n` pieces over, piece i its number and enough bytes that the room
// grows; returns what was handed over, in order.
std::string hand_over(background_writes& w, int n) {
  std::string all;
  text_room piece;
  for (int i = 0; i < n; ++i) {
    const std::string t = std::to_string(i) + std::string(static_cast<std::size_t>(1000 + 37 * i), 'a' + i % 26) + "|";
    piece.append(t);
    all += t;
    w.write(piece);
    EXPECT_EQ(0u, piece.size()) << "the room comes back empty";
  }
  return all;
}
}  // namespace

TEST(background_writes, pieces_are_written_whole_and_in_order_on_a_thread_without_signals) {
  recording_output out;
  background_writes w(out);
  const std::string all = hand_over(w, 200);
  EXPECT_TRUE(w.finish().ok());
  EXPECT_EQ(all, out.text);
  EXPECT_EQ(200, out.writes);
  EXPECT_TRUE(out.other_thread);
  EXPECT_TRUE(out.signals_blocked);
}

TEST(background_writes, the_first_failure_ends_the_writing_and_is_said_at_the_end) {
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "a write throws" : "a write fails");
    recording_output out;
    out.fail_at = 3;
    out.throws = throws;
    background_writes w(out);
    const std::string all = hand_over(w, 50);
    if (throws) {
      EXPECT_THROW(w.finish(), std::bad_alloc);
    } else {
      const status s = w.finish();
      EXPECT_FALSE(s.ok());
      EXPECT_EQ(status::from_errno(ENOSPC).reason(), s.reason());
    }
    EXPECT_EQ(3, out.writes) << "nothing is written after the failure";
    EXPECT_EQ(all.substr(0, out.text.size()), out.text) << "the pieces before it, whole";
  }
}
