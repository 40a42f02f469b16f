/*
 * Looks up line types and faults in the header's tables and runs the dial-string check whose
 * outcome people see. CheckDialString passes a copy of the text to LibfaxSetDialStr and turns the
 * DialLength left there into a position. The lookups scan in table order and keep no state.
 */
#include "dialstr/vocabulary.h"

#include <cstring>

namespace tev::dialstr {


namespace {

constexpr LibfaxResult NamedFlags() {
  LibfaxResult all = 0;
  for (const FaultName& f : kFaultNames) all |= f.flag;
  return all;
}
// A result flag added without a row in kFaultNames stops the build here.
static_assert(NamedFlags() == kAllResultFlags, "every flag the library reports has its name and words");

// Names of the enable-line set that differ from a line type's own name.
struct Alias {
  const char* name;
  LibfaxLineType line;
};
constexpr Alias kEnableLineAliases[] = {
    {"g3_ext", LIBFAX_LINE_EXT}, {"g3_emp", LIBFAX_LINE_G3_AUTO}, {"g3_emp_ext", LIBFAX_LINE_EXT_AUTO}};

}  // namespace

std::optional<LibfaxLineType> LineByName(std::string_view name) {
  constexpr std::string_view kPrefix = "libfax_line_";
  const bool prefixed = name.size() > kPrefix.size() && NamesMatch(name.substr(0, kPrefix.size()), kPrefix);
  for (LibfaxLineType line = 0; line <= kLastLineType; ++line) {
    if (NamesMatch(name, kLineNames[line].name) || (prefixed && NamesMatch(name, kLineNames[line].library_name)))
      return line;
  }
  for (const Alias& a : kEnableLineAliases)
    if (NamesMatch(name, a.name)) return a.line;
  return std::nullopt;
}

// MapDestinationLineType answers LIBFAX_LINE_G3 for 3 and 10 too, so its result cannot replace
// this test.
bool DestinationCarriesDialString(int32_t t) { return (t >= 1 && t <= 9 && t != 3) || t == 11 || t == 12; }

// Matches one exact flag; a combination of flags gives null, where FirstFault would find a row.
const FaultName* FaultOf(LibfaxResult flag) {
  for (const FaultName& f : kFaultNames)
    if (f.flag == flag) return &f;
  return nullptr;
}

const FaultName* FirstFault(LibfaxResult result) {
  for (const FaultName& f : kFaultNames)
    if (result & f.flag) return &f;
  return nullptr;
}

DialVerdict CheckDialString(std::string_view text, LibfaxLineType line, uint16_t max_length) {
  DialVerdict v;
  if (text.size() > kDialNumberMaxChars) {
    v.flags = FAX_LENGTH_TOO_LONG;
    v.position = static_cast<int>(kDialNumberMaxChars) + 1;
    return v;
  }
  DialCode dial;
  std::memset(&dial, 0, sizeof dial);
  dial.DialLength = kNoFaultPosition;
  std::memcpy(dial.DialNumber, text.data(), text.size());
  v.flags = LibfaxSetDialStr(FAX_CHK_DIAL_STR, max_length, line, &dial, nullptr, nullptr);
  // DialLength counts from 0: 12S on a G3 line leaves 2, so the position is 3.
  if (!v.ok() && dial.DialLength != kNoFaultPosition) v.position = dial.DialLength + 1;
  return v;
}

}  // namespace tev::dialstr
