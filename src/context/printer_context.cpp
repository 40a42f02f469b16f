/*
 * Opens and closes printer contexts. An open takes the running program's name from the command
 * line, looks the printer's driver up in the table file, fills a new context record and, under the
 * printer's mutex, raises the stored open count before it registers the handle. A close is refused
 * while the context holds the printer's lock; otherwise it lowers the count and then releases what
 * the record owns. A driver's row in the table selects the family, so the table file and the
 * family array must keep the same order.
 */
#include "context/printer_context.h"

#include <cstring>
#include <fstream>
#include <optional>

#include "api/handles.h"
#include "api/impl.h"
#include "context/context.h"
#include "context/lock.h"
#include "context/store.h"
#include "platform/owners.h"
#include "ticket/commit.h"

namespace tev {
namespace {

constexpr uint32_t kMaxOpenCount = 0x8000;  // no open at or above this count
constexpr uint32_t kDefaultPrinterRoom = 520;

void SetPrinterDefaults(TevContext& ctx, const char* printer_name) {
  SetOptionDefaults(ctx, 2);
  ctx.MultiJob = kSingleJob;
  std::strcpy(ctx.PrinterName, printer_name);
}

}  // namespace

// Blank lines are kept, since dropping one would shift the rows after it to other families. The
// result is empty when the directory or the file cannot be had.
std::vector<std::string> LoadSupportedDriverTable() {
  char dir[260];
  if (!os::LibraryDirectory(dir, sizeof dir)) return {};
  std::ifstream file(std::string(dir) + kDriverTableFile, std::ios::binary);
  std::vector<std::string> rows;
  std::string line;
  while (rows.size() < kSupportedDriverRows && std::getline(file, line)) {
    // Binary mode leaves the CR of a CRLF ending, which would spoil the exact comparison with the
    // driver name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    rows.push_back(line);
  }
  return rows;
}

uint16_t FamilyOfRow(int row) {
  static constexpr uint16_t kFamilyOfRow[kSupportedDriverRows] = {
      1,    1,    2,    2,    8,    32,   32,   4,    4,    128, 256, 64, 64,
      8,    64,   1024, 1024, 2048, 64,   8192, 8192, 3,    3,   5,   5,  6,
      6,    9,    10,   11,   11,   9,    13,   14,   15,   17,  17};
  return row >= 0 && row < kSupportedDriverRows ? kFamilyOfRow[row] : 1;
}

// On a match the caller owns the returned printer handle and must close it; otherwise it is closed
// here.
DriverMatch MatchFaxDriver(const char* printer_name) {
  if (!printer_name) return {};
  os::UniquePrinter printer(os::PrinterOpen(printer_name, os::kPrinterAccessUse));
  if (!printer) return {};

  uint32_t needed = 0;
  // The call without a buffer has to fail for lack of room, which is how it tells the size; any
  // other outcome counts as no match.
  if (os::PrinterGetInfo2(printer.get(), nullptr, 0, &needed) ||
      os::LastError() != os::kErrorInsufficientBuffer || needed == 0)
    return {};
  os::UniqueBlock block(os::MemAlloc(needed));
  if (!block) return {};
  os::LockedBlock info(block.get());
  if (!info || !os::PrinterGetInfo2(printer.get(), info.get(), needed, &needed)) return {};

  const char* driver = os::PrinterInfo2DriverName(info.get());
  if (!driver) return {};
  std::vector<std::string> table = LoadSupportedDriverTable();
  for (size_t row = 0; row < table.size(); ++row) {
    if (table[row] == driver) return {static_cast<int>(row), printer.release()};
  }
  return {};
}

int32_t CheckPrinterDriver(const char* printer_name) {
  DriverMatch match = MatchFaxDriver(printer_name);
  if (match.row < 0) return 0;
  os::PrinterClose(match.printer);
  return 1;
}

// Takes the first word, or the text up to the closing quote: "C:\My App\a.exe" /x gives C:\My
// App\a.exe. A name too long for its field is refused, not cut, because ForcedUnlock compares
// whole names.
bool ReadTaskName(char* task_name) {
  std::memset(task_name, 0, kNameSize);
  const char* line = os::CommandLine();
  if (!line) return true;
  size_t n = 0;
  bool quoted = false;
  for (const char* p = line; *p; ++p) {
    if (*p == '"') {
      if (quoted) break;
      quoted = true;
      continue;
    }
    if (*p == ' ' && !quoted) break;
    if (n == kNameSize - 1) {
      std::memset(task_name, 0, kNameSize);
      return false;
    }
    task_name[n++] = *p;
  }
  return true;
}

// An entry "Fax,winspool,Ne01:" gives "Fax"; the fallback ",,," gives an empty name, which the
// caller takes as no default printer.
std::string DefaultPrinterName(uint32_t room) {
  std::string entry(room, '\0');
  uint32_t n = os::ProfileReadString("windows", "device", ",,,", entry.data(), room);
  entry.resize(n < room ? n : room);
  return entry.substr(0, entry.find(','));
}

TevHandle OpenPrinterContext(const char* printer_name) {
  // The name must fit its field and the store's key path.
  if (!printer_name || std::strlen(printer_name) > kMaxStorePrinterName) return nullptr;
  char task_name[kNameSize];
  if (!ReadTaskName(task_name)) return nullptr;

  DriverMatch match = MatchFaxDriver(printer_name);
  if (match.row < 0) return nullptr;
  // Owns the handle through the steps that can fail, so that an early return closes it.
  os::UniquePrinter printer(match.printer);

  TevHandle h = nullptr;
  TevContext* ctx = AllocContext(&h);
  if (!ctx) return nullptr;
  std::memcpy(ctx->TaskName, task_name, kNameSize);
  SetPrinterDefaults(*ctx, printer_name);
  ctx->SelfHandle = h;
  ctx->Kind = TEV_KIND_PRINTER;
  ctx->PrinterHandle = printer.get();
  ctx->Family = FamilyOfRow(match.row);

  WriteVersion(printer_name);

  bool counted = false;
  {
    // Opens and closes in other processes must not lose a count update.
    os::MutexGuard guard(PrinterMutexName(printer_name).c_str());
    std::optional<uint32_t> count = guard.held() ? ReadOpenCount(printer_name) : std::nullopt;
    // An unreadable count fails the open instead of restarting at 1. A count of 0x7FFF becomes
    // 0x8000, and the next open is refused.
    counted = count && *count < kMaxOpenCount && WriteOpenCount(printer_name, *count + 1);
  }
  if (!counted) {
    os::MemUnlock(h);
    os::MemFree(h);
    return nullptr;
  }
  printer.release();
  RegisterHandle(h);
  os::MemUnlock(h);
  return h;
}

TevHandle OpenDefaultPrinterContext() {
  std::string name = DefaultPrinterName(kDefaultPrinterRoom);
  if (name.empty()) return nullptr;
  return OpenPrinterContext(name.c_str());
}

namespace printer {

int32_t Close(TevHandle h) {
  if (ValidateHandle(h) != TEV_OK) return TEV_ERR_HANDLE;
  ContextLock ctx(h);
  if (!ctx) return TEV_ERR_HANDLE;
  if (HoldsPrinterLock(*ctx, ReadLockHolder(*ctx))) return TEV_ERR_LOCKED;

  {
    os::MutexGuard guard(PrinterMutexName(ctx->PrinterName).c_str());
    std::optional<uint32_t> count = guard.held() ? ReadOpenCount(ctx->PrinterName) : std::nullopt;
    // The count is lowered before anything is released, so a close that fails here leaves the
    // context whole. A count of 0 is refused, as one less would wrap to 0xFFFFFFFF.
    if (!count || *count == 0 || !WriteOpenCount(ctx->PrinterName, *count - 1)) return TEV_ERR_HANDLE;
  }

  if (ctx->PrinterHandle) os::PrinterClose(ctx->PrinterHandle);
  ctx->PrinterHandle = nullptr;
  // A ticket still published after a forced unlock goes with its context.
  CloseTicketHandles(*ctx);
  CloseHolderObject(*ctx);
  DiscardAssembledTicket(*ctx);
  FreeTicketBuffers(*ctx);
  FreeRecordsBuffer(*ctx);
  ctx->SelfHandle = nullptr;
  ctx.unlock();
  UnregisterHandle(h);
  os::MemFree(h);
  return TEV_OK;
}

}  // namespace printer
}  // namespace tev
