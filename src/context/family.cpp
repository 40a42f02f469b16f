// Placeholder until the family rules are built.
#include "context/family.h"

namespace tev {
// Zero is also what the header defines for a value that cannot be read, so callers take the same
// path in both cases.
uint32_t ReadSecureFlag(os::Handle printer) { return 0; }
uint32_t ReadMailOption(os::Handle printer) { return 0; }
uint32_t ReadIpFaxOption(os::Handle printer) { return 0; }
uint32_t ReadPinCodeOption(os::Handle printer) { return 0; }
uint32_t HwOptions(os::Handle printer, uint16_t family) { return 0; }
// The limit is 100 destinations whatever printer or family is passed.
int MaxDestinations(os::Handle printer, uint16_t family) { return 100; }
bool MailNotificationAvailable(os::Handle printer, uint16_t family) { return false; }
bool MailLineTypeAvailable(os::Handle printer, int32_t line_type, uint16_t family) { return false; }
bool IpFaxLineTypeAvailable(os::Handle printer, int32_t line_type) { return false; }
bool SenderInfoFamily(uint16_t family) { return false; }
bool PrintNotificationFamily(uint16_t family) { return false; }
bool PinCodeFamily(uint16_t family) { return false; }
bool LongUserCodeFamily(uint16_t family) { return false; }
bool CoverPageFileFamily(uint16_t family) { return false; }
bool SaveAsFileFamily(uint16_t family) { return false; }
bool TrackIdFamily(uint16_t family) { return false; }
bool ShortBoxPasswordFamily(uint16_t family) { return false; }
bool RestrictedAuthNameFamily(uint16_t family) { return false; }
// The name is not used and printer_ keeps its null initialiser from the header, so a query tests
// false and family() gives 1.
PrinterQuery::PrinterQuery(const char*) {}
// Nothing has to be closed, since the constructor opens no printer.
PrinterQuery::~PrinterQuery() {}
}  // namespace tev
