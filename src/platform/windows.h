// platform/ - the seam to the operating system, and the values every folder above it shares.
//
// windows.h - the Windows API, as every file of the program that calls it
// takes it: the lean header, without the min and max macros.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
