// What the stand-ins for the driver's libraries have in common: the dialog,
// tracking and address ones take their answer from the calling process's
// environment and leave notes of their calls there for the test to read; the
// settings and print-notification ones count their calls in the registry.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace tevfake {

// Sets `variable` to the path this copy of the library was loaded from, so a
// test sees which of several copies answered.
inline void NoteLoadedFrom(const char* variable) {
  HMODULE self = nullptr;
  char path[MAX_PATH] = {};
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(&NoteLoadedFrom), &self))
    GetModuleFileNameA(self, path, MAX_PATH);
  SetEnvironmentVariableA(variable, path);
}

// The text a test chose in `variable`, or `fallback` when it chose none;
// ERROR_INSUFFICIENT_BUFFER when the chosen text does not fit, else 0.
template <size_t N>
uint32_t ChosenText(const char* variable, const char* fallback, char (&text)[N]) {
  static_assert(N > 1);
  DWORD n = GetEnvironmentVariableA(variable, text, N);
  if (n >= N) return ERROR_INSUFFICIENT_BUFFER;
  if (n == 0) lstrcpynA(text, fallback, N);
  return 0;
}

// Writes text into a caller's buffer of `size` bytes as far as it goes: the
// terminator only when there is room for it.
inline void WriteCut(const char* text, char* buffer, uint32_t size) {
  const size_t bytes = std::strlen(text) + 1;
  std::memcpy(buffer, text, bytes <= size ? bytes : size);
}

// Adds one to the number `what` under HKCU\<key>.
inline void CountCall(const wchar_t* key, const wchar_t* what) {
  HKEY k;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    return;
  DWORD n = 0, size = sizeof n;
  RegQueryValueExW(k, what, nullptr, nullptr, reinterpret_cast<BYTE*>(&n), &size);
  ++n;
  RegSetValueExW(k, what, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
  RegCloseKey(k);
}

// Counts "Loads" when the process maps the library and "Unloads" when a
// FreeLibrary unmaps it (not at the process's end), from DllMain.
inline void CountLoad(const wchar_t* key, DWORD reason, void* reserved) {
  if (reason == DLL_PROCESS_ATTACH) CountCall(key, L"Loads");
  if (reason == DLL_PROCESS_DETACH && !reserved) CountCall(key, L"Unloads");
}

}  // namespace tevfake
