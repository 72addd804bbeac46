# Cross-builds 64-bit Windows programs from Linux with mingw-w64 (Debian's
# g++-mingw-w64-x86-64). Use with a build directory of its own:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The "-posix" compilers (POSIX thread model) are taken when present: the
# standard library's threads and mutexes, which GoogleTest uses, need them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LMK_MINGW_PREFIX x86_64-w64-mingw32)
find_program(LMK_MINGW_CXX NAMES ${LMK_MINGW_PREFIX}-g++-posix ${LMK_MINGW_PREFIX}-g++ REQUIRED)
find_program(LMK_MINGW_CC NAMES ${LMK_MINGW_PREFIX}-gcc-posix ${LMK_MINGW_PREFIX}-gcc REQUIRED)
find_program(LMK_MINGW_RC NAMES ${LMK_MINGW_PREFIX}-windres)
set(CMAKE_CXX_COMPILER ${LMK_MINGW_CXX})
set(CMAKE_C_COMPILER ${LMK_MINGW_CC})
if(LMK_MINGW_RC)
  set(CMAKE_RC_COMPILER ${LMK_MINGW_RC})
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${LMK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs the test programs through Wine when it is installed.
find_program(LMK_WINE NAMES wine64 wine)
if(LMK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LMK_WINE})
endif()
