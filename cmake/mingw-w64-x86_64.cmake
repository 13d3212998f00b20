# Cross build for 64-bit Windows with Debian's MinGW-w64 compiler (posix threads).
# Only the station logic and its tests are built this way: the toolchain sets
# PRESS_STATION_ONLY so the Qt program, the benchmarks and the tools stay out.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PRESS_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PRESS_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PRESS_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PRESS_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PRESS_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs carry the compiler's runtime (libgcc, libstdc++, winpthread) inside, so
# they run on a bare Windows or under Wine without DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(PRESS_STATION_ONLY ON CACHE BOOL "Build only the station library and its tests" FORCE)
