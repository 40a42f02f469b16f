// Placeholder: answers "not available" until this area is built.
#include "api/impl.h"

namespace tev::printer {
int32_t CoverPage(TevHandle h, int32_t type, int32_t on) { return TEV_ERR_UNAVAILABLE; }
int32_t CoverPageTo(TevHandle h, const TevCoverRecipient* recipient) { return TEV_ERR_UNAVAILABLE; }
int32_t CoverPageFrom(TevHandle h, const TevCoverSender* sender) { return TEV_ERR_UNAVAILABLE; }
int32_t CoverPageMessage(TevHandle h, const char* message) { return TEV_ERR_UNAVAILABLE; }
int32_t UserCode(TevHandle h, const char* user_code) { return TEV_ERR_UNAVAILABLE; }
int32_t UserID(TevHandle h, const char* user_id) { return TEV_ERR_UNAVAILABLE; }
int32_t DocumentBox(TevHandle h, const TevDocumentBoxInfo* box) { return TEV_ERR_UNAVAILABLE; }
int32_t SpecifyCoverPage(TevHandle h, const char* path) { return TEV_ERR_UNAVAILABLE; }
int32_t SaveAsFile(TevHandle h, uint16_t mode, const char* path, uint16_t on) { return TEV_ERR_UNAVAILABLE; }
}  // namespace tev::printer
