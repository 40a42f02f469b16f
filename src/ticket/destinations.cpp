// Placeholder: answers "not available" until this area is built.
#include "api/impl.h"

namespace tev::printer {
int32_t Sender(TevHandle h, uint32_t count, const char* list) { return TEV_ERR_UNAVAILABLE; }
int32_t SenderIndiv(TevHandle h, TevDestination* destination, const TevRecipientNames* names) { return TEV_ERR_UNAVAILABLE; }
}  // namespace tev::printer
#include "ticket/destinations.h"
namespace tev {
void FillRecordsFromList(const TevContext&, uint8_t*) {}
}  // namespace tev
