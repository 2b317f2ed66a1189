// fuzz_convert.cpp - the libFuzzer entry point: each input is a directory file.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  check_one(data, size);
  return 0;
}
