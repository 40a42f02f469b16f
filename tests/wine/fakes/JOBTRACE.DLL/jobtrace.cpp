// Stand-in for the fax driver's tracking library. The identifier it makes is
// the calling process's TEVFAKE_TRACKID (default "WT-TRACK-0001"); it writes
// as much as the work buffer takes, the terminator only when there is room.
//   TEVFAKE_JOBTRACE_CALL   set by each call: "reserved=<n> size=<n>"
//   TEVFAKE_JOBTRACE_FROM   set by each call: the path this copy was loaded from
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

extern "C" uint32_t JtMakeTrackID(uint32_t reserved, char* buffer, uint32_t* size) {
  char call[64];
  std::snprintf(call, sizeof call, "reserved=%u size=%u", reserved, size ? *size : 0u);
  SetEnvironmentVariableA("TEVFAKE_JOBTRACE_CALL", call);
  NoteLoadedFrom("TEVFAKE_JOBTRACE_FROM");
  if (!buffer || !size || *size == 0) return ERROR_INVALID_PARAMETER;

  char id[128] = "WT-TRACK-0001";
  DWORD n = GetEnvironmentVariableA("TEVFAKE_TRACKID", id, sizeof id);
  if (n >= sizeof id) return ERROR_INSUFFICIENT_BUFFER;
  if (n == 0) std::strcpy(id, "WT-TRACK-0001");
  const size_t bytes = std::strlen(id) + 1;
  std::memcpy(buffer, id, bytes <= *size ? bytes : *size);
  return 0;
}
