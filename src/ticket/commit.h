// The job-ticket commit at lock time: the context's pending options become a
// ticket in a named file mapping that the fax driver finds through the store.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/context.h"
#include "base/layout.h"
#include "base/store.h"

namespace tev {

// Builds the ticket, publishes it in a named mapping, records the job in the
// store and releases the context's ticket buffers. Called by the lock with
// the context locked; true on success. A failed commit leaves the pending
// options as they were before it (see CommitState) and publishes nothing.
bool CommitTicket(TevContext& ctx, const StoreKey& store);

// What the lock needs to give a published ticket back when a step after the
// commit fails, so that nothing the application set is lost.
struct CommitState {
  bool built_ticket = false;        // AssembledTicket was built by this commit, not by the dialog
  bool options_saved = false;
  bool made_header = false;   // HeaderBuffer and OptionsBuffer were made by this commit
  bool made_options = false;
  uint8_t options_before[layout::kOptionsSize] = {};  // OptionsBuffer before the fills
  uint32_t fault = 0;  // why PublishJob failed: a TEV_LOCK_ reason of tevapi.h
};

// The commit up to and including the store writes, with the buffers still
// held; on failure it has already withdrawn whatever it published.
bool PublishJob(TevContext& ctx, CommitState& state, const StoreKey& store);
// The lock was taken: the ticket now lives in the mapping only.
void ReleaseCommittedBuffers(TevContext& ctx);
// The lock failed after PublishJob: closes the mapping and its file, clears
// "FaxSettings", and puts the pending options back as they were.
void WithdrawTicket(TevContext& ctx, CommitState& state, const StoreKey& store);

// Steps of the commit, in the order it takes them.
bool AssembleTicket(TevContext& ctx);
void ReadStoreDefaults(TevContext& ctx, const StoreKey& store);
bool FindCoverPageName(TevContext& ctx, const StoreKey& store);
void FillPrintNotification(TevContext& ctx);
void FillPinCode(TevContext& ctx, const StoreKey& store);
// dialog_options: the options block behind a dialog ticket's records, or null.
bool FillAuthentication(TevContext& ctx, const uint8_t* dialog_options);
// *fault: why it failed, a TEV_LOCK_ reason.
bool PublishTicket(TevContext& ctx, const StoreKey& store, uint32_t* fault);

// The sender code as the store keeps it <-> its text; the same transform both
// ways. Works in place on n bytes.
void UnscrambleSenderCode(uint8_t* bytes, size_t n);

}  // namespace tev
