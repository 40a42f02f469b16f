// The user's dialling settings: where this user's faxes are dialled from, so
// that a number written the international way (+49 30 1234567) becomes what
// the line dials. They are values under the library's settings key, beside
// its other per-user settings; dialstr/written.h turns numbers into dial
// strings by them, tevfax dialing shows and sets them. Fixed records and
// static texts only: the kit's C library reads them too.
#pragma once

#include <cstddef>
#include <string_view>

#include "contract/store_contract.h"

namespace tev::contract {

// HKEY_CURRENT_USER\<kDialingSettingKey>: one REG_SZ value per setting.
inline constexpr const char* kDialingSettingKey = kSettingsKey;

enum DialingField : int {
  kDialCountry,        // the country dialled from: "49"
  kDialArea,           // its area, without the national prefix: "30"
  kDialInternational,  // what opens a call abroad: "00"
  kDialNational,       // what opens a call to another area: "0"
  kDialOutside,        // what opens an outside line, before everything: "0"
  kDialingFieldCount,
};

struct DialingRule {
  const char* value;     // the registry value
  const char* label;     // what people call it
  size_t max_length;
  bool dial_marks;       // '*' and '#' may stand beside the digits
  const char* rule;      // what a value must be, for refusals
  const char* unusable;  // why a stored value that breaks the rule stops every conversion
};
inline constexpr DialingRule kDialingRules[kDialingFieldCount] = {
    {"DialCountryCode", "country code", 3, false, "1 to 3 digits, the first not 0 (no + or 00)",
     "the dialling settings' country code is not 1 to 3 digits, the first not 0 (tevfax dialing shows it)"},
    {"DialAreaCode", "area code", 8, false, "up to 8 digits, without the national prefix",
     "the dialling settings' area code is not up to 8 digits (tevfax dialing shows it)"},
    {"DialInternationalPrefix", "international prefix", 4, false, "up to 4 digits",
     "the dialling settings' international prefix is not up to 4 digits (tevfax dialing shows it)"},
    {"DialNationalPrefix", "national prefix", 2, false, "up to 2 digits",
     "the dialling settings' national prefix is not up to 2 digits (tevfax dialing shows it)"},
    {"DialOutsideLine", "outside-line digits", 4, true, "up to 4 of the digits, * and #",
     "the dialling settings' outside-line digits are not up to 4 of the digits, * and # (tevfax dialing shows "
     "them)"},
};
inline constexpr size_t kDialingFieldSize = 9;  // the longest value and its terminator
static_assert(kDialingRules[kDialArea].max_length < kDialingFieldSize);

// Whether text is a value of the field; an empty text is "not set" and fits
// every field.
constexpr bool IsDialingValue(DialingField f, std::string_view text) {
  if (text.size() > kDialingRules[f].max_length) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (kDialingRules[f].dial_marks && (c == '*' || c == '#')))) return false;
  return !(f == kDialCountry && !text.empty() && text[0] == '0');
}

struct DialingSettings {
  char field[kDialingFieldCount][kDialingFieldSize] = {};  // "" where not set
  // The first stored value that breaks its rule, or kDialingFieldCount: a
  // conversion by half of the settings would dial someone else.
  DialingField unusable = kDialingFieldCount;
  const char* operator[](DialingField f) const { return field[f]; }
};

// The current user's settings: a missing value is "" (not set); a value of
// another type, or one that breaks its rule, is named in `unusable`.
DialingSettings ReadDialingSettings();

}  // namespace tev::contract
