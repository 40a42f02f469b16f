# x64 Windows with Microsoft's object format and linker conventions, as far as
# Debian has them: clang for x86_64-pc-windows-msvc and lld-link. There is no
# Microsoft C run-time or SDK here, so programs are built without them
# (examples/link_check); TEV_MSVC_LIBDIR holds the import libraries to link.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_LINKER lld-link)
set(CMAKE_C_FLAGS_INIT "-ffreestanding")
set(CMAKE_CXX_FLAGS_INIT "-ffreestanding")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-fuse-ld=lld -nostdlib -Wl,/nodefaultlib -Wl,/entry:main -Wl,/libpath:${TEV_MSVC_LIBDIR}")
# Neither the SDK's default import libraries nor a C run-time exist here.
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "")
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "")
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TEV_MSVC_LIBDIR)
