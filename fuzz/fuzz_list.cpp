// fuzz_list.cpp - the libFuzzer entry point of the card lister: each input is a card file.
#include <cstddef>
#include <cstdint>

#include "list_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  check_list(data, size);
  return 0;
}
