#include "automation/values.h"

#include <cstdio>

#include "tevapi.h"

namespace tev::automation {
namespace {

bool AllDigits(std::string_view s) {
  // Without this an empty mail address would count as a machine address.
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::optional<StartTimeValue> ParseStartTime(std::string_view text) {
  if (text.empty()) return StartTimeValue{};
  std::string digits(text);
  // "09:30" becomes "0930" and then 930. "9:30" is already four characters, keeps its colon and
  // fails the digit test.
  if (text.size() == 5 && text[2] == ':') digits = std::string(text.substr(0, 2)) + std::string(text.substr(3));
  if (digits.size() != 4 || !AllDigits(digits)) return std::nullopt;
  return StartTimeValue{false, static_cast<uint32_t>(std::stoul(digits))};
}

std::string StartTimeText(uint32_t hhmm) {
  char text[8];
  // 930 gives "09:30". The remainders hold both parts to two digits, so the text always fits the
  // buffer.
  std::snprintf(text, sizeof text, "%02u:%02u", static_cast<unsigned>(hhmm / 100 % 100), static_cast<unsigned>(hhmm % 100));
  return text;
}

uint32_t MailNotificationFlags(std::string_view address, bool option) {
  return (AllDigits(address) ? uint32_t{TEV_MAIL_MACHINE_ADDRESS} : 0u) | (option ? uint32_t{TEV_MAIL_OPTION} : 0u);
}

std::optional<std::vector<std::string>> SplitTextLines(std::string_view text, size_t max_lines) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    // Tested before adding, so exactly max_lines lines pass. The empty text after a final line end
    // counts as a line too: "a\n" gives "a" and "".
    if (lines.size() == max_lines) return std::nullopt;
    lines.emplace_back(text.substr(start, end - start));
    if (end == text.size()) return lines;
    // Steps over the LF of a CR LF pair, which would otherwise yield an extra empty line.
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
}

}  // namespace tev::automation
