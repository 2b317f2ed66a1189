// platform/ - the seam to the operating system, and the values every folder above it shares.
//
// quiet_thread.h - a second thread that takes no signals.
#pragma once

#include <thread>
#include <utility>

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace pewrol {

// Starts `work` on `t` with every signal blocked, which the thread keeps: an
// interrupt's handler runs on the thread that started it, as it would
// without it. (Windows runs its console handlers on threads of their own.)
// What the thread's making throws (std::system_error: no thread to be had;
// std::bad_alloc) is thrown on, `t` as it was, the signals as they were.
template <class F>
void start_quiet(std::thread& t, F&& work) {
#if defined(_WIN32)
  t = std::thread(std::forward<F>(work));
#else
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  try {
    t = std::thread(std::forward<F>(work));
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
#endif
}

}  // namespace pewrol
