// The entry of every mode and the destination check that the job options use.

#include <cstring>

#include "dialstr/chars.h"
#include "dialstr/dialstr.h"
#include "platform/os.h"

namespace tev::dialstr {

using namespace detail;

LibfaxResult LibfaxSetDialStr(LibfaxMode mode, uint16_t max_length, LibfaxLineType line_type,
                              DialCode* dial, FaxCode* fax, EnableInfo* enable) {
  if (IsIpLine(line_type)) max_length = kIpLineMaxLength;
  if (mode > FAX_CHK_FAX_CODE) return FAX_ILLEGAL_USE;

  // Required records: the parse reads a DialCode into a FaxCode, the check
  // reads a DialCode, the two build modes read a FaxCode.
  const bool builds = mode == FAX_BUILD_STR || mode == FAX_CHK_FAX_CODE;
  const bool needs_dial = !builds;
  const bool needs_fax = builds || mode == FAX_PARSE_STR;
  if ((needs_dial && dial == nullptr) || (needs_fax && fax == nullptr)) return FAX_ILLEGAL_USE;

  // Records the caller left out, and the parse target of every mode but the
  // parse itself: the caller's FaxCode is written by FAX_PARSE_STR only.
  DialCode own_dial;
  FaxCode own_fax;
  EnableInfo own_enable;
  FaxCode work;
  if (dial == nullptr) {
    std::memset(&own_dial, 0, sizeof own_dial);
    dial = &own_dial;
  }
  if (fax == nullptr) {
    std::memset(&own_fax, 0, sizeof own_fax);
    fax = &own_fax;
  }
  if (enable == nullptr) {
    own_enable = {};
    enable = &own_enable;
  }
  FaxCode* target = mode == FAX_PARSE_STR ? fax : &work;  // ParseDialStr clears it

  LibfaxResult flags = 0;
  if (builds) flags |= BuildDialStr(dial, *fax, max_length, line_type, mode);
  flags |= ParseDialStr(line_type, dial, target, enable, max_length, mode);
  if (mode == FAX_BUILD_STR) flags |= CheckSubPollCombination(line_type, *dial);

  if (tev::os::Environment("LIBFAX_SETDIALSTR") != nullptr) {
    DumpDialStr(mode, max_length, line_type, *dial, *fax, *enable, flags);
  }
  return flags;
}

LibfaxLineType MapDestinationLineType(int32_t destination_line_type) {
  struct Row {
    int32_t destination;
    LibfaxLineType line;
  };
  static constexpr Row kMap[] = {
      {2, LIBFAX_LINE_G4},       {4, LIBFAX_LINE_G3_2}, {5, LIBFAX_LINE_G3_3},
      {6, LIBFAX_LINE_EXT_AUTO}, {7, LIBFAX_LINE_G3_AUTO}, {8, LIBFAX_LINE_IG3},
      {9, LIBFAX_LINE_EXT},      {11, LIBFAX_LINE_SIP}, {12, LIBFAX_LINE_H323},
  };
  for (const Row& row : kMap) {
    if (row.destination == destination_line_type) return row.line;
  }
  return LIBFAX_LINE_G3;
}

int LibfaxCheckDestination(const char* text, uint16_t max_length, int32_t destination_line_type) {
  DialCode dial;
  FaxCode fax;
  EnableInfo enable;
  std::memset(&dial, 0, sizeof dial);
  std::memset(&fax, 0, sizeof fax);
  enable = {};

  if (text == nullptr) return 0;
  const int length = FieldLength(text, kDialNumberSize);  // reads no further than it must
  if (length > static_cast<int>(kDialNumberMaxChars)) return 0;
  std::memcpy(dial.DialNumber, text, static_cast<size_t>(length));
  dial.DialLength = static_cast<uint16_t>(length);

  const LibfaxLineType line = MapDestinationLineType(destination_line_type);
  const LibfaxResult result = LibfaxSetDialStr(FAX_CHK_DIAL_STR, max_length, line, &dial, &fax, &enable);
  return result == FAX_CODE_OK ? 1 : 0;
}

}  // namespace tev::dialstr
