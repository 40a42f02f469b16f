// Placeholder: answers "not available" until this area is built.
#include "api/impl.h"

namespace tev {
int32_t GetSendResult(const char* host, const char* file_name, SendResult* result) { return TEV_ERR_UNAVAILABLE; }
}  // namespace tev
