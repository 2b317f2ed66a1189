// platform/ - the seam to the operating system, and the values every folder above it shares.
//
// platform.h - the file and process operations pewrol needs, and nothing else.
//
// The reader, the writers and the front reach the operating system only
// through this header. posix.cpp and win32.cpp implement it for a real
// system, memory.h with files held in memory (the web page, and tests).
// Names are UTF-8 strings on every system.
//
// No call throws for a failure of the system, and none prints: each returns
// what went wrong as a status, and the caller notes it and decides how the
// run ends. std::bad_alloc may pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <new>
#include <string>

#include "platform/status.h"

namespace pewrol {

// The directory file, open for reading.
class input {
public:
  virtual ~input() = default;
  // Reads up to n bytes into p and says in `got` how many: 0 at the end of
  // the file. On failure `got` is 0.
  virtual status read(char* p, std::size_t n, std::size_t& got) = 0;
  // The file's size in bytes where the system tells it before the file is
  // read (a file on a disk); 0 where it does not (a pipe, a terminal, a
  // device). Only a hint for sizing memory: the file may change as it is read.
  virtual std::uint64_t size() const { return 0; }
};

// A file the platform opened or made, or why it could not.
template <class T>
struct opened {
  std::unique_ptr<T> file;  // null on failure
  status why;               // what went wrong, when file is null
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
  // Appends n bytes; a failure when they could not all be written.
  virtual status write(const void* p, std::size_t n) = 0;
  // Makes what was written durable on the disk (flush and fsync).
  virtual status sync() = 0;
  // Puts the new file in the target's place in one step, keeping the old
  // file's permission bits (and owner and group, where the process may). The
  // old file stays whole when this fails.
  virtual status commit() = 0;
  // After commit(): makes the change of name durable (fsync of the folder).
  // On failure the new file is in place all the same.
  virtual status settle() = 0;
  // Removes the new file, if one was made and not committed; a failure when
  // it could not be removed. Calling it again does nothing.
  virtual status discard() = 0;
  // True when this is a new file that takes the target's place only at
  // commit(), so that what is written before then never reaches the target
  // and a writer may write as it goes; false for a device, a FIFO or standard
  // output, which get each write at once, and for an output that does not say.
  virtual bool replaces_at_commit() const { return false; }
  // Says that about n bytes are to be written in all, so that an output held
  // in memory takes its room at once rather than growing step by step. Only a
  // hint: writing more or fewer is no fault.
  virtual void expect(std::uint64_t n) { static_cast<void>(n); }
  // Says, before the first write(), that the file is to hold at least n bytes
  // (said again with more as the run learns it): where the system gains by
  // it, the output makes room for them in the file on a second thread while
  // the run goes on, so that the writes find it ready, and sync() gives back
  // what was not written. Only a hint: room that cannot be made is no fault
  // (the writes make it, as without the hint).
  virtual void make_room(std::uint64_t n) { static_cast<void>(n); }
};

// Temporary storage for card data that do not fit in memory: written front to
// back, then read back from the start. Unnamed or removed at once where the
// system allows; the system removes it when the process ends in any way.
class spool {
public:
  virtual ~spool() = default;
  virtual status write(const void* p, std::size_t n) = 0;
  virtual status rewind() = 0;                                        // to reading from the start
  virtual status read(char* p, std::size_t n, std::size_t& got) = 0;  // as input::read
};

class platform {
public:
  virtual ~platform() = default;
  // Opens the directory file `name` for reading. A folder opens, as on
  // POSIX systems, and then fails to read.
  virtual opened<input> open(const std::string& name) = 0;
  // Standard input as the directory file, read as bytes.
  virtual opened<input> standard_input() = 0;
  // Prepares the card file `name` (see output). Refused, with nothing
  // changed: when its folder is missing or cannot take a new file, when the
  // existing file may not be written by this user, or when it is a folder, a
  // block device, a socket or another kind of file that cannot hold a card
  // file.
  virtual opened<output> create(const std::string& name) = 0;
  // Standard output as an output (an export written there), written as it is:
  // sync(), commit() and settle() have nothing to do, discard() leaves it open.
  virtual opened<output> standard_output() { return {nullptr, status::refused("There is no standard output here")}; }
  // A new spool in the temporary folder.
  virtual opened<spool> scratch() = 0;
  // What the name leads to: two names give the same key exactly when they
  // lead to the same existing file, or, for files not made yet, to the same
  // name in the same folder (links followed; on Windows letter case and short
  // names count as the same). Empty when it cannot be told.
  virtual std::string identity(const std::string& name) = 0;
  // True when both names lead to the same file, as identity() tells.
  bool same_file(const std::string& a, const std::string& b) {
    const std::string k = identity(a);
    return !k.empty() && k == identity(b);
  }
  // True when `name` leads to an existing file (or folder).
  virtual bool exists(const std::string& name) = 0;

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
// closed, so that no file the program opens takes their place; false when
// even that could not be done, and the program must end at once;
bool guard_standard_streams();
// removes the new files of outputs not yet committed when the process is
// interrupted (SIGINT, SIGTERM, SIGHUP, SIGPIPE; Ctrl-C, Ctrl-Break and a
// closed console window on Windows), then ends the process as the signal
// would. A signal ignored when the program started stays ignored.
void remove_on_interrupt();

// The stream for what the run prints on standard output (1) or standard error
// (2), and what kind of console it is. A Windows console gets the text as
// UTF-16 through WriteConsoleW, so that every letter shows whatever the
// console's code page: the program's text is UTF-8. Anything else gets the
// bytes as they are, through std::cout or std::cerr: a file or a pipe, and a
// POSIX terminal, which shows them as UTF-8 when the user's locale has that
// character set. The stream fails (badbit) when a write to it fails.
struct console_stream {
  std::ostream& stream;
  bool terminal;  // a terminal or a console, which a card file's bytes would garble
  bool unicode;   // it shows Unicode letters (a Windows console, a terminal in a UTF-8 locale): the text must be
                  // UTF-8 throughout
};
console_stream standard_stream(int fd);

// How the program was started, for the front to decide what its window says
// (on other systems than Windows there is no such window: false, and no-ops):
// true when the program's console is its own and is its standard input and
// output: Windows opened a console window for the program alone (a
// double-click in Explorer, files dropped onto it), which closes when it
// ends. False in a command prompt, a terminal, with input or output in a
// file or a pipe, and with no console at all;
bool console_of_its_own();
// forgets the keys pressed in that console so far;
void forget_keys();
// waits for a key pressed in it (not Shift, Ctrl, Alt or a lock key alone),
// and returns at once when there is no console to read;
void wait_for_key();
// the full name of the running program, in UTF-8; empty where it cannot be
// told.
std::string program_path();

}  // namespace pewrol
