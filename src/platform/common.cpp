// platform/ - the seam to the operating system, and the values every folder above it shares.
//
// common.cpp - fresh names for new files.
#include "platform/common.h"

#include <chrono>
#include <random>

namespace pewrol {

namespace {
unsigned seed() {
  unsigned s = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  try {
    s ^= std::random_device{}();
  } catch (...) {  // no entropy source: the names need only differ, not be secret
  }
  return s;
}
}  // namespace

void fresh_letters(char* p, std::size_t n) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 gen(seed());
  std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
  for (std::size_t i = 0; i < n; ++i) p[i] = letters[pick(gen)];
}

std::string fresh_letters(std::size_t length) {
  std::string s(length, 'a');
  fresh_letters(s.data(), s.size());
  return s;
}

}  // namespace pewrol
