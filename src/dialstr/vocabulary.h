// The dial-string library's words for people: its line types by name, its
// faults by name with plain words, and the check that tells the first fault
// and where the library found it. Every face (the tools, the automation
// objects, the C kit) reads them here.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "dialstr/dialstr.h"
#include "tevapi.h"

namespace tev::dialstr {

// ---- Line types by name -------------------------------------------------------

struct LineName {
  const char* name;          // "g3_auto": what people write and what is printed
  const char* library_name;  // "LIBFAX_LINE_G3_AUTO"
};
// Indexed by LibfaxLineType.
inline constexpr LineName kLineNames[kLastLineType + 1] = {
    {"g3", "LIBFAX_LINE_G3"},             {"ext", "LIBFAX_LINE_EXT"},
    {"g3_1", "LIBFAX_LINE_G3_1"},         {"g3_1_ext", "LIBFAX_LINE_G3_1_EXT"},
    {"g3_2", "LIBFAX_LINE_G3_2"},         {"g3_2_ext", "LIBFAX_LINE_G3_2_EXT"},
    {"g3_3", "LIBFAX_LINE_G3_3"},         {"g3_3_ext", "LIBFAX_LINE_G3_3_EXT"},
    {"g3_auto", "LIBFAX_LINE_G3_AUTO"},   {"ext_auto", "LIBFAX_LINE_EXT_AUTO"},
    {"ig3", "LIBFAX_LINE_IG3"},           {"ig3_ext", "LIBFAX_LINE_IG3_EXT"},
    {"g4", "LIBFAX_LINE_G4"},             {"sip", "LIBFAX_LINE_SIP"},
    {"h323", "LIBFAX_LINE_H323"},
};

// "g3_auto" for 8; "" above 14.
constexpr const char* LineName(LibfaxLineType line) { return line <= kLastLineType ? kLineNames[line].name : ""; }
constexpr const char* LibraryLineName(LibfaxLineType line) {
  return line <= kLastLineType ? kLineNames[line].library_name : "";
}

// Whether two names are one: letters in any case, '-' and '_' alike.
constexpr bool NamesMatch(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto fold = [](char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c == '-' ? '_' : c;
  };
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// A line type by any of its names: "g3_auto", "G3-AUTO", "LIBFAX_LINE_G3_AUTO",
// or a name of the enable-line set ("g3_emp" is g3_auto, "g3_ext" is ext,
// "g3_emp_ext" is ext_auto), so that what a tool prints can be given back.
// Numbers are not names: which number space a face takes is the face's to say.
std::optional<LibfaxLineType> LineByName(std::string_view name);

// The line type of the dial string of a job's destination line type (1 to 16),
// and whether that line type carries a dial string at all (the dial and IP
// fax line types; mail and machine addresses do not).
bool DestinationCarriesDialString(int32_t destination_line_type);

// ---- Faults by name ------------------------------------------------------------

// The result flags in the order the print-out lists them (FAX_ILLEGAL_PRIORITY
// last): the library's name and what it means in plain words.
struct FaultName {
  LibfaxResult flag;
  const char* name;
  const char* words;
};
inline constexpr const FaultName kFaultNames[20] = {
    {FAX_UNKNOWN_LINE, "FAX_UNKNOWN_LINE", "the line type is not one the library knows"},
    {FAX_INVALID_COBINATION, "FAX_INVALID_COBINATION",
     "codes that do not go together: I or W without its S or P, I or W where the number belongs, "
     "a second / or U, or S and P in one built string"},
    {FAX_LINE_EXT_MISSMATCH, "FAX_LINE_EXT_MISSMATCH", "a code that this line type does not carry"},
    {FAX_LENGTH_TOO_LONG, "FAX_LENGTH_TOO_LONG",
     "the number or the built dial string is longer than the maximum length"},
    {FAX_FAX_CODE_OVER, "FAX_FAX_CODE_OVER", "the number is longer than the maximum length"},
    {FAX_FCODE_CODE1_OVER, "FAX_FCODE_CODE1_OVER", "an S or P code longer than 20 characters"},
    {FAX_FCODE_CODE2_OVER, "FAX_FCODE_CODE2_OVER", "an I or W code longer than 20 characters"},
    {FAX_G4CODE_CODE1_OVER, "FAX_G4CODE_CODE1_OVER", "a / code longer than 19 characters"},
    {FAX_G4CODE_CODE2_OVER, "FAX_G4CODE_CODE2_OVER", "a U code longer than 110 characters"},
    {FAX_INVALID_DATA, "FAX_INVALID_DATA", "a character that does not belong where it stands"},
    {FAX_EXTCODE_NONE, "FAX_EXTCODE_NONE", "a code letter with no code after it"},
    {FAX_ILLEGAL_USE, "FAX_ILLEGAL_USE",
     "nothing to check (an empty dial string), a part without its letter, or no such line type"},
    {FAX_ERR__PATTERN_1, "FAX_ERR__PATTERN_1", "the number with its S and I codes is too long"},
    {FAX_ERR__PATTERN_2, "FAX_ERR__PATTERN_2", "the number with its P and W codes is too long"},
    {FAX_ERR__PATTERN_3, "FAX_ERR__PATTERN_3", "the number with its S and I codes and its G4 codes is too long"},
    {FAX_ERR__PATTERN_4, "FAX_ERR__PATTERN_4", "the number with its P and W codes and its G4 codes is too long"},
    {FAX_ERR__PATTERN_5, "FAX_ERR__PATTERN_5", "the number with its G4 codes is too long"},
    {FAX_FCODE_SUB_OR_SEP_DOUBLE, "FAX_FCODE_SUB_OR_SEP_DOUBLE", "an S or P code given twice"},
    {FAX_FCODE_SID_OR_PWD_DOUBLE, "FAX_FCODE_SID_OR_PWD_DOUBLE", "an I or W code given twice"},
    {FAX_ILLEGAL_PRIORITY, "FAX_ILLEGAL_PRIORITY", "a U code after a / code, which a check does not allow"},
};

// The row of a flag, or of the first fault of a result in the order above;
// null for FAX_CODE_OK and for bits that are no flag.
const FaultName* FaultOf(LibfaxResult flag);
const FaultName* FirstFault(LibfaxResult result);

// ---- The check people see -------------------------------------------------------

// The maximum length of a destination's dial string; SIP and H.323 always
// TEV_MAX_NET_ADDRESS.
inline constexpr uint16_t kDestinationMaxLength = TEV_MAX_DIAL_ADDRESS;

// A DialLength that no fault position can take: a caller that sets it before
// a call tells afterwards whether the parse wrote a position.
inline constexpr uint16_t kNoFaultPosition = 0xFFFF;
static_assert(kNoFaultPosition > kDialNumberMaxChars);

struct DialVerdict {
  LibfaxResult flags = FAX_CODE_OK;
  // Where the library found the first fault, counted from 1 as people count;
  // 0 when it reports no place (a clean text, a code cut at its longest, a U
  // after a /, a length pattern, an IPv6 literal).
  int position = 0;
  bool ok() const { return flags == FAX_CODE_OK; }
  const FaultName* first() const { return FirstFault(flags); }
};

// FAX_CHK_DIAL_STR on `text` with the line type and maximum length. A text
// longer than DialNumber holds (349 characters) never reaches the library:
// it is FAX_LENGTH_TOO_LONG at the first character that does not fit.
DialVerdict CheckDialString(std::string_view text, LibfaxLineType line, uint16_t max_length = kDestinationMaxLength);

}  // namespace tev::dialstr
