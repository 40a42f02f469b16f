// The supported-driver table beside the library, and which printers it
// admits: a printer's driver name matched against its rows.
#include "base/driver_table.h"

#include <mutex>

#include "base/store.h"
#include "platform/owners.h"
#include "tevapi.h"
#include "trace/trace.h"

namespace tev::base {
namespace {

// The supported-driver table as this process found it: tevdrivers.txt
// beside the library, read once and again only when its time or size
// changes. A table that is missing or unreadable has no rows.
enum class TableState { Read, Missing, Unreadable };
struct SupportedDriverTable {
  TableState state = TableState::Missing;
  std::string path;  // empty when the library's folder cannot be told
  std::vector<std::string> rows;
};

PrinterDriverName DriverNameIn(const void* info2) {
  const char* driver = os::PrinterInfo2DriverName(info2);
  if (!driver) return {};
  return {std::string(driver), false};
}

SupportedDriverTable LoadSupportedDriverTable() {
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

  SupportedDriverTable table;
  char dir[os::kPathRoom];
  if (!os::LibraryDirectory(dir, sizeof dir)) return table;
  table.path = std::string(dir) + contract::kDriverTableFile;
  uint64_t time = 0, size = 0;
  if (!os::FileTimeAndSize(table.path.c_str(), &time, &size)) {
    const uint32_t error = os::LastError();
    table.state = error == os::kErrorFileNotFound || error == os::kErrorPathNotFound ? TableState::Missing
                                                                                     : TableState::Unreadable;
    return table;
  }

  std::lock_guard<std::mutex> guard(lock);
  if (table.path != cached.path || time != cached.time || size != cached.size) {
    std::optional<std::vector<std::string>> rows = contract::ReadDriverTable(table.path);
    if (!rows) {
      table.state = TableState::Unreadable;
      return table;
    }
    cached = {table.path, time, size, std::move(*rows)};
  }
  table.state = TableState::Read;
  table.rows = cached.rows;
  return table;
}

}  // namespace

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
  // Measured before the spooler sees it; no longer name could be opened as
  // a context, and an empty one would open the print server.
  if (!PrinterNameFits(printer_name) || !*printer_name) return {.refusal = TEV_OPEN_BAD_NAME};
  os::UniquePrinter printer(os::PrinterOpen(printer_name, os::kPrinterAccessUse));
  if (!printer) {
    trace::PrinterNotOpened(printer_name, os::LastError());
    return {.refusal = TEV_OPEN_NO_PRINTER};
  }

  const PrinterDriverName driver = ReadPrinterDriverName(printer.get());
  if (!driver.name) {
    if (driver.out_of_memory) return {.refusal = TEV_OPEN_NO_MEMORY};
    trace::DriverNotMatched(printer_name, nullptr, nullptr, nullptr);
    return {.refusal = TEV_OPEN_PRINTER_UNREADABLE};
  }
  const SupportedDriverTable table = LoadSupportedDriverTable();
  const int row = contract::DriverRowOf(table.rows, *driver.name);
  if (row >= 0) return {row, printer.release()};
  struct Verdict {
    const char* found;
    uint32_t refusal;
  };
  const Verdict verdict = table.state == TableState::Missing      ? Verdict{"is missing", TEV_OPEN_NO_DRIVER_TABLE}
                          : table.state == TableState::Unreadable ? Verdict{"cannot be read", TEV_OPEN_TABLE_UNREADABLE}
                                                                  : Verdict{"has no row for it", TEV_OPEN_NOT_FAX_DRIVER};
  trace::DriverNotMatched(printer_name, driver.name->c_str(), table.path.c_str(), verdict.found);
  return {.refusal = verdict.refusal};
}

bool IsDriverRefusal(uint32_t refusal) {
  return refusal == TEV_OPEN_NOT_FAX_DRIVER || refusal == TEV_OPEN_NO_DRIVER_TABLE ||
         refusal == TEV_OPEN_TABLE_UNREADABLE;
}

int32_t CheckPrinterDriver(const char* printer_name) {
  DriverMatch match = MatchFaxDriver(printer_name);
  if (match.row < 0) {
    os::SetLastError(match.refusal);
    return 0;
  }
  os::PrinterClose(match.printer);
  return 1;
}

}  // namespace tev::base
