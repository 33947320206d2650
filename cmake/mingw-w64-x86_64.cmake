# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (POSIX threads, for std::thread and
# std::mutex). Libraries built for the target by tools/setup.sh live in LANTERN_WINDOWS_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LANTERN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LANTERN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LANTERN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LANTERN_MINGW_TRIPLE}-windres)

# Passed down to try_compile projects, which otherwise lose it.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LANTERN_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${LANTERN_MINGW_TRIPLE})
if(LANTERN_WINDOWS_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH ${LANTERN_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The build host's JUCE (its CMake scripts, module sources and tools) is found by JUCE_DIR.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Test binaries run under Wine.
find_program(LANTERN_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(LANTERN_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${LANTERN_WINE})
endif()

# No MinGW runtime DLLs beside the binaries: a host loads each module on its own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
