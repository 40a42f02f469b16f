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

// The printer's "Lock" value; 0 when free, and also when the handle does not
// validate, the record cannot be locked or the value cannot be read.
uint32_t ReadLockHolder(TevHandle h);
uint32_t ReadLockHolder(const TevContext& ctx);
// Writes "Lock"; 1 when written, else 0.
int WriteLockHolder(TevHandle h, uint32_t holder);
int WriteLockHolder(const TevContext& ctx, uint32_t holder);

}  // namespace tev
