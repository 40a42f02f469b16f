// What an address of each line type may look like, and lists of them.
#include "ticket/address_rules.h"

#include <cstring>

#include "base/context.h"

namespace tev::ticket::address {
namespace {

// Allowed characters of each rule.
constexpr std::string_view kDialChars = "0123456789 #*-/IiPpSsTtUuWw";
// Narrower than kDialChars: of the letters only a capital 'T' passes, and '?' is added. The space
// is in the set because it separates addresses, so it is never part of one.
constexpr std::string_view kDialListChars = "0123456789 #*-/?T";
// Refused outside the bracketed literal of a mail address.
constexpr std::string_view kMailSpecials = "\"(),:;<>[\\]";
// Refused inside it (the final ']' closes it).
constexpr std::string_view kMailLiteralSpecials = ",[\\]";
// Besides letters and digits; space only after the '^'.
constexpr std::string_view kIpFaxPunctuation = "#$%&'()*+,-./!:;=?@_~^";
// May each appear once (either case) in the code part of an IP-fax address.
constexpr std::string_view kIpFaxCodeLetters = "IPSW";

struct LineClass {
  int32_t line_type;
  AddressClass cls;
};
// A type without a row here is treated as Dial by ClassOfLineType, so a new mail, IP-fax or
// machine type must be added or its addresses are checked as dial strings.
constexpr LineClass kClasses[] = {
    {10, AddressClass::Mail},    {16, AddressClass::Mail},    {11, AddressClass::IpFax},
    {12, AddressClass::IpFax},   {13, AddressClass::Machine}, {14, AddressClass::Machine},
    {15, AddressClass::Machine},
};
// Kept apart from kClasses because the two do not line up: 14 counts as a mail destination, yet
// its addresses follow the Machine rule.
constexpr int32_t kMailDestinationTypes[] = {10, 14, 16};

bool In(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }
bool Printable(char c) { return c >= 0x21 && c <= 0x7E; }  // signed: bytes >= 0x80 fail
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

AddressClass ClassOfLineType(int32_t line_type) {
  for (const LineClass& row : kClasses)
    if (row.line_type == line_type) return row.cls;
  return AddressClass::Dial;
}

bool IsMailDestinationType(int32_t line_type) {
  for (int32_t t : kMailDestinationTypes)
    if (t == line_type) return true;
  return false;
}

// Checks characters only: empty text passes, and the length is left to the caller.
bool DialCharsValid(std::string_view text) {
  for (char c : text)
    if (!In(kDialChars, c)) return false;
  return true;
}

// An '@' is not required, so "office" passes, as does empty text. When there is one, it must be
// single and neither first nor last.
bool MailAddressValid(std::string_view text) {
  const size_t len = text.size();
  if (len > kMaxNetAddress) return false;
  bool seen_at = false;
  for (size_t i = 0; i < len; ++i) {
    const char c = text[i];
    if (!Printable(c) || In(kMailSpecials, c)) return false;
    if (c == '@') {
      if (seen_at || i == 0 || i == len - 1) return false;
      seen_at = true;
      // Reading text[i + 1] stays in range because an '@' in last place was refused just above. In
      // "a@[1.2]" the inner loop checks "1.2" and the answer is final, since going on would refuse
      // the brackets as specials.
      if (text[i + 1] == '[' && text[len - 1] == ']') {
        // A bracketed literal runs to the end: only its final ']' may be a bracket.
        for (size_t j = i + 2; j + 1 < len; ++j)
          if (!Printable(text[j]) || In(kMailLiteralSpecials, text[j])) return false;
        return true;
      }
    } else if (c == '.') {
      // Refuses a dot at either end or right after another, as in "a..b". The i == 0 test must
      // come first, as it guards text[i - 1].
      if (i == 0 || i == len - 1 || text[i - 1] == '.') return false;
    }
  }
  return true;
}

bool MailAddressValid(const char* text) { return text && MailAddressValid(std::string_view(text)); }

// The first '^' starts the code part and a second one is refused. Letters may repeat freely before
// it; after it "^I P" passes, but "^Ii" fails because both cases share one counter.
bool IpFaxAddressValid(std::string_view text) {
  if (text.size() > kMaxNetAddress) return false;
  bool in_codes = false;
  // One counter for each letter of kIpFaxCodeLetters, at the same index; the two must keep the
  // same length.
  int letter_seen[4] = {};
  for (char c : text) {
    if (c == ' ') {
      if (!in_codes) return false;
      continue;
    }
    if (!Letter(c) && !Digit(c) && !In(kIpFaxPunctuation, c)) return false;
    if (c == '^') {
      if (in_codes) return false;
      in_codes = true;
      continue;
    }
    if (in_codes) {
      size_t k = kIpFaxCodeLetters.find(Upper(c));
      if (k != std::string_view::npos && ++letter_seen[k] > 1) return false;
    }
  }
  return true;
}

bool IpFaxAddressValid(const char* text) { return text && IpFaxAddressValid(std::string_view(text)); }

// The limit of five digits keeps value at 99999 or less, so the sum cannot overflow. Leading zeros
// use up that room: "00001" is read as 1, "000001" is refused.
bool MachineAddressValid(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (!Digit(c)) return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value >= 1 && value <= TEV_MAX_MACHINE_ADDRESS;
}

// Text of zeros only becomes empty, not "0". The result points into the caller's text.
std::string_view WithoutLeadingZeros(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == '0') ++i;
  return text.substr(i);
}

std::optional<std::string_view> AddressText(const char* text) {
  if (!text) return std::nullopt;
  // Looks at most one byte past the limit, enough to tell a too long text without reading on to
  // its end.
  const size_t length = ::strnlen(text, kMaxNetAddress + 1);
  if (length > kMaxNetAddress) return std::nullopt;
  return std::string_view(text, length);
}

ListCheck DialListValid(std::string_view list, uint32_t maximum) {
  if (list.size() >= base::kSendListMax) return {};
  uint32_t count = 0;
  size_t length = 0;  // of the current address
  for (char c : list) {
    // Only plain ASCII is checked character by character: a multi-byte
    // character could otherwise pass for the ASCII one that shares its low byte.
    if (!In(kDialListChars, c)) return {};
    if (c == ' ') {
      length = 0;
      continue;
    }
    // An address is counted at its first character, so runs of spaces add nothing: "12  34" counts
    // 2. With a maximum of 1 it is refused at the '3'.
    if (length == 0 && ++count > maximum) return {};
    if (++length > kMaxListDialAddress) return {};
  }
  return {true, count};
}

namespace {

// A list whose every address satisfies `rule`; no limit on the count.
ListCheck TokenListValid(std::string_view list, bool (*rule)(std::string_view)) {
  ListCheck result{true, 0};
  ForEachAddress(list, [&](std::string_view address) {
    if (!rule(address)) {
      result = {};
      return false;
    }
    ++result.count;
    return true;
  });
  return result;
}

}  // namespace

// The maximum binds dial lists only; for the other classes the caller must compare the returned
// count itself.
ListCheck ListValidForLineType(int32_t line_type, std::string_view list, uint32_t maximum) {
  switch (ClassOfLineType(line_type)) {
    case AddressClass::Mail:
      return TokenListValid(list, [](std::string_view a) { return MailAddressValid(a); });
    case AddressClass::IpFax:
      return TokenListValid(list, [](std::string_view a) { return IpFaxAddressValid(a); });
    case AddressClass::Machine:
      return TokenListValid(list, MachineAddressValid);
    case AddressClass::Dial:
      break;
  }
  return DialListValid(list, maximum);
}

namespace {

// The words of a class whose rule says only yes or no.
const char* RuleOf(AddressClass cls) {
  switch (cls) {
    case AddressClass::Mail: return "not a mail address";
    case AddressClass::IpFax: return "not an IP-fax address";
    case AddressClass::Machine: return "not a machine address (1 to 50000)";
    case AddressClass::Dial: break;
  }
  return "";
}

}  // namespace

// Must refuse the same lists as ListValidForLineType, so a change to one dial loop belongs in the
// other too. A fault holds the address's number, the character's place in it, both from 1 with 0
// for none, and the words.
AddressFault WhyListRefused(int32_t line_type, std::string_view list, uint32_t maximum) {
  const AddressClass cls = ClassOfLineType(line_type);
  if (cls != AddressClass::Dial) {
    AddressFault fault;
    uint32_t index = 0;
    ForEachAddress(list, [&](std::string_view a) {
      ++index;
      if (ListValidForLineType(line_type, a, 1).valid) return true;
      fault = {index, 0, RuleOf(cls)};
      return false;
    });
    return fault;
  }
  if (list.size() >= base::kSendListMax) return {0, 0, "the list is longer than its room"};
  uint32_t index = 0;
  size_t length = 0;
  for (char c : list) {
    if (c == ' ') {
      length = 0;
      continue;
    }
    if (length == 0) ++index;
    ++length;
    // In "12 3x" the 'x' gives index 2 and length 2: second address, second character.
    if (!In(kDialListChars, c)) return {index, length, "a character that no dial list takes (digits, space, # * - / ? T)"};
    if (index > maximum) return {index, 0, "more addresses than the printer takes"};
    if (length > kMaxListDialAddress) return {index, length, "an address longer than 32 characters"};
  }
  return {};
}

// For an address already found invalid: outside the Dial class it returns the rule's words without
// looking at the text.
AddressFault WhyAddressRefused(int32_t line_type, std::string_view address) {
  const AddressClass cls = ClassOfLineType(line_type);
  if (cls != AddressClass::Dial) return {0, 0, RuleOf(cls)};
  for (size_t i = 0; i < address.size(); ++i)
    if (!In(kDialChars, address[i])) return {0, i + 1, "a character that no dial string takes (digits, space, # * - / and the code letters)"};
  if (address.size() > kMaxDialAddress) return {0, kMaxDialAddress + 1, "longer than 254 characters"};
  return {};
}

}  // namespace tev::ticket::address
