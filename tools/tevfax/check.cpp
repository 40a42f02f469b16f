/*
 * Runs a dial string through LibfaxCheckDestination, whose verdict alone sets ok, and on a refusal
 * goes over the string again to explain it. LibfaxSetDialStr then supplies the fault flags and
 * ScanTelNumber the position, because the verdict carries neither. Line types that take no dial
 * string and overlong numbers return before that, with ok still false.
 */
#include "check.h"

#include <cstring>

#include "dialstr/dialstr.h"
#include "job.h"

namespace tevfax {
namespace {

using namespace tev::dialstr;

// Destinations are checked against this length; IP lines against 128.
constexpr uint16_t kDestinationMaxLength = 254;
constexpr uint16_t kIpMaxLength = 128;

// Accepts 1, 2, 4 to 9, 11 and 12; 3 and 10 fall outside, as does anything below 1 or above 12.
bool IsDialLineType(int32_t t) { return (t >= 1 && t <= 9 && t != 3) || t == 11 || t == 12; }

}  // namespace

CheckReport CheckNumber(const std::string& number, int32_t line_type) {
  CheckReport r;
  const std::string label = LineTypeLabel(line_type);
  if (!IsDialLineType(line_type)) {
    r.dial_line = false;
    r.text = "line type " + label + " takes an address, not a dial string; it is checked when the job is sent\n";
    return r;
  }
  // Must come before the memcpy below, which copies size() + 1 bytes into DialNumber with no check
  // of its own.
  if (number.size() > kDialNumberMaxChars) {
    r.flags = FAX_LENGTH_TOO_LONG;
    r.position = static_cast<int>(kDialNumberMaxChars);
    r.text = "fault: longer than " + std::to_string(kDialNumberMaxChars) + " characters\n";
    return r;
  }
  const LibfaxLineType line = MapDestinationLineType(line_type);
  const uint16_t max_length = (line == LIBFAX_LINE_SIP || line == LIBFAX_LINE_H323) ? kIpMaxLength
                                                                                     : kDestinationMaxLength;
  r.ok = LibfaxCheckDestination(number.c_str(), kDestinationMaxLength, line_type) == 1;
  if (r.ok) {
    r.text = "OK (line type " + label + ")\n";
    return r;
  }

  DialCode dial{};
  std::memcpy(dial.DialNumber, number.c_str(), number.size() + 1);
  dial.DialLength = static_cast<uint16_t>(number.size());
  EnableInfo enable{};
  r.flags = LibfaxSetDialStr(FAX_CHK_DIAL_STR, kDestinationMaxLength, line, &dial, nullptr, &enable);
  // The scan of the number part stops where it meets a fault; a fault in the
  // codes after it is shown where the codes begin.
  FaxCode work{};
  ParseState state;
  r.position = ScanTelNumber(dial, &work, max_length, &state).position;
  // A position equal to size() is kept: it puts the caret just past the last character, for a
  // fault met at the end of the text.
  if (r.position < 0 || r.position > static_cast<int>(number.size())) r.position = -1;

  r.text = "fault (line type " + label + "):";
  for (const FlagName& f : kResultFlagNames)
    if (r.flags & f.flag) r.text += std::string(" ") + f.name;
  if (r.flags == FAX_CODE_OK) r.text += " refused";
  r.text += "\n";
  if (r.position >= 0) {
    r.text += "  " + number + "\n";
    r.text += "  " + std::string(static_cast<size_t>(r.position), ' ') + "^ at character " +
              std::to_string(r.position + 1) + "\n";
  }
  return r;
}

}  // namespace tevfax
