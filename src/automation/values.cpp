/*
 * Turns the text that scripts give into start times, mail flags, lists of lines and line types,
 * and judges dial strings. The parsers that can fail answer nullopt, and nothing here keeps state
 * between calls. A judgement runs the library's check on the whole text, takes the first set flag
 * in kResultFlagNames order as the main fault, then repeats the check on ever shorter beginnings
 * to place it. The resulting DialVerdict looks up its names and words in constant tables when
 * asked.
 */
#include "automation/values.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "contract/ascii.h"

namespace tevauto {
namespace {

using namespace tev::dialstr;
using tev::contract::EqualIgnoringAsciiCase;

constexpr uint16_t kUsualMaxLength = 254;
constexpr uint16_t kIpUsualMaxLength = 128;  // SIP and H.323 addresses

// A name's index is the line type it stands for, so the order must follow the library's numbering:
// "g3" gives 0, "h323" gives 14.
constexpr const char* kLibraryLineNames[] = {"g3",       "ext",     "g3_1",     "g3_1_ext", "g3_2",
                                             "g3_2_ext", "g3_3",    "g3_3_ext", "g3_auto",  "ext_auto",
                                             "ig3",      "ig3_ext", "g4",       "sip",      "h323"};
static_assert(std::size(kLibraryLineNames) == kLastLineType + 1);

struct FaultWords {
  LibfaxResult flag;
  const char* message;
};
constexpr const char* kTooLongForLine = "the number with its codes is too long for this line type";
// Searched for one exact flag, so the order of rows does not matter; a flag without a row gets the
// general message.
constexpr FaultWords kFaultWords[] = {
    {FAX_UNKNOWN_LINE, "the line type is not one the library knows"},
    {FAX_INVALID_COBINATION, "the codes do not go together here (an I or W without its S or P, or a code given twice)"},
    {FAX_LINE_EXT_MISSMATCH, "the line type does not carry this code"},
    {FAX_LENGTH_TOO_LONG, "the dial string is longer than the maximum length"},
    {FAX_FAX_CODE_OVER, "the number is longer than the maximum length"},
    {FAX_FCODE_CODE1_OVER, "an S or P code is longer than 20 characters"},
    {FAX_FCODE_CODE2_OVER, "an I or W code is longer than 20 characters"},
    {FAX_G4CODE_CODE1_OVER, "the / code is too long"},
    {FAX_G4CODE_CODE2_OVER, "the U code is too long"},
    {FAX_INVALID_DATA, "a character that does not belong here, or a misplaced code letter"},
    {FAX_EXTCODE_NONE, "a code letter with no code after it"},
    {FAX_ILLEGAL_PRIORITY, "a U code after a / code"},
    {FAX_ILLEGAL_USE, "the dial string is empty"},
    {FAX_ERR__PATTERN_1, kTooLongForLine},
    {FAX_ERR__PATTERN_2, kTooLongForLine},
    {FAX_ERR__PATTERN_3, kTooLongForLine},
    {FAX_ERR__PATTERN_4, kTooLongForLine},
    {FAX_ERR__PATTERN_5, kTooLongForLine},
    {FAX_FCODE_SUB_OR_SEP_DOUBLE, "an S or P code is given twice"},
    {FAX_FCODE_SID_OR_PWD_DOUBLE, "an I or W code is given twice"},
};


bool AllDigits(std::string_view s) {
  // Without this an empty mail address would count as a machine address.
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Returns the library's fault flags combined in one value. The number goes in with an explicit
// length, so a beginning of a longer text can be checked without a copy of its own.
LibfaxResult Check(std::string_view text, uint16_t max, LibfaxLineType line) {
  DialCode dial{};
  std::memcpy(dial.DialNumber, text.data(), text.size());
  dial.DialLength = static_cast<uint16_t>(text.size());
  EnableInfo enable{};
  return LibfaxSetDialStr(FAX_CHK_DIAL_STR, max, line, &dial, nullptr, &enable);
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
  constexpr uint32_t kOption = 0x1, kMachineAddress = 0x2;
  // "12345" with the option gives 3; an empty address without it gives 0.
  return (AllDigits(address) ? kMachineAddress : 0u) | (option ? kOption : 0u);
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

std::optional<LibfaxLineType> LibraryLineTypeByName(std::string_view name) {
  constexpr std::string_view kPrefix = "libfax_line_";
  // The name must be longer than the prefix, so the prefix alone is not cut down to an empty name.
  if (name.size() > kPrefix.size() && EqualIgnoringAsciiCase(name.substr(0, kPrefix.size()), kPrefix))
    name.remove_prefix(kPrefix.size());
  for (LibfaxLineType i = 0; i <= kLastLineType; ++i)
    if (EqualIgnoringAsciiCase(name, kLibraryLineNames[i])) return i;
  return std::nullopt;
}

uint16_t UsualMaxLength(LibfaxLineType line) {
  return line == LIBFAX_LINE_SIP || line == LIBFAX_LINE_H323 ? kIpUsualMaxLength : kUsualMaxLength;
}

const char* DialVerdict::fault_name() const {
  for (const FlagName& f : kResultFlagNames)
    if (f.flag == first) return f.name;
  return "";
}

const char* DialVerdict::message() const {
  if (first == FAX_CODE_OK) return "the dial string is valid";
  // Compares for equality, which works because first holds a single flag while flags may hold
  // several.
  for (const FaultWords& w : kFaultWords)
    if (w.flag == first) return w.message;
  return "the dial string is not valid";
}

std::string DialVerdict::fault_names() const {
  std::string names;
  for (const FlagName& f : kResultFlagNames) {
    if (!(flags & f.flag)) continue;
    if (!names.empty()) names += ' ';
    names += f.name;
  }
  return names;
}

DialVerdict JudgeDialString(std::string_view text, uint16_t max_length, LibfaxLineType line) {
  DialVerdict v;
  v.flags = Check(text, max_length, line);
  // Table order, not bit value, decides which of several faults is reported as the first.
  for (const FlagName& f : kResultFlagNames) {
    if (v.flags & f.flag) {
      v.first = f.flag;
      break;
    }
  }
  if (v.first == FAX_CODE_OK) return v;
  // Walks down from the full length and stops at the first beginning without the fault. If lengths
  // 5, 6 and 7 of a 7-character text show it and 4 does not, position ends at 5, even if length 2
  // shows it again. An empty text skips the loop and keeps 0.
  for (size_t n = text.size(); n >= 1; --n) {
    if (!(Check(text.substr(0, n), max_length, line) & v.first)) break;
    v.position = static_cast<long>(n);
  }
  return v;
}

}  // namespace tevauto
