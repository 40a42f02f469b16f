// The line types of a job's destinations (TevLineType's 1 to 16) by the names
// people write, in every client: tevfax, dialstr, the automation objects. A
// dial or IP-fax line type is named after the dial-string library's line that
// its dial strings are checked on (MapDestinationLineType), so a name means
// the same line in every face; the library's finer lines that no job line
// type uses keep their own names beside them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dialstr/vocabulary.h"
#include "tevapi.h"

namespace tev::client {

inline constexpr int32_t kFirstJobLineType = TEV_LINE_G3;
inline constexpr int32_t kLastJobLineType = TEV_LINE_MAIL_2;

// "g3_auto" for 7, "mail" for 10; "" for 3 and numbers outside 1 to 16.
const char* JobLineTypeName(int32_t type);
// Every job line type's name, separated by spaces, for help texts.
std::string JobLineTypeNames();
// "g4 (line type 2)": the name, and the number in the job's space.
std::string JobLineTypeLabel(int32_t type);

// What a person wrote for a line type.
struct LineChoice {
  int32_t job_type = 0;  // 1 to 16; 0 for a library line that no job line type uses
  dialstr::LibfaxLineType line = dialstr::LIBFAX_LINE_G3;  // the line its dial strings are checked on
};
// A name in any case, '-' or '_' alike: a job line type's ("g3_auto", "mail",
// the header's "TEV_LINE_G3_AUTO"), or a dial-string library line's ("g3_1",
// "LIBFAX_LINE_G3_1"). A number is the job's line type, 1 to 16, in every
// face: the library's own numbers 0 to 14 are taken only where a face says
// so (the dialstr batch protocol). nullopt for anything else.
std::optional<LineChoice> ParseLineType(std::string_view text);

}  // namespace tev::client
