// measure - runs a command several times and reports its wall time and its
// peak resident memory, for the pewrol benchmark (bench/run.sh).
//
// Usage:  measure [-a] [-i SECONDS] REPS COMMAND [ARGS...]
//
// -a takes any end of the command as a run (for a run that is to fail);
// -i SECONDS interrupts each run (SIGINT) after that long, as a user would an
// endless one, and counts it a run.
//
// The command's standard output goes to /dev/null; its standard error is kept.
// Prints one line: the best, median and worst wall time in seconds, then the
// largest peak resident set size of the runs in KiB, e.g.
//
//   0.012345 0.012400 0.013001 6912
//
// Wall time is CLOCK_MONOTONIC read before fork and after wait4 returns, so it
// includes starting the program, as a shell's own timing would. The peak
// resident set size is ru_maxrss of the child as wait4 gives it: the kernel's
// high-water mark, the figure GNU time reports as %M.
//
// Exits 1 when the command cannot be run or a run ends with a non-zero status.
//
// The kernel counts the memory a process held before exec into its peak, so
// measure keeps itself small: the C library only, no streams.
//
// Build:  c++ -std=c++20 -O2 bench/measure.cpp -o measure

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
}  // namespace

int main(int argc, char** argv) {
  bool any_end = false;
  double interrupt_after = 0;
  while (argc > 1 && argv[1][0] == '-') {
    if (std::strcmp(argv[1], "-a") == 0) {
      any_end = true;
    } else if (std::strcmp(argv[1], "-i") == 0 && argc > 2) {
      interrupt_after = std::strtod(argv[2], nullptr);
      any_end = true;
      ++argv, --argc;
    } else {
      break;
    }
    ++argv, --argc;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: measure [-a] [-i SECONDS] REPS COMMAND [ARGS...]\n");
    return 1;
  }
  char* endp = nullptr;
  long reps = std::strtol(argv[1], &endp, 10);
  if (*endp != '\0' || reps < 1 || reps > 1000) {
    std::fprintf(stderr, "measure: REPS must be 1 to 1000\n");
    return 1;
  }

  static double times[1000];
  long maxrss = 0;
  for (long r = 0; r < reps; ++r) {
    double t0 = now();
    pid_t pid = fork();
    if (pid < 0) {
      std::perror("measure: fork");
      return 1;
    }
    if (pid == 0) {
      int fd = open("/dev/null", O_WRONLY);
      if (fd < 0 || dup2(fd, 1) < 0) _exit(127);
      close(fd);
      execvp(argv[2], argv + 2);
      std::fprintf(stderr, "measure: cannot run %s: %s\n", argv[2], std::strerror(errno));
      _exit(127);
    }
    int status = 0;
    rusage ru{};
    bool interrupted = false;
    for (;;) {
      const pid_t got = wait4(pid, &status, interrupt_after > 0 && !interrupted ? WNOHANG : 0, &ru);
      if (got == pid) break;
      if (got < 0 && errno != EINTR) {
        std::perror("measure: wait4");
        return 1;
      }
      if (got == 0) {  // still running: interrupt it once its time is up
        if (now() - t0 >= interrupt_after) {
          kill(pid, SIGINT);
          interrupted = true;
        } else {
          usleep(10000);
        }
      }
    }
    times[r] = now() - t0;
    if (!any_end && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
      std::fprintf(stderr, "measure: %s failed (status %d)\n", argv[2],
                   WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      return 1;
    }
    maxrss = std::max(maxrss, static_cast<long>(ru.ru_maxrss));
  }

  std::sort(times, times + reps);
  double median = reps % 2 ? times[reps / 2] : (times[reps / 2 - 1] + times[reps / 2]) / 2;
  std::printf("%.6f %.6f %.6f %ld\n", times[0], median, times[reps - 1], maxrss);
  return 0;
}
