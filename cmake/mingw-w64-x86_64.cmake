# Cross-build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64-posix).
# The posix thread model is the one whose C++ library has std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs and tests run under wine on the build machine.
find_program(PEWROL_WINE NAMES wine wine64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PEWROL_WINE})
# A wine without its preloader (Debian's) keeps no room free for the Windows
# shared user data at 0x7ffe0000: its loader sits at 0x7d000000, the C
# library's heap follows it at a random distance of up to 1 GiB, and now and
# then (about one start in two thousand here) the heap lies on that address. The program then never runs: no output, status 1, and "failed to map
# the shared user data" with wine's messages on. setarch -R starts wine, and
# every process it starts, without the random distance; where the system
# refuses that, wine runs as it is.
find_program(PEWROL_SETARCH setarch)
if(PEWROL_SETARCH)
  execute_process(COMMAND ${PEWROL_SETARCH} -R true RESULT_VARIABLE pewrol_setarch_status OUTPUT_QUIET ERROR_QUIET)
  if(pewrol_setarch_status EQUAL 0)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PEWROL_SETARCH} -R ${PEWROL_WINE})
  endif()
endif()
