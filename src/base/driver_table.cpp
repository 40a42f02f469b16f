// The supported-driver table beside the library, and which printers it
// admits: a printer's driver name matched against its rows.
#include "base/driver_table.h"

#include <fstream>
#include <mutex>

#include "base/store.h"
#include "platform/owners.h"

namespace tev {

std::vector<std::string> ParseDriverTable(std::string_view bytes) {
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
  std::vector<std::string> rows;
  size_t at = 0;
  while (at < bytes.size() && rows.size() < kSupportedDriverRows) {
    size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view row = bytes.substr(at, end - at);
    while (!row.empty() && (row.back() == ' ' || row.back() == '\t')) row.remove_suffix(1);
    rows.emplace_back(row);
    // CR CR LF is one line end (an editor that saved CR LF in text mode), a
    // lone CR another; the row after either keeps its number.
    for (std::string_view line_end : {"\r\r\n", "\r\n", "\r", "\n"}) {
      if (bytes.substr(end).starts_with(line_end)) {
        end += line_end.size();
        break;
      }
    }
    at = end;
  }
  return rows;
}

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
  const std::string path = std::string(dir) + kDriverTableFile;
  uint64_t time = 0, size = 0;
  if (!os::FileTimeAndSize(path.c_str(), &time, &size)) return {};

  std::lock_guard<std::mutex> guard(lock);
  if (path == cached.path && time == cached.time && size == cached.size) return cached.rows;
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  // 37 names of a few hundred characters at most: whatever lies beyond is no row.
  constexpr size_t kMaxTableBytes = 64 * 1024;
  std::string bytes(kMaxTableBytes, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (file.bad()) return {};
  bytes.resize(static_cast<size_t>(file.gcount()));
  cached = {path, time, size, ParseDriverTable(bytes)};
  return cached.rows;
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
  // Measured before the spooler sees it; no longer name could be opened as a context.
  if (!PrinterNameFits(printer_name)) return {};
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
