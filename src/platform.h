// platform.h - the file and process operations pewrol needs, and nothing else.
//
// The reader, the card writer and the driver reach the operating system only
// through this header. platform_posix.cpp and platform_win32.cpp implement it
// for a real system, platform_memory.cpp with files held in memory (the web
// page, and tests). Names are UTF-8 strings on every system.
//
// No call throws for a failure of the system: each says so in its result, and
// the caller prints the message the run ends with. std::bad_alloc may pass.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <new>
#include <string>

namespace pewrol {

// The directory file, open for reading.
class input {
public:
  virtual ~input() = default;
  // Reads up to n bytes into p: how many were read, 0 at the end of the file,
  // -1 on a read error.
  virtual std::ptrdiff_t read(char* p, std::size_t n) = 0;
};

// A card file on its way into place.
//
// For a regular card file, or a name that does not exist yet, this is a new
// file beside the target (the file the name leads to, symbolic links
// followed), which holds what is written and takes the target's place only at
// commit(). For a character device or a FIFO it is the target itself, opened
// for writing; sync(), commit() and settle() then have nothing to do.
//
// The calls go in this order: write() any number of times, sync(), commit(),
// settle(). discard() may come at any point before commit() and removes the
// new file; the destructor discards what was not committed.
class output {
public:
  virtual ~output() = default;
  // Appends n bytes. False when they could not all be written.
  virtual bool write(const void* p, std::size_t n) = 0;
  // Makes what was written durable on the disk (flush and fsync). False on failure.
  virtual bool sync() = 0;
  // Puts the new file in the target's place in one step, keeping the old
  // file's permission bits (and owner and group, where the process may). The
  // old file stays whole when this fails. False on failure.
  virtual bool commit() = 0;
  // After commit(): makes the change of name durable (fsync of the folder).
  // False on failure; the new file is in place all the same.
  virtual bool settle() = 0;
  // Removes the new file, if one was made and not committed. False when a
  // file could not be removed; calling it again does nothing.
  virtual bool discard() = 0;
};

// Temporary storage for card data that do not fit in memory: written front to
// back, then read back from the start. Unnamed or removed at once where the
// system allows; the system removes it when the process ends in any way.
class spool {
public:
  virtual ~spool() = default;
  virtual bool write(const void* p, std::size_t n) = 0;  // false on failure
  virtual bool rewind() = 0;                             // to reading from the start; false on failure
  virtual std::ptrdiff_t read(char* p, std::size_t n) = 0;  // as input::read
};

class platform {
public:
  virtual ~platform() = default;
  // Opens the directory file `name` for reading: null when it cannot be opened.
  virtual std::unique_ptr<input> open(const std::string& name) = 0;
  // Standard input as the directory file, read as bytes: null when it cannot be used.
  virtual std::unique_ptr<input> standard_input() = 0;
  // Prepares the card file `name` (see output). Null when it is refused:
  // its folder cannot take a new file, the existing file may not be written
  // by this user, or it is a block device, a socket or another kind of file
  // that cannot hold a card file. Nothing is changed then.
  virtual std::unique_ptr<output> create(const std::string& name) = 0;
  // A new spool in the temporary folder: null when none can be made.
  virtual std::unique_ptr<spool> scratch() = 0;
  // True when both names lead to the same existing file.
  virtual bool same_file(const std::string& a, const std::string& b) = 0;

  // Room for a large buffer of n bytes that is filled front to back (the card
  // data, the index), and its release with the same n. Where the system can,
  // the room comes in huge pages, which it hands out a few at a time instead
  // of in thousands of small steps. Throws std::bad_alloc.
  virtual void* bulk(std::size_t n) { return ::operator new(n); }
  virtual void unbulk(void* p, std::size_t) noexcept { ::operator delete(p); }
};

// The running system's platform.
platform& native();

// Process set-up, once at the start of main (no-ops where there is nothing to do):
// opens standard input, output and error on the null device when they are
// closed, so that no file the program opens takes their place;
void guard_standard_streams();
// removes the new files of outputs not yet committed when the process is
// interrupted (SIGINT, SIGTERM, SIGHUP, SIGPIPE; Ctrl-C, Ctrl-Break and a
// closed console window on Windows), then ends the process as the signal
// would. A signal ignored when the program started stays ignored.
void remove_on_interrupt();

// Files in memory: the web page's platform, and a stand-in for tests.
// Directory files are read from `files`; card files are put there when
// committed. A spool stays in memory.
class memory_platform : public platform {
public:
  std::map<std::string, std::string> files;  // name -> bytes

  std::unique_ptr<input> open(const std::string& name) override;
  std::unique_ptr<input> standard_input() override;  // reads files["-"]
  std::unique_ptr<output> create(const std::string& name) override;
  std::unique_ptr<spool> scratch() override;
  bool same_file(const std::string& a, const std::string& b) override;
};

}  // namespace pewrol
