// TevOpenEx, TevOpen's printer branch and TevClose for printer contexts.
#include "job/open_close.h"

#include <cstring>
#include <optional>

#include "base/context.h"
#include "base/driver_table.h"
#include "base/handles.h"
#include "base/store.h"
#include "contract/objects.h"
#include "job/job.h"
#include "job/lock.h"
#include "platform/owners.h"
#include "ticket/commit.h"
#include "trace/trace.h"

namespace tev {
namespace {

constexpr uint32_t kMaxOpenCount = 0x8000;  // no open at or above this count
constexpr uint32_t kDefaultPrinterRoom = 520;

void SetPrinterDefaults(TevContext& ctx, const char* printer_name) {
  SetOptionDefaults(ctx, TEV_RESOLUTION_DEFAULT);
  ctx.MultiJob = kSingleJob;
  std::strcpy(ctx.PrinterName, printer_name);
}

}  // namespace

bool TaskNameFromCommandLine(char* task_name) {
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

std::string DefaultPrinterName(uint32_t room) {
  std::string entry(room, '\0');
  uint32_t n = os::ProfileReadString("windows", "device", ",,,", entry.data(), room);
  entry.resize(n < room ? n : room);
  return entry.substr(0, entry.find(','));
}

TevHandle OpenPrinterContext(const char* printer_name) {
  // The name must fit its field and the store's key path.
  if (!PrinterNameFits(printer_name)) return nullptr;
  char task_name[kNameSize];
  if (!TaskNameFromCommandLine(task_name)) return nullptr;

  DriverMatch match = MatchFaxDriver(printer_name);
  if (match.row < 0) return nullptr;
  os::UniquePrinter printer(match.printer);

  TevHandle h = nullptr;
  TevContext* ctx = AllocContext(&h, TEV_KIND_PRINTER);
  if (!ctx) return nullptr;
  std::memcpy(ctx->TaskName, task_name, kNameSize);
  SetPrinterDefaults(*ctx, printer_name);
  ctx->owned.PrinterHandle = printer.get();
  ctx->Family = FamilyOfRow(match.row);

  const StoreKey store(printer_name);
  WriteVersion(store);

  // The printer's mutex stays open with the context for its lock, unlock and close.
  std::string mutex_name = contract::PrinterMutexName(printer_name);
  os::SharedMutex mutex = os::ShareMutex(os::MutexCreate(mutex_name.c_str(), os::Reach::User));
  bool counted = false;
  uint32_t kept_out = 0;  // why the mutex was not had
  {
    // Opens and closes in other processes must not lose a count update.
    os::MutexGuard guard(mutex, kMutexWaitMs);
    NoteSharedMutex(guard, mutex_name.c_str());
    if (!guard.held()) kept_out = guard.error();
    std::optional<uint32_t> count = guard.held() ? ReadOpenCount(store) : std::nullopt;
    counted = count && *count < kMaxOpenCount && WriteOpenCount(store, *count + 1);
  }
  if (counted) printer.release();  // the record owns it now
  TevHandle opened = FinishOpen(h, counted, TEV_KIND_PRINTER, std::move(mutex_name), std::move(mutex));
  if (!opened && kept_out) os::SetLastError(kept_out);  // the caller learns why
  return opened;
}

TevHandle OpenDefaultPrinterContext() {
  std::string name = DefaultPrinterName(kDefaultPrinterRoom);
  if (name.empty()) return nullptr;
  return OpenPrinterContext(name.c_str());
}

namespace job {

int32_t Close(TevHandle h) {
  // The same mutex guards "OpenCount" in every process's opens and closes.
  return WithContextUnderMutex(h, [&](ContextCall& call, const os::MutexGuard& mutex) {
    TevContext& ctx = call.ctx();
    const StoreKey store(ctx.PrinterName);
    if (HoldsPrinterLock(ctx, ReadLock(store))) return TEV_ERR_LOCKED;
    std::optional<uint32_t> count = mutex.held() ? ReadOpenCount(store) : std::nullopt;
    if (!count || *count == 0 || !WriteOpenCount(store, *count - 1)) return TEV_ERR_HANDLE;
    // A ticket still published after a forced unlock goes with its context.
    call.EndContext();
    return TEV_OK;
  });
}

}  // namespace job
}  // namespace tev
