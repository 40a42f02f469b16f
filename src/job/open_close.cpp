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

namespace tev::job {
namespace {

constexpr uint32_t kMaxOpenCount = 0x8000;  // no open at or above this count
constexpr uint32_t kDefaultPrinterRoom = 520;

void SetPrinterDefaults(base::TevContext& ctx, const char* printer_name) {
  SetOptionDefaults(ctx, TEV_RESOLUTION_DEFAULT);
  ctx.MultiJob = base::kSingleJob;
  std::strcpy(ctx.PrinterName, printer_name);
}

// Fills task_name (260 bytes) from the first command-line token; false when it does not fit.
bool TaskNameFromCommandLine(char* task_name) {
  std::memset(task_name, 0, base::kNameSize);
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
    if (n == base::kNameSize - 1) {
      std::memset(task_name, 0, base::kNameSize);
      return false;
    }
    task_name[n++] = *p;
  }
  return true;
}

}  // namespace

std::string DefaultPrinterName(uint32_t room) {
  std::string entry(room, '\0');
  uint32_t n = os::ProfileReadString("windows", "device", ",,,", entry.data(), room);
  entry.resize(n < room ? n : room);
  return entry.substr(0, entry.find(','));
}

namespace {

// The open itself; *refusal says why it gave null (a TEV_OPEN_ reason).
TevHandle TryOpenPrinterContext(const char* printer_name, uint32_t* refusal) {
  // The name must fit its field and the store's key path.
  *refusal = TEV_OPEN_BAD_NAME;
  if (!base::PrinterNameFits(printer_name)) return nullptr;
  char task_name[base::kNameSize];
  *refusal = TEV_OPEN_TASK_NAME_TOO_LONG;
  if (!TaskNameFromCommandLine(task_name)) return nullptr;

  base::DriverMatch match = base::MatchFaxDriver(printer_name);
  *refusal = match.refusal;
  if (match.row < 0) return nullptr;
  os::UniquePrinter printer(match.printer);

  TevHandle h = nullptr;
  base::TevContext* ctx = base::AllocContext(&h, TEV_KIND_PRINTER);
  *refusal = TEV_OPEN_NO_MEMORY;
  if (!ctx) return nullptr;
  std::memcpy(ctx->TaskName, task_name, base::kNameSize);
  SetPrinterDefaults(*ctx, printer_name);
  ctx->owned.PrinterHandle = printer.get();
  ctx->Family = contract::FamilyOfRow(match.row);

  const base::StoreKey store(printer_name);
  base::WriteVersion(store);

  // The printer's mutex stays open with the context for its lock, unlock and close.
  std::string mutex_name = contract::PrinterMutexName(printer_name);
  os::SharedMutex mutex = os::ShareMutex(os::MutexCreate(mutex_name.c_str(), os::Reach::User));
  bool counted = false;
  {
    // Opens and closes in other processes must not lose a count update.
    os::MutexGuard guard(mutex, base::kMutexWaitMs, trace::WaitNotice());
    base::NoteSharedMutex(guard, mutex_name.c_str());
    std::optional<uint32_t> count = guard.held() ? base::ReadOpenCount(store) : std::nullopt;
    // Why it fails, should it: the first step of the three that does not hold.
    *refusal = !guard.held()             ? base::OpenMutexRefusal(guard)
               : !count                  ? TEV_OPEN_STORE_UNREADABLE
               : *count >= kMaxOpenCount ? TEV_OPEN_TOO_MANY
                                         : TEV_OPEN_STORE_UNWRITABLE;
    counted = count && *count < kMaxOpenCount && base::WriteOpenCount(store, *count + 1);
  }
  if (counted) printer.release();  // the record owns it now
  return base::FinishOpen(h, counted, TEV_KIND_PRINTER, std::move(mutex_name), std::move(mutex));
}

}  // namespace

TevHandle OpenPrinterContext(const char* printer_name, uint32_t* refusal) {
  TevHandle h = TryOpenPrinterContext(printer_name, refusal);
  if (h) *refusal = 0;
  return h;
}

TevHandle OpenPrinterContext(const char* printer_name) {
  uint32_t refusal = 0;
  TevHandle h = OpenPrinterContext(printer_name, &refusal);
  // Set once every owner of the open is gone, so no close overwrites it.
  if (!h) os::SetLastError(refusal);
  return h;
}

TevHandle OpenDefaultPrinterContext(uint32_t* refusal) {
  std::string name = DefaultPrinterName(kDefaultPrinterRoom);
  if (name.empty()) {
    *refusal = TEV_OPEN_NO_DEFAULT_PRINTER;
    return nullptr;
  }
  return OpenPrinterContext(name.c_str(), refusal);
}

int32_t Close(TevHandle h) {
  // The same mutex guards "OpenCount" in every process's opens and closes.
  // Its one TEV_ERR_LOCKED is this context's own lock.
  const int32_t rc = base::WithContextUnderMutex(h, [&](base::ContextCall& call, const os::MutexGuard& mutex) {
    base::TevContext& ctx = call.ctx();
    const base::StoreKey store(ctx.PrinterName);
    if (HoldsPrinterLock(ctx, base::ReadLock(store))) return TEV_ERR_LOCKED;
    std::optional<uint32_t> count = mutex.held() ? base::ReadOpenCount(store) : std::nullopt;
    if (!count || *count == 0 || !base::WriteOpenCount(store, *count - 1)) return TEV_ERR_HANDLE;
    // A ticket still published after a forced unlock goes with its context.
    call.EndContext();
    return TEV_OK;
  });
  return base::WithLockReason(rc, TEV_LOCK_HELD_BY_THIS);
}

}  // namespace tev::job
