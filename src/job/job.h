// What the job layer offers the exports: opening and closing printer
// contexts, the lock protocol, the driver's dialog and multi-job bracket,
// the tracking identifier, the printer address and the send result.
#pragma once

#include <cstdint>

#include "tevapi.h"

namespace tev::job {
int32_t Close(TevHandle h);
int32_t Lock(TevHandle h);
int32_t Unlock(TevHandle h);
int32_t ForcedUnlock(TevHandle h);
int32_t StartMultiJob(TevHandle h);
int32_t EndMultiJob(TevHandle h, int32_t cancel);
int32_t ShowFAXUI(TevHandle h);
int32_t GetTrackID(TevHandle h, char* buffer, int32_t size);
int32_t GetPrinterAddress(TevHandle h, char* buffer, uint32_t size);
// The opens leave the caller's last error alone: *refusal says why one gave
// null (a TEV_OPEN_ reason of tevapi.h), 0 after a handle.
TevHandle OpenPrinterContext(const char* printer_name, uint32_t* refusal);
TevHandle OpenDefaultPrinterContext(uint32_t* refusal);
// TevOpenEx: the same with the reason as the caller's last error.
TevHandle OpenPrinterContext(const char* printer_name);
int32_t GetSendResult(const char* host, const char* file_name, SendResult* result);
}  // namespace tev::job
