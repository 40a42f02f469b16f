// TevLock, TevUnlock and TevForcedUnlock for printer contexts.
//
// The test of "Lock" and its setting run under the printer's named mutex, so
// two contexts, in this or another process, can never both find the printer
// free and both take it. The commit runs inside that span; it takes the
// mutex nowhere itself.
#include "context/lock.h"

#include <cstring>
#include <optional>

#include "api/handles.h"
#include "api/impl.h"
#include "context/store.h"
#include "contract/store_contract.h"
#include "platform/owners.h"
#include "ticket/commit.h"

namespace tev {
namespace {

constexpr uint32_t kPathRoom = 260;
constexpr char kMultiJobFilePrefix[] = "tev";

// The empty file a multi-job driver keeps its pages in, named in the store.
bool PublishMultiJobFile(const char* printer, char (&path)[kPathRoom]) {
  char dir[kPathRoom] = {};
  uint32_t chars = os::TempPath(dir, kPathRoom);
  if (chars == 0 || chars >= kPathRoom) return false;
  if (os::TempFileName(dir, kMultiJobFilePrefix, path) == 0) return false;
  if (WriteTempFileName(printer, path) == 1) return true;
  os::FileDelete(path);  // nobody was told of it
  return false;
}

// Shows other processes that the holder still runs; the OS closes it when
// the process dies.
bool OpenHolderObject(TevContext& ctx) {
  ctx.HolderObject = os::EventCreate(contract::HolderObjectName(ctx.PrinterName).c_str());
  return ctx.HolderObject != nullptr;
}

// A context whose mark was cleared by a forced unlock still has its ticket's
// handles open; nothing else would ever close them.
void CloseOrphanedTicket(TevContext& ctx) {
  if (ctx.MappingHandle || ctx.TicketFileHandle) CloseTicketHandles(ctx);
  CloseHolderObject(ctx);
}

// The first steps of the lock, the unlock and the forced unlock: the handle
// validated, its record locked and the printer's mutex held for the rest;
// `no_mutex` is the result when the mutex cannot be had.
template <class Steps>
int32_t UnderPrinterMutex(TevHandle h, int32_t no_mutex, Steps steps) {
  if (ValidateHandle(h) != TEV_OK) return TEV_ERR_HANDLE;
  ContextLock ctx(h);
  if (!ctx) return TEV_ERR_HANDLE;
  os::MutexGuard guard(PrinterMutexName(ctx->PrinterName).c_str());
  if (!guard.held()) return no_mutex;
  return steps(*ctx, ctx->PrinterName);
}

}  // namespace

void CloseHolderObject(TevContext& ctx) {
  if (ctx.HolderObject) os::HandleClose(ctx.HolderObject);
  ctx.HolderObject = nullptr;
}

bool HoldsPrinterLock(const TevContext& ctx, uint32_t holder) {
  return IsLockHolder(holder, ctx.SelfHandle) && ctx.MappingHandle != nullptr;
}

uint32_t ReadLockHolder(const TevContext& ctx) { return ReadLock(ctx.PrinterName); }

uint32_t ReadLockHolder(TevHandle h) {
  if (ValidateHandle(h) != TEV_OK) return 0;
  ContextLock ctx(h);
  if (!ctx) return 0;
  return ReadLockHolder(*ctx);
}

int WriteLockHolder(const TevContext& ctx, uint32_t holder) { return WriteLock(ctx.PrinterName, holder); }

int WriteLockHolder(TevHandle h, uint32_t holder) {
  if (ValidateHandle(h) != TEV_OK) return 0;
  ContextLock ctx(h);
  if (!ctx) return 0;
  return WriteLockHolder(*ctx, holder);
}

namespace printer {

int32_t Lock(TevHandle h) {
  return UnderPrinterMutex(h, TEV_ERR_LOCK_FAILED, [&](TevContext& ctx, const char* name) {
    std::optional<uint32_t> holder = ReadLockForUpdate(name);
    if (!holder) return TEV_ERR_LOCK_FAILED;
    if (*holder != 0) return TEV_ERR_LOCKED;  // whoever holds it, this context included
    // The new ticket takes the fields; an old one left by a forced unlock goes first.
    CloseOrphanedTicket(ctx);

    CommitState commit;
    if (!PublishJob(ctx, commit)) return TEV_ERR_LOCK_FAILED;

    // A lock that fails after the commit takes the ticket back at once: no
    // driver may find a ticket that no context holds, and the application's
    // options stay pending for the next try.
    const bool multi_job = ctx.MultiJob == kMultiJob;
    char multi_job_path[kPathRoom] = {};
    if (multi_job && !PublishMultiJobFile(name, multi_job_path)) {
      WithdrawTicket(ctx, commit);
      return TEV_ERR_LOCK_FAILED;
    }
    if (!OpenHolderObject(ctx) || !WriteLockHolder(ctx, LockMarkOf(h))) {
      CloseHolderObject(ctx);
      if (multi_job) {
        ClearTempFileName(name);
        os::FileDelete(multi_job_path);
      }
      WithdrawTicket(ctx, commit);
      return TEV_ERR_LOCK_FAILED;
    }
    ReleaseCommittedBuffers(ctx);
    return TEV_OK;
  });
}

int32_t Unlock(TevHandle h) {
  return UnderPrinterMutex(h, TEV_ERR_LOCK_FAILED, [&](TevContext& ctx, const char* name) {
    std::optional<uint32_t> holder = ReadLockForUpdate(name);
    if (!holder) return TEV_ERR_LOCK_FAILED;
    if (*holder == 0) {
      CloseOrphanedTicket(ctx);
      return TEV_ERR_NOT_LOCKED;
    }
    // A context that carries the mark but never published a ticket did not
    // take this lock and must not release it.
    if (!HoldsPrinterLock(ctx, *holder)) {
      CloseOrphanedTicket(ctx);
      return TEV_ERR_HANDLE;
    }

    // The mark goes first: when it cannot be cleared, the printer stays held
    // with its ticket still published, and the unlock can simply be repeated.
    // Under the mutex no other context sees the steps in between.
    if (!WriteLockHolder(ctx, 0)) return TEV_ERR_LOCK_FAILED;
    if (ctx.MultiJob == kMultiJob) ClearTempFileName(name);  // the file itself is the driver's
    CloseTicketHandles(ctx);
    CloseHolderObject(ctx);
    ClearFaxSettings(name);
    return TEV_OK;
  });
}

int32_t ForcedUnlock(TevHandle h) {
  // The same mutex guards "OpenCount" in open and close.
  return UnderPrinterMutex(h, TEV_ERR_UNAVAILABLE, [&](TevContext& ctx, const char* name) {
    char stored[kNameSize];
    if (!ReadTaskName(name, stored) || std::strcmp(stored, ctx.TaskName) != 0) return TEV_ERR_UNAVAILABLE;

    // Recovery after an instance of the same application ended while holding
    // the printer: this context is taken to be the only one still open.
    WriteOpenCount(name, 1);
    WriteLockHolder(ctx, 0);
    CloseHolderObject(ctx);  // a holder in another process keeps its own until it unlocks or ends
    return TEV_OK;
  });
}

}  // namespace printer
}  // namespace tev
