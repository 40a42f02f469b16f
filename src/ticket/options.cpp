// Placeholder: answers "not available" until this area is built.
#include "api/impl.h"

namespace tev::printer {
int32_t HowToSend(TevHandle h, int32_t value) { return TEV_ERR_UNAVAILABLE; }
int32_t Compress(TevHandle h, int32_t value) { return TEV_ERR_UNAVAILABLE; }
int32_t Resolution(TevHandle h, int32_t value) { return TEV_ERR_UNAVAILABLE; }
int32_t TTI(TevHandle h, int32_t value) { return TEV_ERR_UNAVAILABLE; }
int32_t LineType(TevHandle h, int32_t line_type);  // SetLineType { return TEV_ERR_UNAVAILABLE; }
int32_t Duplicate(TevHandle h, int32_t value) { return TEV_ERR_UNAVAILABLE; }
int32_t StartTime(TevHandle h, int32_t mode, uint32_t hhmm) { return TEV_ERR_UNAVAILABLE; }
}  // namespace tev::printer
namespace tev {
int32_t GetLineType(const char* printer_name, int32_t* line_types) { return TEV_ERR_UNAVAILABLE; }
}  // namespace tev
