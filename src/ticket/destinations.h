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

// Readies a destination of a PIN-code family for the dial-string check and
// makes it: upper-cases the address (for IP-fax line types the code part
// only), on families 5 and 6 removes the P and W codes with their values,
// and rewrites the caller's Address in place (never longer than before).
// The address must be terminated within its field. True when it is valid.
bool PrepareDialString(TevDestination& destination, uint16_t family);

// First room the records block gets; it doubles each time it is full, up to
// the printer's maximum.
inline constexpr uint32_t kFirstRecordsCapacity = 8;

}  // namespace tev::ticket
