// The whole job of the long-run tests and the job benchmark, on the host and
// under Wine: open, 3 options, 10 destinations one by one, lock, unlock, close.
#pragma once

#include <cstdio>

#include "tevapi.h"

namespace tevjob {

// False when a step did not give TEV_OK; the context is closed whatever happened.
inline bool WholeJob(const char* printer) {
  TevHandle h = TevOpenEx(printer);
  if (!h) return false;
  bool ok = TevResolution(h, 1) == TEV_OK && TevTTI(h, 2) == TEV_OK && TevCompress(h, 2) == TEV_OK;
  for (int i = 0; ok && i < 10; ++i) {
    TevDestination destination{1, {}};
    std::snprintf(destination.Address, sizeof destination.Address, "0301555%04d", i);
    TevRecipientNames names{};
    std::snprintf(names.RcptText1, sizeof names.RcptText1, "Recipient %d", i);
    ok = TevSenderIndiv(h, &destination, &names) == TEV_OK;
  }
  ok = ok && TevLock(h) == TEV_OK && TevUnlock(h) == TEV_OK;
  return TevClose(h) == TEV_OK && ok;
}

}  // namespace tevjob
