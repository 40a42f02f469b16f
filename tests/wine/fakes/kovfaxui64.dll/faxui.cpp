// Stand-in for the fax driver's job dialog. It shows nothing: it answers at
// once, the way the calling process asks through its environment, and leaves
// a note of the call there for the test to read.
//   TEVFAKE_FAXUI_ANSWER   "cancel": the user cancelled; anything else confirms
//   TEVFAKE_FAXUI_CALL     set by each call: "family=0x.. hw=0x.. entry=0x.. printer=<name>"
//   TEVFAKE_FAXUI_FROM     set by each call: the path this copy was loaded from
// On confirmation it hands over a locked movable block holding DialogTicket().
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dialog_ticket.h"
#include "fake_library.h"

extern "C" int32_t GetFaxUIParam(uint32_t family_word, void** ticket, const char* printer, uint32_t hw_options) {
  char call[512];
  std::snprintf(call, sizeof call, "family=0x%X hw=0x%X entry=0x%llX printer=%s", family_word, hw_options,
                ticket ? static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(*ticket)) : 0ull,
                printer ? printer : "(null)");
  SetEnvironmentVariableA("TEVFAKE_FAXUI_CALL", call);
  tevfake::NoteLoadedFrom("TEVFAKE_FAXUI_FROM");

  char answer[16] = {};
  GetEnvironmentVariableA("TEVFAKE_FAXUI_ANSWER", answer, sizeof answer);
  if (std::strcmp(answer, "cancel") == 0 || !ticket) return 0;

  const std::vector<uint8_t> bytes = tevfake::DialogTicket();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
  void* data = block ? GlobalLock(block) : nullptr;
  if (!data) {
    if (block) GlobalFree(block);
    return 0;
  }
  std::memcpy(data, bytes.data(), bytes.size());
  *ticket = data;
  return 1;
}
