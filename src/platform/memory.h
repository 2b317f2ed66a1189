// platform/ - the seam to the operating system, and the values every folder above it shares.
//
// memory.h - the platform with its files in a map: the web page's
// file system, and a stand-in for tests.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace pewrol {

// Files in memory: the web page's platform, and a stand-in for tests.
// Directory files are read from `files`; card files are put there when
// committed. A spool stays in memory.
class memory_platform : public platform {
public:
  std::map<std::string, std::string> files;  // name -> bytes
  std::string standard_out;                  // what went to standard output

  opened<input> open(const std::string& name) override;
  opened<input> standard_input() override;  // reads files["-"]
  opened<output> create(const std::string& name) override;
  opened<output> standard_output() override;
  opened<spool> scratch() override;
  std::string identity(const std::string& name) override;
  bool exists(const std::string& name) override;
};

}  // namespace pewrol
