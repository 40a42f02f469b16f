# Cross build for 64-bit Windows with MinGW-w64 (Debian's posix threads
# variant first). The product tree builds with it, and the kit ships it as
# cmake/mingw-w64.cmake for applications:
#   cmake -S app -B build -DCMAKE_TOOLCHAIN_FILE=<kit>/cmake/mingw-w64.cmake
# Searches stay inside the MinGW sysroot, packages included, as cross builds
# are usually set up; the kit's own folder is one of the roots, so
# find_package(tevapi) finds it without CMAKE_PREFIX_PATH. With a toolchain
# file of your own, add the kit's folder to CMAKE_FIND_ROOT_PATH the same way.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${TOOLCHAIN_PREFIX}-gcc-posix ${TOOLCHAIN_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TOOLCHAIN_PREFIX}-g++-posix ${TOOLCHAIN_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TOOLCHAIN_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
get_filename_component(_tev_kit "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(EXISTS "${_tev_kit}/lib/cmake/tevapi/tevapiConfig.cmake")
  list(APPEND CMAKE_FIND_ROOT_PATH "${_tev_kit}")
endif()
unset(_tev_kit)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
