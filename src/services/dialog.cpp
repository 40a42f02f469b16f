// Placeholder: answers "not available" until this area is built.
#include "api/impl.h"

namespace tev::printer {
int32_t ShowFAXUI(TevHandle h) { return TEV_ERR_UNAVAILABLE; }
int32_t StartMultiJob(TevHandle h) { return TEV_ERR_UNAVAILABLE; }
int32_t EndMultiJob(TevHandle h, int32_t cancel) { return TEV_ERR_UNAVAILABLE; }
}  // namespace tev::printer
