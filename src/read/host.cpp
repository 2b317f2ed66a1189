// read/ - the reader: the directory file's bytes to lines, lines to pages, and a page's columns to households.
//
// host.cpp - what the host's processor offers, asked once.
#include "read/host.h"

namespace pewrol {

#if defined(PEWROL_AVX2)
bool host_has_avx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#endif

}  // namespace pewrol
