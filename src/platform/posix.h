// platform/ - the seam to the operating system, and the values every folder above it shares.
//
// posix.h - the POSIX platform layer over the system calls it makes.
//
// Every call the layer makes on files and folders goes through a
// system_calls: the system's own for native(), and in tests a stand-in that
// keeps the files in memory and records what was done to them, so that the
// code tested there is the code that runs. Each call has the signature and the
// contract of the POSIX call of its name: -1 and errno on failure.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <memory>

#include "platform/platform.h"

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
  virtual int fstat(int fd, struct stat* st) = 0;
  virtual int lstat(const char* path, struct stat* st) = 0;
  virtual ssize_t readlink(const char* path, char* buf, std::size_t n) = 0;
  virtual int access(const char* path, int mode) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
#ifdef __linux__
  virtual int fstatfs(int fd, struct statfs* st) = 0;
  virtual int fallocate(int fd, int mode, off_t offset, off_t length) = 0;
#endif
};

// The system's own calls, for native(); a test's stand-in may derive from
// it to change a few.
class real_calls : public system_calls {
public:
  int open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
  int close(int fd) override { return ::close(fd); }
  ssize_t read(int fd, void* p, std::size_t n) override { return ::read(fd, p, n); }
  ssize_t write(int fd, const void* p, std::size_t n) override { return ::write(fd, p, n); }
  off_t lseek(int fd, off_t offset, int whence) override { return ::lseek(fd, offset, whence); }
  int fsync(int fd) override { return ::fsync(fd); }
  int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  int fchown(int fd, uid_t owner, gid_t group) override { return ::fchown(fd, owner, group); }
  int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) override {
    return ::linkat(from_dir, from, to_dir, to, flags);
  }
  int rename(const char* from, const char* to) override { return ::rename(from, to); }
  int unlink(const char* path) override { return ::unlink(path); }
  int stat(const char* path, struct stat* st) override { return ::stat(path, st); }
  int fstat(int fd, struct stat* st) override { return ::fstat(fd, st); }
  int lstat(const char* path, struct stat* st) override { return ::lstat(path, st); }
  ssize_t readlink(const char* path, char* buf, std::size_t n) override { return ::readlink(path, buf, n); }
  int access(const char* path, int mode) override { return ::access(path, mode); }
  int ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
#ifdef __linux__
  int fstatfs(int fd, struct statfs* st) override { return ::fstatfs(fd, st); }
  int fallocate(int fd, int mode, off_t offset, off_t length) override { return ::fallocate(fd, mode, offset, length); }
#endif
};

// The system's own calls.
system_calls& real_system_calls();

// The POSIX platform making its calls through `calls`, which must outlive it
// and everything it makes. native() is one over real_system_calls().
std::unique_ptr<platform> posix_platform_over(system_calls& calls);

}  // namespace pewrol
