// Options that depend on what the device offers: authentication, result
// mail, sender information and PIN; and the queries by printer name that tell
// an application beforehand whether authentication, result mail and direct
// addresses are available.
#include <optional>
#include <string_view>

#include "base/context.h"
#include "base/family.h"
#include "base/handles.h"
#include "base/layout.h"
#include "ticket/address_rules.h"
#include "ticket/line_types.h"
#include "ticket/setter_frame.h"
#include "ticket/setters.h"
#include "ticket/text_rules.h"

namespace tev::ticket {
namespace {

namespace options = base::layout::options;
using text::CharSet;
using text::TextRule;

constexpr TextRule kAuthUser{1, TEV_MAX_AUTH_USER, text::kAnyChar};
// Printers of the restricted family take short names of visible ASCII
// without '"' and ':'.
constexpr TextRule kRestrictedAuthUser{1, TEV_MAX_RESTRICTED_AUTH_USER, CharSet::Range(0x21, 0x7E).Without("\":")};
constexpr std::string_view kReservedAuthUser = "other";
constexpr std::string_view kHiddenAuthUserPrefix = "HIDE";
constexpr TextRule kAuthPassword = text::AtMost(TEV_MAX_AUTH_PASSWORD, text::kPrintableAscii);
constexpr TextRule kSenderCode = text::AtMost(TEV_MAX_SENDER_CODE, text::kDigits);
constexpr TextRule kPin = text::AtMost(TEV_MAX_PIN, text::kDigits | CharSet::Of("#*-"));

// Each text the rules let through has room in its ticket field, terminator included.
static_assert(kAuthUser.max_length < options::AuthUser.size && kAuthPassword.max_length < options::AuthPassword.size);
static_assert(kSenderCode.max_length < options::SenderCode.size && kPin.max_length < options::PinCode.size);
static_assert(address::kMaxNetAddress < options::ResultMailAddress.size);


bool AuthUserValid(const char* user, uint16_t family) {
  if (!base::IsRestrictedAuthNameFamily(family)) return text::Fits(user, kAuthUser);
  if (!text::Fits(user, kRestrictedAuthUser)) return false;
  const std::string_view name = text::ViewOf(user, kRestrictedAuthUser);
  return name != kReservedAuthUser && !name.starts_with(kHiddenAuthUserPrefix);
}

}  // namespace

int32_t CheckAuthentication(const char* printer_name) {
  if (!printer_name) return 0;
  base::PrinterQuery query(printer_name);
  if (!query) return 0;
  return (base::ReadSecureFlag(query.printer()) & base::kSecureAuthentication) ? 1 : 0;
}

int32_t CheckMailNotification(const char* printer_name) {
  if (!printer_name) return 0;
  base::PrinterQuery query(printer_name);
  if (!query) return 0;
  return base::MailNotificationAvailable(query.printer(), query.family()) ? 1 : 0;
}

// Answers the restriction bit itself (TEV_DIRECT_ADDRESS_RESTRICTED), not 1.
int32_t CheckDirectAddress(const char* printer_name) {
  if (!printer_name) return 0;
  base::PrinterQuery query(printer_name);
  if (!query) return 0;
  return static_cast<int32_t>(base::ReadSecureFlag(query.printer()) & base::kSecureNoDirectAddress);
}


int32_t SetAuthInfo(TevHandle h, const char* user, const char* password) {
  auto check = [&](const base::TevContext& c) {
    if (!AuthUserValid(user, c.Family) || !text::Fits(password, kAuthPassword)) return TEV_ERR_PARAM;
    if (CheckAuthentication(c.PrinterName) == 0) return TEV_ERR_UNAVAILABLE;
    return TEV_OK;
  };
  return ApplyToTicket(h, Discard::kNo, base::kNoPrecheck, check, [&](base::TevContext& c) {
    WriteTextOf(c.owned.OptionsBuffer, options::AuthUser, user, kAuthUser);
    WriteTextOf(c.owned.OptionsBuffer, options::AuthPassword, password, kAuthPassword);
  });
}

// The address is tested before the handle. Its work copy is a view into the
// caller's text (without the leading zeros of a machine address), so
// preparing it cannot run out of memory.
int32_t MailNotification(TevHandle h, uint32_t flags, const char* addr) {
  const std::optional<std::string_view> text = address::AddressText(addr);
  if (!text) return TEV_ERR_PARAM;
  const bool machine = (flags & TEV_MAIL_MACHINE_ADDRESS) != 0;
  const std::string_view work = machine ? address::WithoutLeadingZeros(*text) : *text;
  if (machine ? !address::MachineAddressValid(work) : !address::MailAddressValid(work)) return TEV_ERR_PARAM;
  auto check = [&](const base::TevContext& c) {
    if (!machine && DirectAddressRestricted(c.owned.PrinterHandle)) return TEV_ERR_PARAM;
    if (CheckMailNotification(c.PrinterName) == 0) return TEV_ERR_UNAVAILABLE;
    return TEV_OK;
  };
  return ApplyToTicket(h, Discard::kNo, base::kNoPrecheck, check, [&](base::TevContext& c) {
    uint8_t* opts = c.owned.OptionsBuffer;
    base::layout::SetBits(opts, options::Flags, base::layout::kResultMail);
    if (flags & TEV_MAIL_OPTION)
      base::layout::SetBits(opts, options::Flags, base::layout::kResultMailOption);
    else
      base::layout::ClearBits(opts, options::Flags, base::layout::kResultMailOption);
    if (machine)
      base::layout::ClearBits(opts, options::Flags, base::layout::kResultMailDirect);
    else
      base::layout::SetBits(opts, options::Flags, base::layout::kResultMailDirect);
    base::layout::WriteText(opts, options::ResultMailAddress, work);
  });
}

// Both texts are tested before the handle. The code is stored in plain
// digits; only the driver's copy in the printer store is scrambled.
int32_t SetSenderInfo(TevHandle h, const char* addr, const char* code) {
  const std::optional<std::string_view> text = address::AddressText(addr);
  if (!text || !code) return TEV_ERR_PARAM;
  const std::string_view work = address::WithoutLeadingZeros(*text);
  if (!address::MachineAddressValid(work) || !text::Fits(code, kSenderCode)) return TEV_ERR_PARAM;
  auto check = [](const base::TevContext& c) { return base::IsSenderInfoFamily(c.Family) ? TEV_OK : TEV_ERR_UNAVAILABLE; };
  return ApplyToTicket(h, Discard::kNo, base::kNoPrecheck, check, [&](base::TevContext& c) {
    base::layout::WriteText(c.owned.OptionsBuffer, options::SenderAddress, work);
    WriteTextOf(c.owned.OptionsBuffer, options::SenderCode, code, kSenderCode);
  });
}

// An empty PIN leaves the commit free to take the printer's stored one.
int32_t SetPincode(TevHandle h, const char* pin) {
  auto check = [&](const base::TevContext& c) {
    if (!base::IsPinCodeFamily(c.Family)) return TEV_ERR_UNAVAILABLE;
    return text::Fits(pin, kPin) ? TEV_OK : TEV_ERR_PARAM;
  };
  return ApplyToTicket(h, Discard::kNo, base::kNoPrecheck, check,
                       [&](base::TevContext& c) { WriteTextOf(c.owned.OptionsBuffer, options::PinCode, pin, kPin); });
}

int32_t GetPincodeOption(TevHandle h, int32_t* option) {
  return base::WithContext(
      h, [&] { return option ? TEV_OK : TEV_ERR_PARAM; },
      [&](base::TevContext& ctx) {
        *option = static_cast<int32_t>(base::ReadPinCodeOption(ctx.owned.PrinterHandle));
        return TEV_OK;
      });
}

}  // namespace tev::ticket
