// Placeholder: answers "not available" until this area is built.
#include "api/impl.h"

namespace tev::printer {
int32_t Lock(TevHandle h) { return TEV_ERR_UNAVAILABLE; }
int32_t Unlock(TevHandle h) { return TEV_ERR_UNAVAILABLE; }
int32_t ForcedUnlock(TevHandle h) { return TEV_ERR_UNAVAILABLE; }
}  // namespace tev::printer
