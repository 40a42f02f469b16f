// Placeholder: answers "not available" until this area is built.
#include "api/impl.h"

namespace tev::legacy {
TevHandle Open() { return nullptr; }
int32_t Close(TevHandle h) { return TEV_ERR_UNAVAILABLE; }
int32_t Lock(TevHandle h) { return TEV_ERR_UNAVAILABLE; }
int32_t Unlock(TevHandle h) { return TEV_ERR_UNAVAILABLE; }
int32_t HowToSend(TevHandle h, int32_t value) { return TEV_ERR_UNAVAILABLE; }
int32_t Compress(TevHandle h, int32_t value) { return TEV_ERR_UNAVAILABLE; }
int32_t Resolution(TevHandle h, int32_t value) { return TEV_ERR_UNAVAILABLE; }
int32_t TTI(TevHandle h, int32_t value) { return TEV_ERR_UNAVAILABLE; }
int32_t LineType(TevHandle h, int32_t line_type) { return TEV_ERR_UNAVAILABLE; }
int32_t Duplicate(TevHandle h, int32_t value) { return TEV_ERR_UNAVAILABLE; }
int32_t StartTime(TevHandle h, int32_t mode, uint32_t hhmm) { return TEV_ERR_UNAVAILABLE; }
int32_t Sender(TevHandle h, uint32_t count, const char* list) { return TEV_ERR_UNAVAILABLE; }
int32_t Initialize() { return 0; }
int32_t CheckLockProc(const char* driver_name) { return 0; }
}  // namespace tev::legacy
