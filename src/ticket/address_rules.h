// How an address of each line class is checked, and how a destination list
// splits into addresses. Pure functions on byte texts; nothing here
// allocates, so a check can never fail for want of memory.
//
// Characters are single bytes. Every allowed set below is plain ASCII, so a
// byte from 0x80 up never passes any of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tevapi.h"

namespace tev::ticket::address {

// Which rule validates an address of a line type.
enum class AddressClass { Dial, Mail, IpFax, Machine };
AddressClass ClassOfLineType(int32_t line_type);

// Line types that make a job a mail destination (10, 14, 16).
bool IsMailDestinationType(int32_t line_type);

// Longest text of a mail or IP-fax address.
inline constexpr size_t kMaxNetAddress = TEV_MAX_NET_ADDRESS;
// Longest single address of a dial list.
inline constexpr size_t kMaxListDialAddress = TEV_MAX_LIST_ADDRESS;
// Longest dial string of one destination.
inline constexpr size_t kMaxDialAddress = TEV_MAX_DIAL_ADDRESS;

// Digits, space and the code letters of one dial string. Empty is valid.
bool DialCharsValid(std::string_view text);
// An e-mail address, optionally with a bracketed literal after the at sign.
bool MailAddressValid(std::string_view text);
bool MailAddressValid(const char* text);  // null is invalid
// An IP-fax address with an optional code part after '^'.
bool IpFaxAddressValid(std::string_view text);
bool IpFaxAddressValid(const char* text);  // null is invalid
// A machine address: 1 to 5 digits, value 1 to TEV_MAX_MACHINE_ADDRESS.
bool MachineAddressValid(std::string_view text);

// The text without its leading '0' characters.
std::string_view WithoutLeadingZeros(std::string_view text);

// A caller's address text (mail or machine address) as a view, measured up to
// one past kMaxNetAddress: nullopt when it is null or longer, so neither the
// check nor the removal of leading zeros reads further.
std::optional<std::string_view> AddressText(const char* text);

// Calls f(address) for every address of a list, split at runs of spaces
// (leading and trailing spaces ignored), until f returns false.
template <typename F>
void ForEachAddress(std::string_view list, F&& f) {
  size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && list[i] == ' ') ++i;
    size_t begin = i;
    while (i < list.size() && list[i] != ' ') ++i;
    if (i > begin && !f(list.substr(begin, i - begin))) return;
  }
}

struct ListCheck {
  bool valid = false;
  uint32_t count = 0;  // addresses seen; 0 when invalid
};

// A list of dial numbers of at most `maximum` addresses, each of at most 32
// characters of digits, space, '#', '*', '-', '/', '?' and 'T'. Any byte from
// 0x80 up makes the list invalid.
ListCheck DialListValid(std::string_view list, uint32_t maximum);
// The check a list of that line type's class gets.
ListCheck ListValidForLineType(int32_t line_type, std::string_view list, uint32_t maximum);

// Why a check above refused, for the support trace: the address (counted
// from 1 in its list; 0 for a single one), the character (counted from 1
// in that address; 0 when the rule names none) and the rule's words.
struct AddressFault {
  uint32_t address = 0;
  size_t position = 0;
  const char* why = "";
};
// The first fault of a list that ListValidForLineType refused.
AddressFault WhyListRefused(int32_t line_type, std::string_view list, uint32_t maximum);
// The first fault of one address that its class's rule refused (a dial
// string by DialCharsValid and kMaxDialAddress).
AddressFault WhyAddressRefused(int32_t line_type, std::string_view address);

}  // namespace tev::ticket::address
