// replay.cpp - runs the fuzz checks over saved inputs, without libFuzzer.
//
//   replay [--seeds GOLDEN] [--if-present] PATH...
//   replay --write-seeds GOLDEN FOLDER
//
// Each PATH is a file, or a folder whose regular files (in all its
// subfolders) are each taken as an input of the conversion's checks, in
// memory and on the disk, and then as a card file to list. A PATH that does
// not exist is an error, unless it follows --if-present. --seeds checks the
// seeds of the conversion's fuzzing made from the golden cases' folder
// GOLDEN; --write-seeds writes them into FOLDER instead, a file each. A
// broken check aborts, naming the input last reported on stdout.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "cardcheck.h"
#include "fuzz_check.h"
#include "list_check.h"
#include "seeds.h"

namespace fs = std::filesystem;

namespace {
const auto* bytes_of(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "--write-seeds") {
    std::error_code ec;
    fs::create_directories(args[2], ec);
    std::size_t n = 0;
    for (const auto& [name, bytes] : conversion_seeds(args[1])) {
      std::ofstream f(fs::path(args[2]) / ("seed-" + name), std::ios::binary | std::ios::trunc);
      f << bytes;
      if (!f) {
        std::cerr << "replay: cannot write the seed " << name << " into " << args[2] << "\n";
        return 1;
      }
      ++n;
    }
    std::cout << "replay: " << n << " seeds written into " << args[2] << "\n";
    return 0;
  }

  std::vector<fs::path> inputs;
  std::string golden;
  bool optional = false;
  int bad = 0;
  for (std::size_t a = 0; a < args.size(); ++a) {
    const std::string& arg = args[a];
    if (arg == "--if-present") {
      optional = true;
      continue;
    }
    if (arg == "--seeds" && a + 1 < args.size()) {
      golden = args[++a];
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
  if (args.empty()) {
    std::cerr << "usage: replay [--seeds GOLDEN] [--if-present] PATH...\n       replay --write-seeds GOLDEN FOLDER\n";
    return 1;
  }

  std::size_t seeds = 0;
  if (!golden.empty()) {
    for (const auto& [name, bytes] : conversion_seeds(golden)) {
      std::cout << "replay: seed " << name << std::endl;
      check_conversion(bytes_of(bytes), bytes.size());
      check_on_disk(bytes_of(bytes), bytes.size());
      ++seeds;
    }
    if (seeds == 0) {
      std::cerr << "replay: no seeds made from " << golden << "\n";
      return 1;
    }
  }
  if (inputs.empty() && seeds == 0) {
    std::cerr << "replay: nothing to replay\n";
    return 1;
  }
  for (const auto& p : inputs) {
    std::cout << "replay: " << p.string() << std::endl;
    const std::string bytes = read_file(p.string());
    check_conversion(bytes_of(bytes), bytes.size());
    check_on_disk(bytes_of(bytes), bytes.size());
    check_list(bytes_of(bytes), bytes.size());
  }
  std::cout << "replay: " << seeds << " seed(s) and " << inputs.size() << " input(s), all checks kept\n";
  return 0;
}
