// Modes by the names people write, for the command line and the batch mode
// alike; line types by name come from the dial-string library's vocabulary.
#pragma once

#include <string_view>

#include "dialstr/dialstr.h"

namespace tevtools::dialstr {

// A line type of the library by any of its names (tev::dialstr::LineByName),
// in the form the batch's field readers take.
bool LineTypeByName(std::string_view name, tev::dialstr::LibfaxLineType* line);

// A mode by name, in any case: the command's ("check") or the library's
// ("FAX_CHK_DIAL_STR").
bool ModeByName(std::string_view name, tev::dialstr::LibfaxMode* mode);

}  // namespace tevtools::dialstr
