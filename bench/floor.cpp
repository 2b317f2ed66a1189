// floor - the least any converter of a directory file into a card file has to
// do, for the pewrol benchmark (bench/run.sh) to set the program against: read
// the directory file once, write a new file of the card file's size beside the
// card file and rename it over the card file. No conversion, no allocation
// beyond one buffer.
//
// Usage:  floor [-s] [-m] DIRECTORY SIZE CARDFILE
//
// DIRECTORY is read to its end in pieces of 64 KiB (the size the program reads
// in); SIZE bytes are then written, from the same buffer, into CARDFILE.new,
// which is renamed over CARDFILE. With -s the new file is synced (fsync)
// before the rename and the folder after it, as the program's replacement of
// a card file does, so that the new file survives a power cut: the durable
// floor. With -m the SIZE bytes are first made in memory of their own and
// written from there, as by a converter that holds the card data until the
// last card is known: the floor less the memory that costs. A CARDFILE.new
// left behind by an interrupted run is replaced.
//
// Prints nothing; exits 1, with the system's reason, when a step fails.
//
// Build:  c++ -std=c++20 -O2 bench/floor.cpp -o floor

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t piece = std::size_t(1) << 16;

int failed(const char* what, const std::string& name) {
  std::fprintf(stderr, "floor: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
  return 1;
}

// The folder CARDFILE is in, as open() takes it.
std::string folder_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  bool durable = false, held = false;
  for (; argc > 1 && (std::strcmp(argv[1], "-s") == 0 || std::strcmp(argv[1], "-m") == 0); ++argv, --argc)
    (argv[1][1] == 's' ? durable : held) = true;
  if (argc != 4) {
    std::fprintf(stderr, "usage: floor [-s] [-m] DIRECTORY SIZE CARDFILE\n");
    return 1;
  }
  const std::string input = argv[1], target = argv[3], temp = target + ".new";
  char* end = nullptr;
  errno = 0;
  const unsigned long long size = std::strtoull(argv[2], &end, 10);
  if (*argv[2] == '\0' || *end != '\0' || errno != 0 || *argv[2] == '-') {
    std::fprintf(stderr, "floor: SIZE must be a number of bytes\n");
    return 1;
  }

  std::vector<char> buf(piece);
  const int in = open(input.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return failed("cannot open", input);
  for (;;) {
    const ssize_t got = read(in, buf.data(), buf.size());
    if (got == 0) break;
    if (got < 0 && errno != EINTR) return failed("cannot read", input);
  }
  close(in);
  // The card data, every byte written once, as a converter that holds them
  // until the end must.
  std::vector<char> data;
  if (held) data.assign(static_cast<std::size_t>(size), 'x');
  const char* from = held ? data.data() : buf.data();
  const std::size_t step = held ? data.size() : piece;

  const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return failed("cannot make", temp);
  for (unsigned long long left = size; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<unsigned long long>(left, step));
    const ssize_t put = write(out, held ? from + (size - left) : from, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return failed("cannot write", temp);
    left -= static_cast<unsigned long long>(put);
  }
  if (durable && fsync(out) != 0) return failed("cannot sync", temp);
  if (close(out) != 0) return failed("cannot close", temp);
  if (rename(temp.c_str(), target.c_str()) != 0) return failed("cannot rename", temp);
  if (durable) {
    const std::string folder = folder_of(target);
    const int d = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return failed("cannot open", folder);
    if (fsync(d) != 0 && errno != EINVAL) return failed("cannot sync", folder);
    close(d);
  }
  return 0;
}
