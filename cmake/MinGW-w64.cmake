# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (GCC, posix
# threads):  cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/MinGW-w64.cmake
# scripts/build-windows.sh does this, with the codec libraries it builds first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CRUMBOTRON_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CRUMBOTRON_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CRUMBOTRON_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${CRUMBOTRON_MINGW_TRIPLE}-windres)

# Libraries and headers come from MinGW's own tree and the codec prefix,
# never from the build machine's; programs run on the build machine.
set(CRUMBOTRON_WINDOWS_PREFIX "" CACHE PATH "Static Windows codec libraries (scripts/build-windows.sh builds them)")
set(CMAKE_FIND_ROOT_PATH /usr/${CRUMBOTRON_MINGW_TRIPLE} ${CRUMBOTRON_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Debian's JUCE is the same for every target: its CMake files and its
# juceaide (a Linux program, run here while building) are the build machine's.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
file(GLOB CRUMBOTRON_HOST_JUCE_DIRS /usr/lib/*/cmake/JUCE-7.0.5)
if(CRUMBOTRON_HOST_JUCE_DIRS AND NOT JUCE_DIR)
    list(GET CRUMBOTRON_HOST_JUCE_DIRS 0 JUCE_DIR)
    set(JUCE_DIR "${JUCE_DIR}" CACHE PATH "Debian's JUCE CMake package")
endif()

# Everything linked in statically, so each binary needs only Windows' own
# DLLs, and without symbols, which only a debugger would read.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static -s")
endforeach()
