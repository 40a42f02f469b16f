// The Windows headers, in the order they need, for the win32 platform layer
// only. Nothing outside this folder includes it.
#pragma once

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601  // inet_pton needs Vista or later
#endif

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <commdlg.h>
#include <winspool.h>
#include <aclapi.h>
#include <sddl.h>

// winreg.h maps these to their ANSI/wide variants; the seam has functions
// of the same names.
#undef RegSetValue
#undef RegQueryValue

#include "platform/os.h"

namespace tev::os::win32 {

// Seam handles are the system's handles, unchanged.
template <typename T>
inline T As(Handle h) {
  return reinterpret_cast<T>(h);
}
template <typename T>
inline Handle Of(T h) {
  return reinterpret_cast<Handle>(h);
}

}  // namespace tev::os::win32
