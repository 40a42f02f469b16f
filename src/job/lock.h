// The printer's lock mark: which context, in any process of the user, holds
// the printer while its job ticket is published.
#pragma once

#include <cstdint>

#include "base/context.h"
#include "base/handles.h"
#include "tevapi.h"

namespace tev::job {

// Whether this context holds its printer's lock: the store carries its mark
// and it has the published ticket of that lock. The mark alone is not enough:
// it is only the lower half of a handle, and handle values repeat across
// processes (under Wine every process's first context has the same one).
bool HoldsPrinterLock(const base::TevContext& ctx, uint32_t holder);

}  // namespace tev::job
