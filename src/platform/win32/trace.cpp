// What the support trace needs of the system. Every function keeps the
// caller's last error: the trace runs inside calls whose callers may look
// at it afterwards.
#include <cstring>

#include "platform/win32/win.h"

namespace tev::os {
namespace {

class KeepLastError {
 public:
  KeepLastError() : error_(::GetLastError()) {}
  ~KeepLastError() { ::SetLastError(error_); }
  KeepLastError(const KeepLastError&) = delete;
  KeepLastError& operator=(const KeepLastError&) = delete;

 private:
  DWORD error_;
};

bool Readable(const MEMORY_BASIC_INFORMATION& m) {
  constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                              PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  return m.State == MEM_COMMIT && (m.Protect & kReadable) && !(m.Protect & (PAGE_GUARD | PAGE_NOACCESS));
}

}  // namespace

TraceTime TraceLocalTime() {
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

uint32_t TraceProcessId() { return ::GetCurrentProcessId(); }
uint32_t TraceThreadId() { return ::GetCurrentThreadId(); }
uint64_t TraceTickMs() { return ::GetTickCount64(); }

uint64_t TraceMicroseconds() {
  static const uint64_t frequency = [] {
    LARGE_INTEGER f;
    return ::QueryPerformanceFrequency(&f) && f.QuadPart > 0 ? static_cast<uint64_t>(f.QuadPart) : 1;
  }();
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  const uint64_t ticks = static_cast<uint64_t>(now.QuadPart);
  return ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency;
}

bool TraceReadUserText(const char* key, const char* value, char* buf, uint32_t size) {
  KeepLastError keep;
  if (!buf || size == 0) return false;
  buf[0] = '\0';
  HKEY k = nullptr;
  // Opened, never created: looking for the setting leaves no key behind.
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD room = size - 1;
  LSTATUS rc = ::RegQueryValueExA(k, value, nullptr, &type, reinterpret_cast<BYTE*>(buf), &room);
  ::RegCloseKey(k);
  if (rc != ERROR_SUCCESS || type != REG_SZ) {
    buf[0] = '\0';
    return false;
  }
  buf[room < size ? room : size - 1] = '\0';
  return true;
}

size_t TraceCopyReadable(const void* src, void* dst, size_t size) {
  KeepLastError keep;
  const char* from = static_cast<const char*>(src);
  char* to = static_cast<char*>(dst);
  size_t copied = 0;
  while (copied < size) {
    MEMORY_BASIC_INFORMATION m;
    if (::VirtualQuery(from + copied, &m, sizeof m) == 0 || !Readable(m)) break;
    const char* region_end = static_cast<const char*>(m.BaseAddress) + m.RegionSize;
    size_t n = static_cast<size_t>(region_end - (from + copied));
    if (n > size - copied) n = size - copied;
    std::memcpy(to + copied, from + copied, n);
    copied += n;
  }
  return copied;
}

bool TraceAppend(const char* path, const char* lock_name, uint32_t wait_ms, const void* data, uint32_t size,
                 uint64_t limit, const char* older) {
  KeepLastError keep;
  HANDLE mutex = ::CreateMutexA(nullptr, FALSE, lock_name);
  if (!mutex) return false;
  const DWORD waited = ::WaitForSingleObject(mutex, wait_ms);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    ::CloseHandle(mutex);
    return false;
  }
  HANDLE file = ::CreateFileA(path, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  bool ok = false;
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    ok = ::WriteFile(file, data, size, &written, nullptr) && written == size;
    LARGE_INTEGER end;
    const bool full = ::GetFileSizeEx(file, &end) && static_cast<uint64_t>(end.QuadPart) >= limit;
    ::CloseHandle(file);
    if (full) ::MoveFileExA(path, older, MOVEFILE_REPLACE_EXISTING);
  }
  ::ReleaseMutex(mutex);
  ::CloseHandle(mutex);
  return ok;
}

}  // namespace tev::os
