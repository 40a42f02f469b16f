// The supported-driver table beside the library (its rules are the
// contract's, contract/driver_table.h) and which printers it admits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contract/driver_table.h"
#include "platform/os.h"

namespace tev::base {

struct DriverMatch {
  int row = -1;                  // -1: no supported driver
  os::Handle printer = nullptr;  // open printer handle when row >= 0
  uint32_t refusal = 0;          // row -1: why, a TEV_OPEN_ reason of tevapi.h
};
// Tells the trace why a printer did not match (its driver, the table).
DriverMatch MatchFaxDriver(const char* printer_name);

// Whether a refusal came from the printer's driver and the table (not a row
// of it, or no table), rather than from the printer or the store.
bool IsDriverRefusal(uint32_t refusal);

// The driver name from a printer's level-2 information, read in the two
// calls the spooler wants (the size, then the data).
struct PrinterDriverName {
  std::optional<std::string> name;  // nullopt when it cannot be read
  bool out_of_memory = false;       // the block for the information could not be had
};
PrinterDriverName ReadPrinterDriverName(os::Handle printer);

// 1 when the printer runs a supported driver, else 0 with the TEV_OPEN_
// reason as the caller's last error.
int32_t CheckPrinterDriver(const char* printer_name);

}  // namespace tev::base
