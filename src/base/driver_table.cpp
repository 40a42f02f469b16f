// The supported-driver table beside the library, and which printers it
// admits: a printer's driver name matched against its rows.
#include "base/driver_table.h"

#include <fstream>

#include "platform/owners.h"

namespace tev {

std::vector<std::string> LoadSupportedDriverTable() {
  char dir[os::kPathRoom];
  if (!os::LibraryDirectory(dir, sizeof dir)) return {};
  std::ifstream file(std::string(dir) + kDriverTableFile, std::ios::binary);
  std::vector<std::string> rows;
  std::string line;
  while (rows.size() < kSupportedDriverRows && std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    rows.push_back(line);
  }
  return rows;
}

PrinterDriverName ReadPrinterDriverName(os::Handle printer) {
  uint32_t needed = 0;
  if (os::PrinterGetInfo2(printer, nullptr, 0, &needed) || os::LastError() != os::kErrorInsufficientBuffer ||
      needed == 0)
    return {};
  os::LockedBlock info(os::LockedBlock::New{needed});
  if (!info) return {std::nullopt, true};
  if (!os::PrinterGetInfo2(printer, info.get(), needed, &needed)) return {};
  const char* driver = os::PrinterInfo2DriverName(info.get());
  if (!driver) return {};
  return {std::string(driver), false};
}

uint16_t FamilyOfRow(int row) {
  static constexpr uint16_t kFamilyOfRow[kSupportedDriverRows] = {
      1,    1,    2,    2,    8,    32,   32,   4,    4,    128, 256, 64, 64,
      8,    64,   1024, 1024, 2048, 64,   8192, 8192, 3,    3,   5,   5,  6,
      6,    9,    10,   11,   11,   9,    13,   14,   15,   17,  17};
  return row >= 0 && row < kSupportedDriverRows ? kFamilyOfRow[row] : 1;
}

DriverMatch MatchFaxDriver(const char* printer_name) {
  if (!printer_name) return {};
  os::UniquePrinter printer(os::PrinterOpen(printer_name, os::kPrinterAccessUse));
  if (!printer) return {};

  const PrinterDriverName driver = ReadPrinterDriverName(printer.get());
  if (!driver.name) return {};
  std::vector<std::string> table = LoadSupportedDriverTable();
  for (size_t row = 0; row < table.size(); ++row) {
    if (table[row] == *driver.name) return {static_cast<int>(row), printer.release()};
  }
  return {};
}

int32_t CheckPrinterDriver(const char* printer_name) {
  DriverMatch match = MatchFaxDriver(printer_name);
  if (match.row < 0) return 0;
  os::PrinterClose(match.printer);
  return 1;
}

}  // namespace tev
