// The tests' reads and writes of a context, each in the context's frame.
#include "job/test_access.h"

#include "base/handles.h"
#include "base/store.h"

namespace tev::job {

int32_t ValidateHandle(TevHandle h) {
  return base::WithContext(h, [](base::TevContext&) { return TEV_OK; });
}

int32_t GetKind(TevHandle h, int32_t* kind) {
  return base::WithContext(h, [&](base::TevContext& ctx) {
    *kind = ctx.Kind;
    return TEV_OK;
  });
}

bool SetKind(TevHandle h, int32_t kind) {
  std::shared_ptr<base::LiveContext> live = base::FindLive(h);
  const int32_t rc = base::WithContext(h, [&](base::TevContext& ctx) {
    ctx.Kind = kind;
    live->kind = kind;
    return TEV_OK;
  });
  return rc == TEV_OK;
}

uint32_t ReadLockHolder(TevHandle h) {
  uint32_t holder = 0;
  base::WithContext(h, [&](base::TevContext& ctx) {
    holder = base::ReadLock(base::StoreKey(ctx.PrinterName));
    return TEV_OK;
  });
  return holder;
}

bool WriteLockHolder(TevHandle h, uint32_t holder) {
  const int32_t rc =
      base::WithContext(h, [&](base::TevContext& ctx) { return base::WriteLock(base::StoreKey(ctx.PrinterName), holder) ? TEV_OK : TEV_ERR_HANDLE; });
  return rc == TEV_OK;
}

}  // namespace tev::job
