// Destinations: the address rules and the records made from a destination list.
#pragma once

#include <cstdint>

#include "context/context.h"

namespace tev {

// Writes ctx.Send records (zero-filled by the caller) from SendList.
void FillRecordsFromList(const TevContext& ctx, uint8_t* records);

}  // namespace tev
