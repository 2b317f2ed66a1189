// platform_posix.h - the POSIX platform layer over the system calls it makes.
//
// Every call the layer makes on files and folders goes through a
// system_calls: the system's own for native(), and in tests a stand-in that
// keeps the files in memory and records what was done to them, so that the
// code tested there is the code that runs. Each call has the signature and the
// contract of the POSIX call of its name: -1 and errno on failure.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>

#include "platform.h"

namespace pewrol {

class system_calls {
public:
  virtual ~system_calls() = default;
  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual int close(int fd) = 0;
  virtual ssize_t read(int fd, void* p, std::size_t n) = 0;
  virtual ssize_t write(int fd, const void* p, std::size_t n) = 0;
  virtual off_t lseek(int fd, off_t offset, int whence) = 0;
  virtual int fsync(int fd) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
  virtual int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) = 0;
  virtual int rename(const char* from, const char* to) = 0;
  virtual int unlink(const char* path) = 0;
  virtual int stat(const char* path, struct stat* st) = 0;
  virtual int lstat(const char* path, struct stat* st) = 0;
  virtual ssize_t readlink(const char* path, char* buf, std::size_t n) = 0;
  virtual int access(const char* path, int mode) = 0;
};

// The system's own calls.
system_calls& real_system_calls();

// The POSIX platform making its calls through `calls`, which must outlive it
// and everything it makes. native() is one over real_system_calls().
std::unique_ptr<platform> posix_platform_over(system_calls& calls);

}  // namespace pewrol
