// For tests only: the trace's clock and counters, without waiting a second.
#pragma once

#include <cstdint>

namespace tev::trace::testing {

// The next On() looks at the setting again.
void RecheckNow();
// Forgets lines dropped so far.
void ForgetDropped();
// The size at which the file becomes the older one (contract::kTraceFileLimit).
void SetFileLimit(uint64_t bytes);

}  // namespace tev::trace::testing
