// The job-ticket commit at lock time.
#pragma once

#include "context/context.h"

namespace tev {

// Builds the ticket, publishes it in a named mapping and records the job in
// the store. Called by the lock with the context locked; true on success.
bool CommitTicket(TevContext& ctx);

}  // namespace tev
