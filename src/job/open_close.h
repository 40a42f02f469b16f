// Opening and closing printer contexts: the pieces below the opens.
#pragma once

#include <cstdint>
#include <string>

namespace tev::job {

// The default printer's name from the user profile's "windows"/"device"; empty when none.
std::string DefaultPrinterName(uint32_t room);

}  // namespace tev::job
