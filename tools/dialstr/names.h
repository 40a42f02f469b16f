// Line types and modes by the names people write, for the command line and
// the batch mode alike.
#pragma once

#include <string_view>

#include "dialstr/dialstr.h"

namespace dialstr_tool {

// A line type by name, in any case: the tool's own ("g3_auto"), the name the
// enable-line output uses ("g3_emp") or the library's ("LIBFAX_LINE_G3_AUTO").
bool LineTypeByName(std::string_view name, tev::dialstr::LibfaxLineType* line);
// The tool's name of a line type 0-14 ("g3_auto") and the library's
// ("LIBFAX_LINE_G3_AUTO").
const char* LineTypeName(tev::dialstr::LibfaxLineType line);
const char* LibraryLineTypeName(tev::dialstr::LibfaxLineType line);

// A mode by name, in any case: the command's ("check") or the library's
// ("FAX_CHK_DIAL_STR").
bool ModeByName(std::string_view name, tev::dialstr::LibfaxMode* mode);

}  // namespace dialstr_tool
