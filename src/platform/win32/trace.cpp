// What the support trace needs of the system. Every function keeps the
// caller's last error: the trace runs inside calls whose callers may look
// at it afterwards.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/owners.h"
#include "platform/win32/win.h"

namespace tev::os {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

uint64_t FileTimeValue(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

}  // namespace

TraceTime TraceNow() {
  FILETIME utc, local;
  ::GetSystemTimeAsFileTime(&utc);
  SYSTEMTIME t{};
  int64_t offset_minutes = 0;
  if (::FileTimeToLocalFileTime(&utc, &local)) {
    // 100 ns units; offsets are whole minutes.
    const int64_t diff = static_cast<int64_t>(FileTimeValue(local) - FileTimeValue(utc));
    offset_minutes = (diff + (diff >= 0 ? 300000000 : -300000000)) / 600000000;
    ::FileTimeToSystemTime(&local, &t);
  } else {
    ::FileTimeToSystemTime(&utc, &t);
  }
  return {t.wYear,   t.wMonth,        t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds,
          static_cast<int16_t>(offset_minutes)};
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

void TraceProgramPath(char* buf, uint32_t size) {
  KeepLastError keep;
  const DWORD n = ::GetModuleFileNameA(nullptr, buf, size);
  if (n == 0 || n >= size) buf[0] = '\0';
}

void TraceUserName(char* buf, uint32_t size) {
  KeepLastError keep;
  DWORD room = size;
  if (!::GetUserNameA(buf, &room)) buf[0] = '\0';
}

uint32_t TraceCodePage() { return ::GetACP(); }

TraceSetting TraceReadUserText(const char* key, const char* value, char* buf, uint32_t size) {
  KeepLastError keep;
  buf[0] = '\0';
  HKEY k = nullptr;
  // Opened, never created: looking for the setting leaves no key behind.
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return TraceSetting::kMissing;
  // Read as UTF-16, as it is stored: the ANSI reading would quietly give a
  // look-alike for a character that the code page lacks.
  wchar_t name[64];
  wchar_t text[kPathRoom + 1] = {};
  DWORD type = 0;
  DWORD room = sizeof text - sizeof text[0];
  LSTATUS rc = ::MultiByteToWideChar(CP_ACP, 0, value, -1, name, 64) > 0
                   ? ::RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &room)
                   : ERROR_FILE_NOT_FOUND;
  ::RegCloseKey(k);
  if (rc == ERROR_MORE_DATA) return TraceSetting::kTooLong;
  if (rc != ERROR_SUCCESS || type != REG_SZ) return TraceSetting::kMissing;
  text[room / sizeof text[0]] = L'\0';
  BOOL lossy = FALSE;
  const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, buf, static_cast<int>(size), nullptr, &lossy);
  if (n == 0) {
    buf[0] = '\0';
    return ::GetLastError() == ERROR_INSUFFICIENT_BUFFER ? TraceSetting::kTooLong : TraceSetting::kMissing;
  }
  if (lossy) {
    buf[0] = '\0';
    return TraceSetting::kNotAnsi;
  }
  return TraceSetting::kRead;
}

bool TraceFullPath(const char* path, char* buf, uint32_t size) {
  KeepLastError keep;
  const DWORD n = ::GetFullPathNameA(path, size, buf, nullptr);
  return n > 0 && n < size;
}

// The copy of TraceCopyReadable: a leaf routine without a frame, eight
// bytes at a time and then byte by byte, with what it has copied in rax.
// A fault on one of its two loads is resumed by ResumeCopy: the eight-byte
// load goes on byte by byte (the bytes before an unreadable page are still
// copied), the byte load ends the copy. No check comes before a read, so
// a page that another thread decommits at any moment costs the copy its
// rest, never the caller its process; and no system call is made, where
// ReadProcessMemory is a round trip to the wine server per page.
extern "C" size_t tev_trace_copy(const void* src, void* dst, size_t size);
extern "C" const char tev_trace_copy_load8[], tev_trace_copy_bytes[], tev_trace_copy_load1[], tev_trace_copy_done[];
asm(R"(
    .text
    .p2align 4
    .globl tev_trace_copy
    .def tev_trace_copy; .scl 2; .type 32; .endef
tev_trace_copy:
    xorl %eax, %eax
1:
    leaq 8(%rax), %r10
    cmpq %r8, %r10
    ja tev_trace_copy_bytes
    .globl tev_trace_copy_load8
tev_trace_copy_load8:
    movq (%rcx,%rax), %r9
    movq %r9, (%rdx,%rax)
    movq %r10, %rax
    jmp 1b
    .globl tev_trace_copy_bytes
tev_trace_copy_bytes:
    cmpq %r8, %rax
    jae tev_trace_copy_done
    .globl tev_trace_copy_load1
tev_trace_copy_load1:
    movzbl (%rcx,%rax), %r9d
    movb %r9b, (%rdx,%rax)
    incq %rax
    jmp tev_trace_copy_bytes
    .globl tev_trace_copy_done
tev_trace_copy_done:
    ret
)");

namespace {

// Handles only a fault of the copy's own loads, on any thread: every other
// exception goes on to the process's own handlers untouched.
LONG CALLBACK ResumeCopy(EXCEPTION_POINTERS* e) {
  const DWORD code = e->ExceptionRecord->ExceptionCode;
  if (code != EXCEPTION_ACCESS_VIOLATION && code != EXCEPTION_IN_PAGE_ERROR && code != STATUS_GUARD_PAGE_VIOLATION)
    return EXCEPTION_CONTINUE_SEARCH;
  CONTEXT& c = *e->ContextRecord;
  if (c.Rip == reinterpret_cast<DWORD64>(tev_trace_copy_load8)) c.Rip = reinterpret_cast<DWORD64>(tev_trace_copy_bytes);
  else if (c.Rip == reinterpret_cast<DWORD64>(tev_trace_copy_load1)) c.Rip = reinterpret_cast<DWORD64>(tev_trace_copy_done);
  else return EXCEPTION_CONTINUE_SEARCH;
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

// The handler is there only for the copy: a handler left behind would
// outlive this DLL when a program unloads it.
size_t TraceCopyReadable(const void* src, void* dst, size_t size) {
  KeepLastError keep;
  void* handler = ::AddVectoredExceptionHandler(1, ResumeCopy);
  if (!handler) return 0;
  const size_t copied = tev_trace_copy(src, dst, size);
  ::RemoveVectoredExceptionHandler(handler);
  return copied;
}

// What every writer of one file shares, in a small named mapping.
struct TraceShared {
  std::atomic<int64_t> dropped;
  std::atomic<uint32_t> generation;
  // The file's size as its writers left it, plus one (0: not known yet):
  // read under the mutex, it spares each write asking the file system.
  std::atomic<uint64_t> size_plus_one;
};

struct TraceFile {
  char path[kPathRoom];
  HANDLE mutex = nullptr;
  HANDLE mapping = nullptr;
  TraceShared* shared = nullptr;
  HANDLE file = INVALID_HANDLE_VALUE;
  uint32_t generation = 0;  // of the file that `file` is

  void CloseFile() {
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
  }
  // The file of the current generation, opened when it is not yet.
  bool Current() {
    const uint32_t now = shared->generation.load();
    if (file != INVALID_HANDLE_VALUE && generation == now) return true;
    CloseFile();
    // Appending only, and sharing everything: readers, other writers and
    // the rotation (a rename) work while it is open.
    file = ::CreateFileA(path, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    generation = now;
    return file != INVALID_HANDLE_VALUE;
  }
};

TraceFile* TraceFileOpen(const char* path, const char* shared_name) {
  KeepLastError keep;
  if (std::strlen(path) >= kPathRoom) return nullptr;
  auto* f = new (std::nothrow) TraceFile;
  if (!f) return nullptr;
  std::strcpy(f->path, path);
  char name[128];
  std::snprintf(name, sizeof name, "%s.mutex", shared_name);
  f->mutex = ::CreateMutexA(nullptr, FALSE, name);
  std::snprintf(name, sizeof name, "%s.shared", shared_name);
  f->mapping = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(TraceShared), name);
  if (f->mapping)
    f->shared = static_cast<TraceShared*>(::MapViewOfFile(f->mapping, FILE_MAP_WRITE, 0, 0, sizeof(TraceShared)));
  if (!f->mutex || !f->shared) {
    TraceFileClose(f);
    return nullptr;
  }
  return f;
}

void TraceFileClose(TraceFile* f) {
  if (!f) return;
  KeepLastError keep;
  f->CloseFile();
  if (f->shared) ::UnmapViewOfFile(f->shared);
  if (f->mapping) ::CloseHandle(f->mapping);
  if (f->mutex) ::CloseHandle(f->mutex);
  delete f;
}

bool TraceFileLock(TraceFile* f, uint32_t wait_ms) {
  KeepLastError keep;
  const DWORD waited = ::WaitForSingleObject(f->mutex, wait_ms);
  return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

void TraceFileUnlock(TraceFile* f) {
  KeepLastError keep;
  ::ReleaseMutex(f->mutex);
}

int64_t TraceFileTakeDropped(TraceFile* f) { return f->shared->dropped.exchange(0); }
void TraceFileAddDropped(TraceFile* f, int64_t lines) { f->shared->dropped.fetch_add(lines); }

// Begins the file anew when this block would take it past the limit: it
// becomes the older one, or, when that cannot be replaced (a reader keeps
// it open without sharing its deletion), it is emptied.
TraceAppended TraceFileAppend(TraceFile* f, const void* data, uint32_t size, uint64_t limit, const char* older) {
  KeepLastError keep;
  if (!f->Current()) return TraceAppended::kFailed;
  TraceAppended how = TraceAppended::kWritten;
  uint64_t end = f->shared->size_plus_one.load();
  if (end-- == 0) {
    LARGE_INTEGER now;
    end = ::GetFileSizeEx(f->file, &now) ? static_cast<uint64_t>(now.QuadPart) : 0;
  }
  if (end > 0 && end + size > limit) {
    end = 0;
    f->CloseFile();
    f->shared->generation.fetch_add(1);
    if (::MoveFileExA(f->path, older, MOVEFILE_REPLACE_EXISTING)) {
      how = TraceAppended::kRotated;
    } else {
      HANDLE whole = ::CreateFileA(f->path, GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
      const bool emptied = whole != INVALID_HANDLE_VALUE && ::SetEndOfFile(whole);
      if (whole != INVALID_HANDLE_VALUE) ::CloseHandle(whole);
      if (!emptied) return TraceAppended::kFailed;  // full, and kept full: nothing more goes in
      how = TraceAppended::kEmptied;
    }
    if (!f->Current()) return TraceAppended::kFailed;
  }
  DWORD written = 0;
  if (!::WriteFile(f->file, data, size, &written, nullptr) || written != size) {
    f->CloseFile();  // a folder gone or a disk full: tried anew next time
    f->shared->size_plus_one.store(0);
    return TraceAppended::kFailed;
  }
  f->shared->size_plus_one.store(end + size + 1);
  return how;
}

}  // namespace tev::os
