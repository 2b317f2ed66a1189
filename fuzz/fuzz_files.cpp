// fuzz_files.cpp - the libFuzzer entry point of the conversion on the disk,
// through the system's own file calls: slower, for the card files' making and
// replacing. Its inputs are those of fuzz_convert.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  check_on_disk(data, size);
  return 0;
}
