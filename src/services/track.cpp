// Placeholder: answers "not available" until this area is built.
#include "api/impl.h"

namespace tev::printer {
int32_t GetTrackID(TevHandle h, char* buffer, int32_t size) { return TEV_ERR_UNAVAILABLE; }
int32_t GetPrinterAddress(TevHandle h, char* buffer, uint32_t size) { return TEV_ERR_UNAVAILABLE; }
}  // namespace tev::printer
