// replay.cpp - runs the fuzz checks over saved inputs, without libFuzzer.
//
//   replay [--if-present] PATH...
//
// Each PATH is a file, or a folder whose regular files (in all its subfolders)
// are each taken as a directory file, and then as a card file to list. A PATH that does not exist is an error,
// unless it follows --if-present. A broken check aborts, naming the input last
// reported on stdout.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "cardcheck.h"
#include "fuzz_check.h"
#include "list_check.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  std::vector<fs::path> inputs;
  bool optional = false;
  int bad = 0;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--if-present") {
      optional = true;
      continue;
    }
    const fs::path p(arg);
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
      std::vector<fs::path> found;
      for (fs::recursive_directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) found.push_back(it->path());
      if (ec) {
        std::cerr << "replay: cannot read the folder " << p << ": " << ec.message() << "\n";
        ++bad;
      }
      std::sort(found.begin(), found.end());
      inputs.insert(inputs.end(), found.begin(), found.end());
    } else if (fs::is_regular_file(p, ec)) {
      inputs.push_back(p);
    } else if (!(optional && !fs::exists(p, ec))) {
      std::cerr << "replay: no such file or folder: " << p << "\n";
      ++bad;
    }
  }
  if (bad) return 1;
  if (argc < 2) {
    std::cerr << "usage: replay [--if-present] PATH...\n";
    return 1;
  }
  if (inputs.empty()) {
    std::cerr << "replay: nothing to replay\n";
    return 1;
  }

  for (const auto& p : inputs) {
    std::cout << "replay: " << p.string() << std::endl;
    const std::string bytes = read_file(p.string());
    check_one(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    check_list(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::cout << "replay: " << inputs.size() << " input(s), all checks kept\n";
  return 0;
}
