// Handle validation and the context kind.
#pragma once

#include <cstdint>

#include "platform/os.h"
#include "tevapi.h"

namespace tev {

// A context block joins the live set when it is created and leaves it just
// before it is freed; only live values are ever locked.
void RegisterHandle(TevHandle h);
void UnregisterHandle(TevHandle h);

// TEV_OK when h designates a live context carrying its own handle, else TEV_ERR_HANDLE.
int32_t ValidateHandle(TevHandle h);
// The validation result; on TEV_OK *kind holds the context's kind.
int32_t GetKind(TevHandle h, int32_t* kind);
// 1 when the kind was stored, 0 when h did not validate.
int32_t SetKind(TevHandle h, int32_t kind);

}  // namespace tev
