// run/ - one run of the program: the reader's households to the writer the command line asks for.
//
// background_writes.cpp - an export's pieces written by a second thread.
#include "run/background_writes.h"

#include <system_error>
#include <utility>

#include "platform/quiet_thread.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define PEWROL_SECOND_THREAD 0  // a web page without threads
#else
#define PEWROL_SECOND_THREAD 1
#endif

namespace pewrol {

namespace {
constexpr std::size_t most_waiting = 2;  // pieces handed over and not yet taken to be written
// The rooms there may be at once: one being filled, those waiting, one being written.
constexpr std::size_t rooms = most_waiting + 2;
}  // namespace

background_writes::~background_writes() { stop(true); }

void background_writes::write_now(const text_room& piece) {
  if (failed.ok()) failed = out.write(piece.text().data(), piece.size());
}

bool background_writes::start() {
  if (worker.joinable()) return true;
  if (threadless) return false;
#if PEWROL_SECOND_THREAD
  spare.reserve(rooms);  // the second thread gives rooms back without asking for memory
  try {
    start_quiet(worker, [this] { written(); });
    return true;
  } catch (const std::system_error&) {
    // No thread to be had: each piece is written as it is handed over.
  }
#endif
  threadless = true;
  return false;
}

void background_writes::write(text_room& piece) {
  if (!start()) {
    write_now(piece);
    piece.clear();
    return;
  }
  std::unique_lock<std::mutex> lock(m);
  changed.wait(lock, [&] { return waiting.size() < most_waiting; });
  waiting.push_back(std::move(piece));
  if (spare.empty()) {
    piece = text_room();
  } else {
    piece = std::move(spare.back());
    spare.pop_back();
  }
  changed.notify_all();  // with the lock held, as the checkers of threads want it
}

void background_writes::written() {
  std::unique_lock<std::mutex> lock(m);
  for (;;) {
    changed.wait(lock, [&] { return !waiting.empty() || ending; });
    if (waiting.empty() || dropping) return;
    text_room piece = std::move(waiting.front());
    waiting.pop_front();
    const bool go = failed.ok() && !thrown;
    changed.notify_all();  // room for one more piece
    lock.unlock();
    status s;
    std::exception_ptr e;
    if (go) {
      try {
        s = out.write(piece.text().data(), piece.size());
      } catch (...) {
        e = std::current_exception();
      }
    }
    piece.clear();
    lock.lock();
    if (!s.ok() && failed.ok()) failed = s;
    if (e && !thrown) thrown = e;
    if (spare.size() < rooms) spare.push_back(std::move(piece));  // within the room reserved
  }
}

void background_writes::stop(bool drop) {
  if (!worker.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m);
    ending = true;
    dropping = drop;
    changed.notify_all();
  }
  worker.join();
}

status background_writes::finish() {
  stop(false);
  if (thrown) std::rethrow_exception(std::exchange(thrown, nullptr));
  return failed;
}

}  // namespace pewrol
