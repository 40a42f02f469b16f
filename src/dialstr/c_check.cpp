// The C face of the dial-string vocabulary (include/tevdialstr.h), for the
// kit's static library. It allocates nothing and throws nothing, so a C
// program links it without the C++ run-time.
#include "tevdialstr.h"

#include <cstring>

#include "dialstr/vocabulary.h"

using namespace tev::dialstr;

extern "C" int32_t TevDialCheck(const char* text, int32_t line_type, TevDialVerdict* verdict) {
  if (verdict) *verdict = TevDialVerdict{};
  if (!text || !verdict || !DestinationCarriesDialString(line_type)) return TEV_ERR_PARAM;
  const DialVerdict v = CheckDialString(std::string_view(text, strnlen(text, kDialNumberSize)),
                                        MapDestinationLineType(line_type));
  if (v.ok()) return TEV_OK;
  verdict->Flags = v.flags;
  verdict->Fault = v.first() ? v.first()->flag : 0;
  verdict->Position = v.position;
  return TEV_ERR_DESTINATION;
}

extern "C" const char* TevDialFaultName(uint32_t fault) {
  const FaultName* f = FaultOf(fault);
  return f ? f->name : "";
}

extern "C" const char* TevDialFaultText(uint32_t fault) {
  const FaultName* f = FaultOf(fault);
  return f ? f->words : "";
}
