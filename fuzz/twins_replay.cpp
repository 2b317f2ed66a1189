// twins_replay.cpp - the fast routines against their plain twins on saved inputs, without libFuzzer: for a
// build the fuzzer does not run in, as the web page's converter in WebAssembly, whose sixteen-byte tests are
// the host's vector instructions there too.
//
//   twins_replay PATH...
//
// Each PATH is a file, or a folder whose regular files (in all its subfolders) are each taken as an input. A
// PATH that does not exist is an error. A disagreement aborts, naming the routine and the bytes; the number
// of inputs checked is printed at the end.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "twins_check.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: twins_replay PATH...\n";
    return 2;
  }
  std::size_t checked = 0;
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    std::vector<fs::path> files;
    if (fs::is_directory(argv[i], ec)) {
      for (const auto& e : fs::recursive_directory_iterator(argv[i], ec))
        if (e.is_regular_file(ec)) files.push_back(e.path());
    } else if (fs::is_regular_file(argv[i], ec)) {
      files.emplace_back(argv[i]);
    } else {
      std::cerr << "twins_replay: no file or folder " << argv[i] << "\n";
      return 2;
    }
    for (const fs::path& f : files) {
      std::ifstream in(f, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      check_twins(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++checked;
    }
  }
  std::cout << "twins_replay: " << checked << " inputs, every fast routine as its plain twin\n";
  return 0;
}
