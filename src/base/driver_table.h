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

namespace tev {

using contract::kSupportedDriverRows;

// Rows of the supported-driver table, from tevdrivers.txt beside the
// library; empty when the file is missing or unreadable. The file is read
// once and again only when its time or size changes.
std::vector<std::string> LoadSupportedDriverTable();
// What a row stands for is the contract's: the tools that write a table row
// for a family read it there.
using contract::FamilyOfRow;

struct DriverMatch {
  int row = -1;                  // -1: no supported driver
  os::Handle printer = nullptr;  // open printer handle when row >= 0
};
DriverMatch MatchFaxDriver(const char* printer_name);

// The driver name from a printer's level-2 information, read in the two
// calls the spooler wants (the size, then the data).
struct PrinterDriverName {
  std::optional<std::string> name;  // nullopt when it cannot be read
  bool out_of_memory = false;       // the block for the information could not be had
};
PrinterDriverName ReadPrinterDriverName(os::Handle printer);

// 1 when the printer runs a supported driver, else 0.
int32_t CheckPrinterDriver(const char* printer_name);

}  // namespace tev
