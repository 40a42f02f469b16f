// The supported-driver table beside the library, and which printers it
// admits: a printer's driver name matched against its rows.
#include "base/driver_table.h"

#include <mutex>

#include "base/store.h"
#include "platform/owners.h"

namespace tev {
namespace {

PrinterDriverName DriverNameIn(const void* info2) {
  const char* driver = os::PrinterInfo2DriverName(info2);
  if (!driver) return {};
  return {std::string(driver), false};
}

}  // namespace

std::vector<std::string> LoadSupportedDriverTable() {
  // One copy per process; the file is small and seldom changes, but every
  // open and printer query asks for it.
  struct Cached {
    std::string path;
    uint64_t time = 0;
    uint64_t size = 0;
    std::vector<std::string> rows;
  };
  static std::mutex lock;
  static Cached cached;

  char dir[os::kPathRoom];
  if (!os::LibraryDirectory(dir, sizeof dir)) return {};
  const std::string path = std::string(dir) + contract::kDriverTableFile;
  uint64_t time = 0, size = 0;
  if (!os::FileTimeAndSize(path.c_str(), &time, &size)) return {};

  std::lock_guard<std::mutex> guard(lock);
  if (path == cached.path && time == cached.time && size == cached.size) return cached.rows;
  std::optional<std::vector<std::string>> rows = contract::ReadDriverTable(path);
  if (!rows) return {};
  cached = {path, time, size, std::move(*rows)};
  return cached.rows;
}

PrinterDriverName ReadPrinterDriverName(os::Handle printer) {
  // One fetch into a block that holds the information of most printers
  // (its strings and device mode); only a larger one is fetched again, into
  // a block of the size the spooler asked for. The size probe alone costs
  // as much as the fetch.
  constexpr uint32_t kUsualInfoRoom = 8192;
  os::LockedBlock info(os::LockedBlock::New{kUsualInfoRoom});
  if (!info) return {std::nullopt, true};
  uint32_t needed = 0;
  if (os::PrinterGetInfo2(printer, info.get(), kUsualInfoRoom, &needed)) return DriverNameIn(info.get());
  if (os::LastError() != os::kErrorInsufficientBuffer || needed <= kUsualInfoRoom) return {};
  os::LockedBlock larger(os::LockedBlock::New{needed});
  if (!larger) return {std::nullopt, true};
  if (!os::PrinterGetInfo2(printer, larger.get(), needed, &needed)) return {};
  return DriverNameIn(larger.get());
}

DriverMatch MatchFaxDriver(const char* printer_name) {
  // Measured before the spooler sees it; no longer name could be opened as a context.
  if (!PrinterNameFits(printer_name)) return {};
  os::UniquePrinter printer(os::PrinterOpen(printer_name, os::kPrinterAccessUse));
  if (!printer) return {};

  const PrinterDriverName driver = ReadPrinterDriverName(printer.get());
  if (!driver.name) return {};
  const int row = contract::DriverRowOf(LoadSupportedDriverTable(), *driver.name);
  if (row < 0) return {};
  return {row, printer.release()};
}

int32_t CheckPrinterDriver(const char* printer_name) {
  DriverMatch match = MatchFaxDriver(printer_name);
  if (match.row < 0) return 0;
  os::PrinterClose(match.printer);
  return 1;
}

}  // namespace tev
