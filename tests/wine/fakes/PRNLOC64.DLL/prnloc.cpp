// Stand-in for the fax driver's printer-address library. The address it
// gives is the calling process's TEVFAKE_PRNADDR (default "192.0.2.44"); it
// writes as much as the work buffer takes, the terminator only when there is
// room.
//   TEVFAKE_PRNLOC_CALL   set by each call: "reserved=<n> size=<n> last=<null|set> printer=<name>"
//   TEVFAKE_PRNLOC_FROM   set by each call: the path this copy was loaded from
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

void NoteLoadedFrom(const char* variable) {
  HMODULE self = nullptr;
  char path[MAX_PATH] = {};
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(&NoteLoadedFrom), &self))
    GetModuleFileNameA(self, path, MAX_PATH);
  SetEnvironmentVariableA(variable, path);
}

}  // namespace

extern "C" uint32_t PlGetWinPrnAddr(const char* printer, uint32_t reserved, uint32_t size, char* buffer, void* last) {
  char call[512];
  std::snprintf(call, sizeof call, "reserved=%u size=%u last=%s printer=%s", reserved, size, last ? "set" : "null",
                printer ? printer : "(null)");
  SetEnvironmentVariableA("TEVFAKE_PRNLOC_CALL", call);
  NoteLoadedFrom("TEVFAKE_PRNLOC_FROM");
  if (!printer || !buffer || size == 0) return ERROR_INVALID_PARAMETER;

  char address[128] = {};
  DWORD n = GetEnvironmentVariableA("TEVFAKE_PRNADDR", address, sizeof address);
  if (n >= sizeof address) return ERROR_INSUFFICIENT_BUFFER;
  if (n == 0) std::strcpy(address, "192.0.2.44");
  const size_t bytes = std::strlen(address) + 1;
  std::memcpy(buffer, address, bytes <= size ? bytes : size);
  return 0;
}
