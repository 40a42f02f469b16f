// Placeholder: answers "not available" until this area is built.
#include "api/impl.h"

namespace tev::printer {
int32_t SetAuthInfo(TevHandle h, const char* user, const char* password) { return TEV_ERR_UNAVAILABLE; }
int32_t MailNotification(TevHandle h, uint32_t flags, const char* address) { return TEV_ERR_UNAVAILABLE; }
int32_t SetSenderInfo(TevHandle h, const char* address, const char* code) { return TEV_ERR_UNAVAILABLE; }
int32_t SetPincode(TevHandle h, const char* pin) { return TEV_ERR_UNAVAILABLE; }
int32_t GetPincodeOption(TevHandle h, int32_t* option) { return TEV_ERR_UNAVAILABLE; }
}  // namespace tev::printer
namespace tev {
int32_t CheckAuthentication(const char* printer_name) { return TEV_ERR_UNAVAILABLE; }
int32_t CheckMailNotification(const char* printer_name) { return TEV_ERR_UNAVAILABLE; }
int32_t CheckDirectAddress(const char* printer_name) { return TEV_ERR_UNAVAILABLE; }
}  // namespace tev
