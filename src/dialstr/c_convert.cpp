// The C face of the conversion of numbers as people write them
// (include/tevdialstr.h), for the kit's static library. An object of its
// own: a program that only checks dial strings does not pull in the
// registry reader of the dialling settings.
#include <cstring>

#include "contract/dialing.h"
#include "dialstr/vocabulary.h"
#include "dialstr/written.h"
#include "tevdialstr.h"

using namespace tev::dialstr;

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
