// TevLock, TevUnlock and TevForcedUnlock for printer contexts.
//
// The test of "Lock" and its setting run under the printer's named mutex, so
// two contexts, in this or another process, can never both find the printer
// free and both take it. The commit runs inside that span; it takes the
// mutex nowhere itself.
#include "job/lock.h"

#include <cstring>
#include <optional>

#include "base/handles.h"
#include "base/store.h"
#include "base/temp_file.h"
#include "contract/objects.h"
#include "contract/store_contract.h"
#include "job/job.h"
#include "platform/owners.h"
#include "ticket/commit.h"
#include "trace/trace.h"

namespace tev::job {
namespace {

constexpr char kMultiJobFilePrefix[] = "tev";

// Whether the holder read from "Lock" is this context.
bool IsLockHolder(uint32_t holder, TevHandle h) { return holder != 0 && holder == base::LowHalf(h); }

// The empty file a multi-job driver keeps its pages in, named in the store.
bool PublishMultiJobFile(const base::StoreKey& store, char (&path)[os::kPathRoom]) {
  if (!base::MakeTempFile(kMultiJobFilePrefix, path)) return false;
  if (base::WriteTempFileName(store, path)) return true;
  os::FileDelete(path);  // nobody was told of it
  return false;
}

// Shows other processes that the holder still runs; the OS closes it when
// the process dies.
bool OpenHolderObject(base::TevContext& ctx) {
  ctx.owned.HolderObject = os::EventCreate(contract::HolderObjectName(ctx.PrinterName).c_str(), os::Reach::User);
  return ctx.owned.HolderObject != nullptr;
}

// A context whose mark was cleared by a forced unlock still has its ticket's
// handles open; nothing else would ever close them.
void CloseOrphanedTicket(base::TevContext& ctx) {
  if (ctx.owned.MappingHandle || ctx.owned.TicketFileHandle) CloseTicketHandles(ctx);
  CloseHolderObject(ctx);
}

// The first steps of the lock, the unlock and the forced unlock: the
// printer's mutex held, then the context taken, and the printer's key opened
// once for every value the steps read and write; `no_mutex` is the result
// when the mutex cannot be had. The steps say in *reason why a
// refusal of the lock protocol came (a TEV_LOCK_ reason of tevapi.h), left
// as the caller's last error (WithLockReason).
template <class Steps>
int32_t UnderPrinterMutex(TevHandle h, int32_t no_mutex, Steps steps) {
  return base::LockProtocolCall(h, no_mutex, [&](base::ContextCall& call, uint32_t& reason) {
    const base::StoreKey store(call.ctx().PrinterName);
    return steps(call.ctx(), store, reason);
  });
}

}  // namespace

bool HoldsPrinterLock(const base::TevContext& ctx, uint32_t holder) {
  return IsLockHolder(holder, ctx.SelfHandle) && ctx.owned.MappingHandle != nullptr;
}


int32_t Lock(TevHandle h) {
  return UnderPrinterMutex(h, TEV_ERR_LOCK_FAILED, [&](base::TevContext& ctx, const base::StoreKey& store, uint32_t& reason) {
    std::optional<uint32_t> holder = ReadLockForUpdate(store);
    if (!holder) {
      reason = TEV_LOCK_STORE_UNREADABLE;
      return TEV_ERR_LOCK_FAILED;
    }
    if (*holder != 0) {  // whoever holds it, this context included
      // Whose it is as the protocol decides it: another process's first
      // handle has the same value as this one's.
      reason = HoldsPrinterLock(ctx, *holder) ? TEV_LOCK_HELD_BY_THIS : TEV_LOCK_HELD_BY_OTHER;
      trace::Note("lock refused: \"Lock\" names 0x%x (%s)", *holder,
                  reason == TEV_LOCK_HELD_BY_THIS ? "this context" : "another context");
      return TEV_ERR_LOCKED;
    }
    // The new ticket takes the fields; an old one left by a forced unlock goes first.
    CloseOrphanedTicket(ctx);

    ticket::CommitState commit;
    if (!ticket::PublishJob(ctx, commit, store)) {
      reason = commit.fault;
      return TEV_ERR_LOCK_FAILED;
    }

    // A lock that fails after the commit takes the ticket back at once: no
    // driver may find a ticket that no context holds, and the application's
    // options stay pending for the next try.
    const bool multi_job = ctx.MultiJob == base::kMultiJob;
    char multi_job_path[os::kPathRoom] = {};
    if (multi_job && !PublishMultiJobFile(store, multi_job_path)) {
      ticket::WithdrawTicket(ctx, commit, store);
      reason = TEV_LOCK_TICKET_NOT_MADE;
      return TEV_ERR_LOCK_FAILED;
    }
    const bool holder_object = OpenHolderObject(ctx);
    if (!holder_object || !WriteLock(store, base::LowHalf(h))) {
      reason = holder_object ? TEV_LOCK_STORE_UNWRITABLE : TEV_LOCK_TICKET_NOT_MADE;
      CloseHolderObject(ctx);
      if (multi_job) {
        ClearTempFileName(store);
        os::FileDelete(multi_job_path);
      }
      ticket::WithdrawTicket(ctx, commit, store);
      return TEV_ERR_LOCK_FAILED;
    }
    ticket::ReleaseCommittedBuffers(ctx);
    return TEV_OK;
  });
}

int32_t Unlock(TevHandle h) {
  return UnderPrinterMutex(h, TEV_ERR_LOCK_FAILED, [&](base::TevContext& ctx, const base::StoreKey& store, uint32_t& reason) {
    std::optional<uint32_t> holder = ReadLockForUpdate(store);
    if (!holder) {
      reason = TEV_LOCK_STORE_UNREADABLE;
      return TEV_ERR_LOCK_FAILED;
    }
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
    if (!WriteLock(store, 0)) {
      reason = TEV_LOCK_STORE_UNWRITABLE;
      return TEV_ERR_LOCK_FAILED;
    }
    if (ctx.MultiJob == base::kMultiJob) ClearTempFileName(store);  // the file itself is the driver's
    CloseTicketHandles(ctx);
    CloseHolderObject(ctx);
    ClearFaxSettings(store);
    return TEV_OK;
  });
}

int32_t ForcedUnlock(TevHandle h) {
  // The same mutex guards "OpenCount" in open and close.
  return UnderPrinterMutex(h, TEV_ERR_UNAVAILABLE, [&](base::TevContext& ctx, const base::StoreKey& store, uint32_t&) {
    char stored[base::kNameSize];
    if (!ReadStoredTaskName(store, stored) || std::strcmp(stored, ctx.TaskName) != 0) return TEV_ERR_UNAVAILABLE;

    // Recovery after an instance of the same application ended while holding
    // the printer: this context is taken to be the only one still open.
    WriteOpenCount(store, 1);
    WriteLock(store, 0);
    CloseHolderObject(ctx);  // a holder in another process keeps its own until it unlocks or ends
    return TEV_OK;
  });
}

}  // namespace tev::job
