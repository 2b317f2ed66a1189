// fuzz_run.h - one whole run of the program in this process, on files held in
// memory or in a scratch folder on the disk, with the directory file's reads
// cut to the sizes a schedule gives and one call of the platform failed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "run/convert.h"
#include "failing_platform.h"

namespace fuzzing {

using file_map = std::map<std::string, std::string>;  // name -> bytes

struct run_setup {
  std::vector<std::string> args;  // what follows the program's name
  file_map files;                 // the files before the run
  bool stdin_given = false;       // standard input holds stdin_bytes
  std::string stdin_bytes;
  std::uint8_t reads = 0;         // the read schedule (read_sizes)
  bool fault = false;             // the fault_at-th call of fault_kind fails
  call fault_kind = call::create;
  int fault_at = 0;
  pewrol::conversion_settings how;
};

struct run_result {
  int status = -1;
  std::string console;     // all the run printed
  file_map files;          // the files after it
  std::string failed;      // the call that was failed ("write on output"); empty when none was
  std::map<call, int> calls;  // the platform's calls, by kind
};

run_result run_in_memory(const run_setup& s);

// This process's scratch folder on the disk (on tmpfs where there is one),
// ending in '/': made on first use, removed when the process ends. Folders
// that processes which are gone left behind are removed.
const std::string& disk_folder();
// The run with the files in disk_folder(), whose names in `s` lie under it:
// the folder is emptied and the files written first. Standard input stays in
// memory.
run_result run_on_disk(const run_setup& s);
// Removes the scratch folder now (before an abort).
void remove_disk_folder();

}  // namespace fuzzing
