// What a printer offers: its driver family and the capability values that
// the driver publishes as printer data (read anew at every use).
#pragma once

#include <cstdint>

#include "context/context.h"
#include "platform/os.h"

namespace tev {

// Capability readers: the 32-bit printer data value, 0 when it cannot be read.
uint32_t ReadSecureFlag(os::Handle printer);
uint32_t ReadMailOption(os::Handle printer);
uint32_t ReadIpFaxOption(os::Handle printer);
uint32_t ReadPinCodeOption(os::Handle printer);
// "HWOption" when it can be read, otherwise the family's default.
uint32_t HwOptions(os::Handle printer, uint16_t family);

int MaxDestinations(os::Handle printer, uint16_t family);
bool MailNotificationAvailable(os::Handle printer, uint16_t family);
bool MailLineTypeAvailable(os::Handle printer, int32_t line_type, uint16_t family);
bool IpFaxLineTypeAvailable(os::Handle printer, int32_t line_type);

// Family sets.
bool SenderInfoFamily(uint16_t family);
bool PrintNotificationFamily(uint16_t family);
bool PinCodeFamily(uint16_t family);
bool LongUserCodeFamily(uint16_t family);
bool CoverPageFileFamily(uint16_t family);
bool SaveAsFileFamily(uint16_t family);
bool TrackIdFamily(uint16_t family);
bool ShortBoxPasswordFamily(uint16_t family);
bool RestrictedAuthNameFamily(uint16_t family);

// Convenience for a context.
inline uint32_t HwOptions(const TevContext& c) { return HwOptions(c.PrinterHandle, c.Family); }
inline int MaxDestinations(const TevContext& c) { return MaxDestinations(c.PrinterHandle, c.Family); }

// Opens a printer with a supported driver for one query (TevGetLineType and
// the availability checks); the printer handle is closed by the destructor.
class PrinterQuery {
 public:
  explicit PrinterQuery(const char* printer_name);
  ~PrinterQuery();
  PrinterQuery(const PrinterQuery&) = delete;
  PrinterQuery& operator=(const PrinterQuery&) = delete;
  explicit operator bool() const { return printer_ != nullptr; }
  os::Handle printer() const { return printer_; }
  uint16_t family() const { return family_; }

 private:
  os::Handle printer_ = nullptr;
  uint16_t family_ = 1;
};

}  // namespace tev
