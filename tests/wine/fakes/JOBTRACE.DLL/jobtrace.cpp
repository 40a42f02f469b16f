// Stand-in for the fax driver's tracking library. The identifier it makes is
// the calling process's TEVFAKE_TRACKID (default "WT-TRACK-0001"); it writes
// as much as the work buffer takes, the terminator only when there is room.
//   TEVFAKE_JOBTRACE_CALL   set by each call: "reserved=<n> size=<n>"
//   TEVFAKE_JOBTRACE_FROM   set by each call: the path this copy was loaded from
#include <cstdint>
#include <cstdio>

#include "fake_library.h"

extern "C" uint32_t JtMakeTrackID(uint32_t reserved, char* buffer, uint32_t* size) {
  char call[64];
  std::snprintf(call, sizeof call, "reserved=%u size=%u", reserved, size ? *size : 0u);
  SetEnvironmentVariableA("TEVFAKE_JOBTRACE_CALL", call);
  tevfake::NoteLoadedFrom("TEVFAKE_JOBTRACE_FROM");
  if (!buffer || !size || *size == 0) return ERROR_INVALID_PARAMETER;

  char id[128];
  if (uint32_t rc = tevfake::ChosenText("TEVFAKE_TRACKID", "WT-TRACK-0001", id); rc != 0) return rc;
  tevfake::WriteCut(id, buffer, *size);
  return 0;
}
