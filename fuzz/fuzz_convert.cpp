// fuzz_convert.cpp - the libFuzzer entry point of the conversion, on files in
// memory: each input is a head that chooses the run, then a directory text.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  check_conversion(data, size);
  return 0;
}
