// How tevauto64.dll and tevhost64.exe work together. tevhost64.exe is the
// 64-bit process in which COM runs the DLL for callers that cannot load it,
// 32-bit programs above all; the AppID names it as the DLL's surrogate.
//
// The host takes requests for new objects on one thread and learns there
// which process asks; each calling process's objects live on a thread of
// their own (its apartment), so that one program's waiting lock never holds
// up another's calls. The host tells the DLL whom each new job serves; when a
// caller's process ends, it tells the DLL again, which gives up that caller's
// jobs at once, and closes the caller's apartment, which lets go of all the
// caller held. The host ends when its last object is released, or when every
// process it served has ended.
#pragma once

#include <windows.h>

// widl writes Send's default path as L"" for a BSTR parameter.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wwrite-strings"
#include "tevauto.h"
#pragma GCC diagnostic pop

namespace tev::automation {

inline constexpr wchar_t kHostProgram[] = L"tevhost64.exe";
// The product's AppID, on every class: its DllSurrogate names the host.
inline constexpr wchar_t kAppId[] = L"{0F9A7F24-B94C-4277-A53D-B2CFEF74AE92}";
inline constexpr wchar_t kServerLibrary[] = L"tevauto64.dll";

// Every class the host serves: all of them, whichever the first request
// named, so that one host serves all the objects of its callers.
inline const CLSID* const kServedClasses[] = {&CLSID_Printers, &CLSID_FaxJob, &CLSID_DialString, &CLSID_SendResult};

// The DLL's entry points for its host, called on a caller's apartment thread.
// TevAutoServeCaller(pid): the jobs made on this thread serve that process (0: none known).
// TevAutoCallerEnded(pid): that process has ended: its jobs are unlocked and closed, and
// COM lets go of them.
using CallerFunction = void(WINAPI*)(DWORD pid);
inline constexpr char kServeCallerExport[] = "TevAutoServeCaller";
inline constexpr char kCallerEndedExport[] = "TevAutoCallerEnded";

// How often the host looks at its callers and objects, and how long it stays
// once idle (no object left, or no caller): a caller between two creations,
// or the next of several scripts, finds it still there.
inline constexpr UINT kHostTickMs = 250;
inline constexpr DWORD kHostIdleEndMs = 2000;
// A host that was started but never asked for an object ends after this.
inline constexpr DWORD kHostUnusedEndMs = 60000;

}  // namespace tev::automation
