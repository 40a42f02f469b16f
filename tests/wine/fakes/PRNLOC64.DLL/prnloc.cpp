// Stand-in for the fax driver's printer-address library. The address it
// gives is the calling process's TEVFAKE_PRNADDR (default "192.0.2.44"); it
// writes as much as the work buffer takes, the terminator only when there is
// room.
//   TEVFAKE_PRNLOC_CALL   set by each call: "reserved=<n> size=<n> last=<null|set> printer=<name>"
//   TEVFAKE_PRNLOC_FROM   set by each call: the path this copy was loaded from
#include <cstdint>
#include <cstdio>

#include "fake_library.h"

extern "C" uint32_t PlGetWinPrnAddr(const char* printer, uint32_t reserved, uint32_t size, char* buffer, void* last) {
  char call[512];
  std::snprintf(call, sizeof call, "reserved=%u size=%u last=%s printer=%s", reserved, size, last ? "set" : "null",
                printer ? printer : "(null)");
  SetEnvironmentVariableA("TEVFAKE_PRNLOC_CALL", call);
  tevfake::NoteLoadedFrom("TEVFAKE_PRNLOC_FROM");
  if (!printer || !buffer || size == 0) return ERROR_INVALID_PARAMETER;

  char address[128];
  if (uint32_t rc = tevfake::ChosenText("TEVFAKE_PRNADDR", "192.0.2.44", address); rc != 0) return rc;
  tevfake::WriteCut(address, buffer, size);
  return 0;
}
