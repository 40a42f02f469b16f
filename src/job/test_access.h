// Reads and writes of a context that only the tests make: the library itself
// dispatches on KindOf and reads the lock mark inside its own frames. Kept
// out of the layers' headers so that no caller of the library reaches them.
#pragma once

#include <cstdint>

#include "tevapi.h"

namespace tev::job {

// TEV_OK when h designates a live context carrying its own handle, else TEV_ERR_HANDLE.
int32_t ValidateHandle(TevHandle h);
// The validation result; on TEV_OK *kind holds the context's kind.
int32_t GetKind(TevHandle h, int32_t* kind);
// Whether the kind was stored (false when h did not validate).
bool SetKind(TevHandle h, int32_t kind);

// The "Lock" value of a handle's printer; 0 when free, and also when the
// handle does not validate, the record cannot be locked or the value cannot
// be read.
uint32_t ReadLockHolder(TevHandle h);
// Writes "Lock"; whether it was written.
bool WriteLockHolder(TevHandle h, uint32_t holder);

}  // namespace tev::job
