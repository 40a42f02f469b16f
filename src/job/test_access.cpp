// The tests' reads and writes of a context, each in the context's frame.
#include "job/test_access.h"

#include "base/handles.h"
#include "base/store.h"

namespace tev {

int32_t ValidateHandle(TevHandle h) {
  return WithContext(h, [](TevContext&) { return TEV_OK; });
}

int32_t GetKind(TevHandle h, int32_t* kind) {
  return WithContext(h, [&](TevContext& ctx) {
    *kind = ctx.Kind;
    return TEV_OK;
  });
}

int32_t SetKind(TevHandle h, int32_t kind) {
  std::shared_ptr<LiveContext> live = FindLive(h);
  const int32_t rc = WithContext(h, [&](TevContext& ctx) {
    ctx.Kind = kind;
    live->kind = kind;
    return TEV_OK;
  });
  return rc == TEV_OK ? 1 : 0;
}

uint32_t ReadLockHolder(TevHandle h) {
  uint32_t holder = 0;
  WithContext(h, [&](TevContext& ctx) {
    holder = ReadLock(StoreKey(ctx.PrinterName));
    return TEV_OK;
  });
  return holder;
}

int WriteLockHolder(TevHandle h, uint32_t holder) {
  const int32_t rc =
      WithContext(h, [&](TevContext& ctx) { return WriteLock(StoreKey(ctx.PrinterName), holder) ? TEV_OK : TEV_ERR_HANDLE; });
  return rc == TEV_OK ? 1 : 0;
}

}  // namespace tev
