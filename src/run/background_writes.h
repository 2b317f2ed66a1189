// run/ - one run of the program: the reader's households to the writer the command line asks for.
//
// background_writes.h - an export's pieces written into its new file by a
// second thread while the run makes the pieces that follow, so that the
// system's work of taking the text into the file and the program's work of
// making it go on at once.
//
// The pieces are written in the order they were handed over. At most two
// wait to be written; a third waits for room, so that a slow disk holds the
// run back rather than filling memory. After a write fails nothing more is
// written, and finish() says why, as a run that writes as it goes says it at
// its end. Where no second thread can be had (a build without threads, or
// none given), each piece is written at once, as handed over.
//
// The second thread takes no signal: an interrupt is handled on the run's own
// thread, as without it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/room.h"
#include "platform/status.h"

namespace pewrol {

class background_writes {
public:
  explicit background_writes(output& out) : out(out) {}
  // What was handed over and not yet written is not written.
  ~background_writes();
  background_writes(const background_writes&) = delete;
  background_writes& operator=(const background_writes&) = delete;

  // Hands the text of `piece` over to be written; `piece` comes back empty
  // (a room of an earlier piece, its storage kept) for the next.
  void write(text_room& piece);
  // Waits until every piece handed over is written (or passed over after a
  // failure): the first write that failed, or ok. What a write threw is
  // thrown here.
  status finish();

private:
  bool start();   // the second thread, once; false when none can be had
  void written();  // the second thread's work
  void write_now(const text_room& piece);
  void stop(bool drop);

  output& out;
  status failed;  // the first write that failed; nothing is written after it
  std::exception_ptr thrown;
  bool threadless = false;  // each piece is written at once
  std::thread worker;
  std::mutex m;
  std::condition_variable changed;
  std::deque<text_room> waiting;  // handed over, not yet taken to be written
  std::vector<text_room> spare;   // written, for the pieces that follow
  bool ending = false;            // no more pieces come: the thread ends when the queue is empty
  bool dropping = false;          // the pieces still waiting are not written
};

}  // namespace pewrol
