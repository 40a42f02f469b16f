// Destinations: the two setters (a whole list of one line type, or one
// ready record at a time) and the records made from a destination list.
#pragma once

#include <cstdint>

#include "base/context.h"
#include "tevapi.h"

namespace tev::ticket {

// Writes ctx.Send records (zero-filled by the caller) from SendList, with the
// line code of the context's current LineType; nothing for a line type
// without a code.
void FillRecordsFromList(const base::TevContext& ctx, uint8_t* records);

// First room the records block gets; it doubles each time it is full, up to
// the printer's maximum.
inline constexpr uint32_t kFirstRecordsCapacity = 8;

}  // namespace tev::ticket
