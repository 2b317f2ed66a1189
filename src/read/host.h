// read/ - the reader: the directory file's bytes to lines, lines to pages, and a page's columns to households.
//
// host.h - what the host's processor offers the scans that look at every
// byte of the directory file: on x86-64 (PEWROL_AVX2), AVX2's 32-byte tests,
// which a scan built for them (a function of target "avx2") may use where
// host_has_avx2() says so; elsewhere the scans keep their sixteen-byte tests.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PEWROL_AVX2 1
#include <immintrin.h>
#endif

namespace pewrol {

#if defined(PEWROL_AVX2)
// True when the host runs AVX2 (the processor has it and the system keeps
// its registers): asked once.
bool host_has_avx2();
#endif

}  // namespace pewrol
