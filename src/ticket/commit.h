// The job-ticket commit at lock time: the context's pending options become a
// ticket in a named file mapping that the fax driver finds through the store.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/context.h"
#include "base/layout.h"
#include "base/store.h"

namespace tev::ticket {

// What the lock needs to give a published ticket back when a step after the
// commit fails, so that nothing the application set is lost.
struct CommitState {
  bool built_ticket = false;        // AssembledTicket was built by this commit, not by the dialog
  bool options_saved = false;
  bool made_header = false;   // HeaderBuffer and OptionsBuffer were made by this commit
  bool made_options = false;
  uint8_t options_before[base::layout::kOptionsSize] = {};  // OptionsBuffer before the fills
  uint32_t fault = 0;  // why PublishJob failed: a TEV_LOCK_ reason of tevapi.h
};

// Builds the ticket, publishes it in a named mapping and records the job in
// the store, with the buffers still held; called by the lock with the
// context locked. A failed commit has already withdrawn whatever it
// published and leaves the pending options as they were before it.
bool PublishJob(base::TevContext& ctx, CommitState& state, const base::StoreKey& store);
// The lock was taken: the ticket now lives in the mapping only.
void ReleaseCommittedBuffers(base::TevContext& ctx);
// The lock failed after PublishJob: closes the mapping and its file, clears
// "FaxSettings", and puts the pending options back as they were.
void WithdrawTicket(base::TevContext& ctx, CommitState& state, const base::StoreKey& store);

// The sender code as the store keeps it <-> its text; the same transform both
// ways. Works in place on n bytes.
void UnscrambleSenderCode(uint8_t* bytes, size_t n);

}  // namespace tev::ticket
