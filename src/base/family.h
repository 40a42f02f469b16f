// What a printer offers: its driver family and the capability values that
// the driver publishes as printer data (read anew at every use, never cached,
// so a change of the driver's data counts from the next call).
#pragma once

#include <cstdint>

#include "base/context.h"
#include "platform/os.h"

namespace tev::base {

// Names of the printer data values the driver publishes.
inline constexpr const char kHwOptionValue[] = "HWOption";
inline constexpr const char kSecureFlagValue[] = "SecureFlag";
inline constexpr const char kMailOptionValue[] = "MailOption";
inline constexpr const char kIpFaxOptionValue[] = "IPFAXOption";
inline constexpr const char kPinCodeOptionValue[] = "PinCodeOption";

// Capability bits.
inline constexpr uint32_t kSecureAuthentication = 0x1;      // SecureFlag: device authentication
inline constexpr uint32_t kSecureNoDirectAddress = TEV_DIRECT_ADDRESS_RESTRICTED;  // SecureFlag: machine addresses only
inline constexpr uint32_t kMailAvailable = 0x1;             // MailOption
inline constexpr uint32_t kIpFaxAvailable = 0x1;            // IPFAXOption
inline constexpr uint32_t kIpFaxLine12 = 0x2;               // IPFAXOption: line type 12
inline constexpr uint32_t kIpFaxLine11 = 0x4;               // IPFAXOption: line type 11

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
bool IsSenderInfoFamily(uint16_t family);
bool IsPrintNotificationFamily(uint16_t family);
bool IsPinCodeFamily(uint16_t family);
bool IsLongUserCodeFamily(uint16_t family);
bool IsCoverPageFileFamily(uint16_t family);
bool IsSaveAsFileFamily(uint16_t family);
bool IsTrackIdFamily(uint16_t family);
bool IsShortBoxPasswordFamily(uint16_t family);
bool IsRestrictedAuthNameFamily(uint16_t family);

// Which dial line types a family can offer (the columns of the dial table
// that line_types.cpp consults with the HwOptions word).
enum class DialColumn : uint8_t {
  None,         // no dial line type at all
  OnlyBasic,    // line type 1 only
  Basic2,       // line types 1 and 2
  Classic,      // 1, 2 and 4 to 7
  Extended,     // Classic plus 8
  Extended9,    // Extended plus 9
};
DialColumn DialColumnOf(uint16_t family);
// Whether a family can offer the machine-address line types 13 to 15; every
// family outside the matrix can.
bool IsMachineAddressFamily(uint16_t family);

// Convenience for a context.
inline uint32_t HwOptions(const TevContext& c) { return HwOptions(c.owned.PrinterHandle, c.Family); }
inline int MaxDestinations(const TevContext& c) { return MaxDestinations(c.owned.PrinterHandle, c.Family); }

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

}  // namespace tev::base
