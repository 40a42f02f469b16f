// What scripts write, in the library's terms, and the dial-string verdict in
// a person's terms. Pure code above the dial-string library, built on the host
// too, so the unit tests check it; the COM classes only convert and call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialstr/dialstr.h"

namespace tevauto {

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

// Line types of the dial-string library by the dialstr tool's names ("g3",
// "ig3_ext"), also with the library's prefix ("LIBFAX_LINE_G3"), in any case.
std::optional<tev::dialstr::LibfaxLineType> LibraryLineTypeByName(std::string_view name);
// The usual maximum length of a dial string: 254, or 128 on SIP and H.323.
uint16_t UsualMaxLength(tev::dialstr::LibfaxLineType line);

struct DialVerdict {
  tev::dialstr::LibfaxResult flags = tev::dialstr::FAX_CODE_OK;
  tev::dialstr::LibfaxResult first = tev::dialstr::FAX_CODE_OK;  // the first fault in the library's order
  long position = 0;  // 1-based; 0 when ok or when no character shows it
  const char* fault_name() const;  // "" when ok
  const char* message() const;     // plain words
  std::string fault_names() const;  // every fault, separated by spaces
};
// The check of the dialstr tool's "check" command (FAX_CHK_DIAL_STR). The
// library reports flags, not places: the position is the first character from
// which on every longer beginning of the text shows the first fault. A text
// longer than the library's field is the caller's to refuse.
DialVerdict JudgeDialString(std::string_view text, uint16_t max_length, tev::dialstr::LibfaxLineType line);

}  // namespace tevauto
