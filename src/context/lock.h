// The printer's lock mark: which context, in any process of the user, holds
// the printer while its job ticket is published.
#pragma once

#include <cstdint>

#include "context/context.h"
#include "tevapi.h"

namespace tev {

// The mark a context leaves in "Lock": the lower 32 bits of its handle.
inline uint32_t LockMarkOf(TevHandle h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }
// Whether the holder read from "Lock" is this context.
inline bool IsLockHolder(uint32_t holder, TevHandle h) { return holder != 0 && holder == LockMarkOf(h); }

// Whether this context holds its printer's lock: the store carries its mark
// and it has the published ticket of that lock. The mark alone is not enough:
// it is only the lower half of a handle, and handle values repeat across
// processes (under Wine every process's first context has the same one).
bool HoldsPrinterLock(const TevContext& ctx, uint32_t holder);

// Closes the object by which this context showed that it holds the lock.
void CloseHolderObject(TevContext& ctx);

// The printer's "Lock" value; 0 when free, and also when the handle does not
// validate, the record cannot be locked or the value cannot be read.
uint32_t ReadLockHolder(TevHandle h);
uint32_t ReadLockHolder(const TevContext& ctx);
// Writes "Lock"; 1 when written, else 0.
int WriteLockHolder(TevHandle h, uint32_t holder);
int WriteLockHolder(const TevContext& ctx, uint32_t holder);

}  // namespace tev
