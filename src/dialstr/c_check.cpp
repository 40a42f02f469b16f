// The C face of the dial-string vocabulary (include/tevdialstr.h), for the
// kit's static library. It allocates nothing and throws nothing, so a C
// program links it without the C++ run-time.
#include "tevdialstr.h"

#include <cstring>

#include "contract/dialing.h"
#include "dialstr/vocabulary.h"
#include "dialstr/written.h"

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

extern "C" int32_t TevDialConvert(const char* text, int32_t line_type, char* dial, uint32_t dial_size,
                                  TevDialConversion* how) {
  if (how) *how = TevDialConversion{0, 0, ""};
  if (dial && dial_size > 0) *dial = '\0';
  if (!text || !dial || !how || !DestinationCarriesDialString(line_type)) return TEV_ERR_PARAM;
  const std::string_view given(text, strnlen(text, kDialNumberSize));
  const DialledNumber d = Dialled(given, MapDestinationLineType(line_type), kDestinationMaxLength,
                                  tev::contract::ReadDialingSettings());
  if (d.form == DialForm::kRefused) {
    how->Why = d.conversion.why;
    how->Position = d.conversion.position;
    return TEV_ERR_DESTINATION;
  }
  const std::string_view made = DialStringOf(d, given);
  if (made.size() >= dial_size) return TEV_ERR_PARAM;
  std::memcpy(dial, made.data(), made.size());
  dial[made.size()] = '\0';
  how->Converted = d.form == DialForm::kConverted;
  return TEV_OK;
}
