# Building for 64-bit Windows on Linux with mingw-w64 (Debian's g++-mingw-w64-x86-64-posix:
# the POSIX thread model, which std::thread needs):
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The executables link the C and C++ runtimes and the threads in, so they need no DLL of
# their own, and ctest runs each of them under Wine (given a Wine prefix and, for anything
# that opens a window, a display: see scripts/test-windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TICKER_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TICKER_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TICKER_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TICKER_MINGW_TRIPLET}-windres)

# Libraries and headers of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TICKER_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(TICKER_WINE NAMES wine wine64)
if(TICKER_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-under-wine ${TICKER_WINE})
endif()
