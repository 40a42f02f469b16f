// How the clients word a refused job option: the property of the automation
// objects and the option of `tevfax send` it belongs to, and the rule the
// library holds it to, in the words of the reference. A refusal reads
// `StartTime "24:00": not a time of day (00:00 to 23:59)` in every face.
// Header-only, no link.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tevapi.h"

namespace tev::client {

// The header's constants as they stand in the words below, so that a range
// is written once, in tevapi.h.
#define TEV_RULE_TEXT_(value) #value
#define TEV_RULE_TEXT(value) TEV_RULE_TEXT_(value)

struct OptionRule {
  const char* property;  // "StartTime"
  const char* option;    // "--at"; "" where tevfax has none
  const char* rule;      // what a value that breaks it is not
};

inline constexpr OptionRule kOptionRules[] = {
    {"Resolution", "--resolution",
     "not " TEV_RULE_TEXT(TEV_RESOLUTION_STANDARD) " (standard), " TEV_RULE_TEXT(TEV_RESOLUTION_FINE) " (fine) or "
     TEV_RULE_TEXT(TEV_RESOLUTION_SUPERFINE) " (superfine)"},
    {"HowToSend", "", "not " TEV_RULE_TEXT(TEV_HOW_TO_SEND_MIN) " or " TEV_RULE_TEXT(TEV_HOW_TO_SEND_MAX)},
    {"Compression", "", "not " TEV_RULE_TEXT(TEV_COMPRESS_MIN) " to " TEV_RULE_TEXT(TEV_COMPRESS_MAX)},
    {"LineType", "--line", "not a line type this printer offers"},
    {"StartTime", "--at", "not a time of day (00:00 to 23:59)"},
    {"CoverPage", "--cover",
     "not a cover-page type " TEV_RULE_TEXT(TEV_COVER_TYPE_0) " to " TEV_RULE_TEXT(TEV_COVER_TYPE_3)},
    {"CoverRecipient", "", "not up to 4 lines of at most " TEV_RULE_TEXT(TEV_MAX_FIELD_TEXT) " characters"},
    {"CoverMessage", "--message", "not a text of at most " TEV_RULE_TEXT(TEV_MAX_COVER_MESSAGE) " characters"},
    {"CoverFile", "--cover-file",
     "not the path of a .fcp file of at most " TEV_RULE_TEXT(TEV_MAX_PATH_TEXT) " characters"},
    {"SenderCompany", "--from-company", "not a text of at most " TEV_RULE_TEXT(TEV_MAX_FIELD_TEXT) " characters"},
    {"SenderDepartment", "--from-dept", "not a text of at most " TEV_RULE_TEXT(TEV_MAX_FIELD_TEXT) " characters"},
    {"SenderName", "--from-name", "not a text of at most " TEV_RULE_TEXT(TEV_MAX_FIELD_TEXT) " characters"},
    {"SenderPhone", "--from-tel", "not a text of at most " TEV_RULE_TEXT(TEV_MAX_FIELD_TEXT) " characters"},
    {"SenderFax", "--from-fax", "not a text of at most " TEV_RULE_TEXT(TEV_MAX_FIELD_TEXT) " characters"},
    {"UserCode", "",
     "not up to " TEV_RULE_TEXT(TEV_MAX_USER_CODE) " digits (up to " TEV_RULE_TEXT(
         TEV_MAX_LONG_USER_CODE) " digits, blanks, # and * where the printer takes long codes)"},
    {"UserID", "", "not up to " TEV_RULE_TEXT(TEV_MAX_USER_ID) " letters and digits"},
    {"BoxUser", "", "not a text of at most " TEV_RULE_TEXT(TEV_MAX_BOX_TEXT) " characters"},
    {"BoxDocument", "", "not a text of at most " TEV_RULE_TEXT(TEV_MAX_BOX_TEXT) " characters"},
    {"BoxPassword", "",
     "not " TEV_RULE_TEXT(TEV_BOX_PASSWORD_DIGITS) " digits (" TEV_RULE_TEXT(TEV_BOX_PASSWORD_DIGITS) " to " TEV_RULE_TEXT(
         TEV_MAX_LONG_BOX_PASSWORD) " where the printer takes long passwords), or empty"},
    {"SaveAsFile", "", "not a path of 1 to " TEV_RULE_TEXT(TEV_MAX_PATH_TEXT) " characters"},
    {"SaveAsFolder", "", "not a path of 1 to " TEV_RULE_TEXT(TEV_MAX_PATH_TEXT) " characters"},
    {"SetAuthentication", "--auth-user",
     "not a user of 1 to " TEV_RULE_TEXT(TEV_MAX_AUTH_USER) " characters (1 to " TEV_RULE_TEXT(
         TEV_MAX_RESTRICTED_AUTH_USER) " visible ASCII characters without \" and : where the printer restricts them) "
     "with a password of at most " TEV_RULE_TEXT(TEV_MAX_AUTH_PASSWORD) " printable ASCII characters"},
    {"ResultMail", "--mail",
     "not an e-mail address, or a machine address 1 to " TEV_RULE_TEXT(TEV_MAX_MACHINE_ADDRESS)},
    {"SetSenderInfo", "",
     "not a machine address 1 to " TEV_RULE_TEXT(TEV_MAX_MACHINE_ADDRESS) " with a sender code of at most " TEV_RULE_TEXT(
         TEV_MAX_SENDER_CODE) " digits"},
    {"Pin", "", "not a PIN of at most " TEV_RULE_TEXT(TEV_MAX_PIN) " digits, # * and -"},
    {"Destinations.Add", "--to", "not a destination this printer takes"},
};

// What every option that the printer does not offer is refused with.
inline constexpr const char kNotOffered[] = "not offered by this printer";

inline const OptionRule* FindOptionRule(std::string_view property_or_option) {
  for (const OptionRule& r : kOptionRules)
    if (property_or_option == r.property || (*r.option && property_or_option == r.option)) return &r;
  return nullptr;
}

// The rule a refusal with `code` broke: the option's own for TEV_ERR_PARAM,
// "not offered" for TEV_ERR_UNAVAILABLE; empty when the code says no more.
inline std::string RuleOf(std::string_view property_or_option, int32_t code) {
  if (code == TEV_ERR_UNAVAILABLE) return kNotOffered;
  if (code != TEV_ERR_PARAM) return {};
  const OptionRule* r = FindOptionRule(property_or_option);
  return r ? r->rule : "";
}

// A value as a refusal shows it: a text in quotes, a number as it is.
inline std::string QuotedValue(std::string_view text) { return "\"" + std::string(text) + "\""; }

// `what value: rule`, or `what value` when the rule is empty.
inline std::string RefusalLine(std::string_view what, std::string_view shown_value, std::string_view rule) {
  std::string line(what);
  if (!shown_value.empty()) line += " " + std::string(shown_value);
  if (!rule.empty()) line += ": " + std::string(rule);
  return line;
}

}  // namespace tev::client
