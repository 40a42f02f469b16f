// The family matrix and the capability values a printer's driver publishes.
#include "base/family.h"

#include <optional>

#include "base/driver_table.h"

namespace tev::base {
namespace {

// Membership of a family in the sets that other areas ask about.
enum FamilySet : uint16_t {
  // Each member is one bit of FamilyTraits::sets, so a new one needs a free bit within 16.
  kSenderInfo = 1 << 0,
  kPrintNotification = 1 << 1,
  kPinCode = 1 << 2,
  kLongUserCode = 1 << 3,
  kCoverPageFile = 1 << 4,
  kSaveAsFile = 1 << 5,
  kTrackId = 1 << 6,
  kShortBoxPassword = 1 << 7,
  kRestrictedAuthName = 1 << 8,
  kMachineAddress = 1 << 9,  // line types 13 to 15 can be offered
};

// ByHwBit0 leaves the answer to bit 0 of the printer's HwOptions; the other two need no printer.
enum class MailNotice : uint8_t { No, ByHwBit0, Yes };

// 100, 200 or 500 destinations, decided by bits 1 and 2 of HwOptions.
constexpr int kByHwOptions = 0;

// The rules below read a family's answers from here, so a new family needs a row in kFamilies and,
// to be reached from a driver, an entry in FamilyOfRow.
struct FamilyTraits {
  uint16_t family;
  int max_destinations;   // or kByHwOptions
  MailNotice mail_notice;
  uint16_t sets;          // FamilySet bits
  uint32_t hw_default;    // HwOptions when "HWOption" cannot be read
  DialColumn dial;
};

// Shorthands for the rows below.
constexpr uint16_t kNewGeneration =
    kSenderInfo | kPrintNotification | kPinCode | kCoverPageFile | kSaveAsFile | kTrackId | kMachineAddress;
// Differs from kNewGeneration in having the short box password and lacking sender information,
// print notification, PIN code and machine address.
constexpr uint16_t kOfficeLine = kCoverPageFile | kSaveAsFile | kTrackId | kShortBoxPassword;

// One row per family; a reader checks a row against the driver documentation.
constexpr FamilyTraits kFamilies[] = {
    // family, max, mail notice, sets, HWOption default, dial line types
    {1, kByHwOptions, MailNotice::No, kShortBoxPassword, 1, DialColumn::Classic},
    {2, 100, MailNotice::No, kLongUserCode | kShortBoxPassword, 0, DialColumn::Basic2},
    {3, 500, MailNotice::Yes, kNewGeneration & ~kPinCode, 0, DialColumn::Extended},
    {4, 100, MailNotice::No, kLongUserCode | kCoverPageFile | kShortBoxPassword, 0, DialColumn::Extended9},
    {5, 500, MailNotice::Yes, kNewGeneration, 0, DialColumn::Extended},
    {6, 300, MailNotice::ByHwBit0, kNewGeneration, 0, DialColumn::OnlyBasic},
    {8, kByHwOptions, MailNotice::No, kShortBoxPassword, 1, DialColumn::Classic},
    {9, 300, MailNotice::Yes, kNewGeneration, 0, DialColumn::OnlyBasic},
    {10, 300, MailNotice::Yes, kNewGeneration, 0, DialColumn::OnlyBasic},
    {11, 500, MailNotice::Yes, kNewGeneration, 0, DialColumn::Extended},
    {13, 300, MailNotice::ByHwBit0, kNewGeneration, 0, DialColumn::OnlyBasic},
    {14, 300, MailNotice::Yes, kNewGeneration, 0, DialColumn::OnlyBasic},
    {15, 500, MailNotice::Yes, kNewGeneration, 0, DialColumn::OnlyBasic},
    {17, 500, MailNotice::Yes, kNewGeneration, 0, DialColumn::Extended},
    {32, kByHwOptions, MailNotice::No, kTrackId | kShortBoxPassword, 1, DialColumn::Extended},
    {64, 500, MailNotice::No, kOfficeLine, 0, DialColumn::Extended},
    {128, 100, MailNotice::No, kOfficeLine | kLongUserCode, 0, DialColumn::Extended},
    {256, 100, MailNotice::No, kOfficeLine | kLongUserCode, 0, DialColumn::Extended},
    {1024, 300, MailNotice::No, kOfficeLine, 0, DialColumn::OnlyBasic},
    {2048, 300, MailNotice::No, kOfficeLine, 0, DialColumn::OnlyBasic},
    {8192, 500, MailNotice::Yes, (kNewGeneration & ~(kPrintNotification | kPinCode)) | kRestrictedAuthName, 0,
     DialColumn::Extended},
};

// A family value outside the matrix: the "all other families" answer of
// every rule.
constexpr FamilyTraits kOtherFamily = {0, 100, MailNotice::Yes, kCoverPageFile | kSaveAsFile | kTrackId | kMachineAddress,
                                       0, DialColumn::None};

// Never fails: a family without a row gets kOtherFamily. The reference points into a constant
// table and stays valid.
constexpr const FamilyTraits& TraitsOf(uint16_t family) {
  for (const FamilyTraits& t : kFamilies)
    if (t.family == family) return t;
  return kOtherFamily;
}

// True when the family has at least one of the bits given; the callers below pass one.
constexpr bool InSet(uint16_t family, FamilySet set) { return (TraitsOf(family).sets & set) != 0; }

// Proves at compile time both ends of the search: 7 has no row and falls through, 8192 is found in
// the last one.
static_assert(TraitsOf(7).dial == DialColumn::None && TraitsOf(8192).max_destinations == 500);

// A capability value as 4 little-endian bytes, whatever type the driver gave it.
std::optional<uint32_t> ReadCapability(os::Handle printer, const char* name) {
  // Without a printer there is no value, so callers use their defaults: 0, or the family's for
  // HwOptions.
  if (!printer) return std::nullopt;
  // Zeroed first, so a value shorter than four bytes reads correctly: a single byte 6 gives 6.
  uint8_t bytes[4] = {};
  uint32_t needed = 0;
  if (os::PrinterGetData(printer, name, bytes, sizeof bytes, &needed) != 0) return std::nullopt;
  // Put together byte by byte, so the result does not depend on the host's byte order: 00 01 00 00
  // gives 256.
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Stricter than a plain AND: value 2 with mask 6 fails, because one of the two bits is missing.
bool AllBits(uint32_t value, uint32_t mask) { return (value & mask) == mask; }

}  // namespace

// For this and the next three, an unreadable value becomes 0, so no option bit counts as set.
uint32_t ReadSecureFlag(os::Handle printer) { return ReadCapability(printer, kSecureFlagValue).value_or(0); }
uint32_t ReadMailOption(os::Handle printer) { return ReadCapability(printer, kMailOptionValue).value_or(0); }
uint32_t ReadIpFaxOption(os::Handle printer) { return ReadCapability(printer, kIpFaxOptionValue).value_or(0); }
uint32_t ReadPinCodeOption(os::Handle printer) { return ReadCapability(printer, kPinCodeOptionValue).value_or(0); }

// Unlike the readers above, falls back on the family's default. For families 1, 8 and 32 that is
// 1, which sets bit 0 but neither of the destination bits.
uint32_t HwOptions(os::Handle printer, uint16_t family) {
  return ReadCapability(printer, kHwOptionValue).value_or(TraitsOf(family).hw_default);
}

int MaxDestinations(os::Handle printer, uint16_t family) {
  const FamilyTraits& traits = TraitsOf(family);
  // Only families marked kByHwOptions go on to ask the printer.
  if (traits.max_destinations != kByHwOptions) return traits.max_destinations;
  const uint32_t hw = HwOptions(printer, family);
  // The pair is tested before the single bit, which it includes: 6 gives 500, 2 gives 200, and 4
  // alone gives 100. An unreadable value defaults to 1 and also gives 100.
  if (AllBits(hw, 0x2 | 0x4)) return 500;
  if (hw & 0x2) return 200;
  return 100;
}

bool MailNotificationAvailable(os::Handle printer, uint16_t family) {
  switch (TraitsOf(family).mail_notice) {
    case MailNotice::No: return false;
    // The families with this rule have a default of 0, so an unreadable value means not available.
    case MailNotice::ByHwBit0: return (HwOptions(printer, family) & 0x1) != 0;
    case MailNotice::Yes: return true;
  }
  return false;
}

bool MailLineTypeAvailable(os::Handle printer, int32_t line_type, uint16_t family) {
  if (line_type != 10 && line_type != 16) return false;
  // Family 8192 is refused line type 16 whatever its driver publishes; line type 10 still depends
  // on the mail option.
  if (line_type == 16 && family == 8192) return false;
  return (ReadMailOption(printer) & kMailAvailable) != 0;
}

bool IpFaxLineTypeAvailable(os::Handle printer, int32_t line_type) {
  // Set by both accepted cases; other line types return before it is read.
  uint32_t needs;
  switch (line_type) {
    case 11: needs = kIpFaxAvailable | kIpFaxLine11; break;
    case 12: needs = kIpFaxAvailable | kIpFaxLine12; break;
    default: return false;
  }
  // The general IP fax bit and the bit of the line type must both be set; either alone is not
  // enough.
  return AllBits(ReadIpFaxOption(printer), needs);
}

// These predicates answer from the matrix without a printer. A family outside it is in the cover
// page file, save-as-file, track ID and machine address sets and in no others.
bool IsSenderInfoFamily(uint16_t family) { return InSet(family, kSenderInfo); }
bool IsPrintNotificationFamily(uint16_t family) { return InSet(family, kPrintNotification); }
bool IsPinCodeFamily(uint16_t family) { return InSet(family, kPinCode); }
bool IsLongUserCodeFamily(uint16_t family) { return InSet(family, kLongUserCode); }
bool IsCoverPageFileFamily(uint16_t family) { return InSet(family, kCoverPageFile); }
bool IsSaveAsFileFamily(uint16_t family) { return InSet(family, kSaveAsFile); }
bool IsTrackIdFamily(uint16_t family) { return InSet(family, kTrackId); }
bool IsShortBoxPasswordFamily(uint16_t family) { return InSet(family, kShortBoxPassword); }
bool IsRestrictedAuthNameFamily(uint16_t family) { return InSet(family, kRestrictedAuthName); }
bool IsMachineAddressFamily(uint16_t family) { return InSet(family, kMachineAddress); }
DialColumn DialColumnOf(uint16_t family) { return TraitsOf(family).dial; }

PrinterQuery::PrinterQuery(const char* printer_name) {
  DriverMatch match = MatchFaxDriver(printer_name);
  if (match.row < 0) return;
  printer_ = match.printer;
  family_ = contract::FamilyOfRow(match.row);
}

PrinterQuery::~PrinterQuery() {
  // Closes the handle taken over in the constructor, so a copy of it must not be used after the
  // query is gone.
  if (printer_) os::PrinterClose(printer_);
}

}  // namespace tev::base
