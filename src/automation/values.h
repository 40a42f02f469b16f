// What scripts write, in the library's terms. Pure code above the dial-string library, built on the host
// too, so the unit tests check it; the COM classes only convert and call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


namespace tev::automation {

// StartTime: "" sends at once; "HH:MM" or "HHMM" is the time HHMM for
// TevStartTime (which judges the range). nullopt for any other text.
struct StartTimeValue {
  bool at_once = true;
  uint32_t hhmm = 0;
};
std::optional<StartTimeValue> ParseStartTime(std::string_view text);
// "HH:MM" of a time HHMM.
std::string StartTimeText(uint32_t hhmm);

// TevMailNotification's flags for a result-mail address: digits alone are a
// machine address (bit 1), anything else an e-mail address; bit 0 the option.
uint32_t MailNotificationFlags(std::string_view address, bool option);

// Lines separated by CR LF, LF or CR; nullopt when there are more than max_lines.
std::optional<std::vector<std::string>> SplitTextLines(std::string_view text, size_t max_lines);

}  // namespace tev::automation
