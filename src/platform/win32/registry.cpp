// The per-user registry.
#include "platform/win32/win.h"

namespace tev::os {

using win32::As;
using win32::Of;

namespace {

// Any access other than SetValue or QueryValue gets both rights. They are fixed when the key is
// opened, so RegSetValue fails on a key opened for QueryValue.
REGSAM SamOf(KeyAccess access) {
  return access == KeyAccess::SetValue     ? KEY_SET_VALUE
         : access == KeyAccess::QueryValue ? KEY_QUERY_VALUE
                                           : KEY_QUERY_VALUE | KEY_SET_VALUE;
}

}  // namespace

// Opens the key if it exists, else creates it with any missing parents; the caller isn't told
// which. A non-null result must be closed with RegCloseKey.
Handle RegCreateUserKey(const char* path, KeyAccess access) {
  HKEY key = nullptr;
  LSTATUS rc = ::RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, SamOf(access),
                                 nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) {
    // The registry reports by return value only; keep the seam's convention.
    ::SetLastError(static_cast<DWORD>(rc));
    return nullptr;
  }
  return Of(key);
}

// Creates nothing: a missing key gives null, with ERROR_FILE_NOT_FOUND as the last error.
Handle RegOpenUserKey(const char* path, KeyAccess access) {
  HKEY key = nullptr;
  LSTATUS rc = ::RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, SamOf(access), &key);
  if (rc != ERROR_SUCCESS) {
    ::SetLastError(static_cast<DWORD>(rc));
    return nullptr;
  }
  return Of(key);
}

// The error comes back as the result, not through LastError. For string types, size must count the
// terminator.
uint32_t RegSetValue(Handle key, const char* name, uint32_t type, const void* data, uint32_t size) {
  return static_cast<uint32_t>(
      ::RegSetValueExA(As<HKEY>(key), name, 0, type, static_cast<const BYTE*>(data), size));
}

uint32_t RegQueryValue(Handle key, const char* name, uint32_t type, void* buf, uint32_t* size,
                       uint32_t* stored_type) {
  DWORD found_type = type;  // an output only: the stored type is not compared
  // Room goes in, the value's size comes out: a 10-byte value with room for 4 returns
  // ERROR_MORE_DATA and sets *size to 10.
  DWORD room = size ? *size : 0;
  LSTATUS rc = ::RegQueryValueExA(As<HKEY>(key), name, nullptr, &found_type, static_cast<BYTE*>(buf),
                                  size ? &room : nullptr);
  if (size) *size = room;
  if (stored_type) *stored_type = found_type;
  return static_cast<uint32_t>(rc);
}

void RegCloseKey(Handle key) {
  if (key) ::RegCloseKey(As<HKEY>(key));
}

}  // namespace tev::os
