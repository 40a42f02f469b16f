#include "base/handles.h"

#include <mutex>
#include <unordered_set>

#include "base/context.h"
#include "platform/owners.h"

namespace tev {
namespace {

// Guards only the set itself, so a stray call from a second thread cannot
// corrupt it; the library's calls are otherwise one at a time.
std::mutex g_live_mutex;
std::unordered_set<TevHandle>& LiveSet() {
  static auto* set = new std::unordered_set<TevHandle>;
  return *set;
}

bool IsLive(TevHandle h) {
  std::lock_guard lock(g_live_mutex);
  return LiveSet().count(h) != 0;
}

}  // namespace

void RegisterHandle(TevHandle h) {
  std::lock_guard lock(g_live_mutex);
  LiveSet().insert(h);
}

void UnregisterHandle(TevHandle h) {
  std::lock_guard lock(g_live_mutex);
  LiveSet().erase(h);
}

int32_t ValidateHandle(TevHandle h) {
  if (!h || !IsLive(h)) return TEV_ERR_HANDLE;
  os::LockedBlock block(h);
  if (!block) return TEV_ERR_HANDLE;
  const auto* ctx = static_cast<const TevContext*>(block.get());
  return ctx->SelfHandle == h ? TEV_OK : TEV_ERR_HANDLE;
}

int32_t GetKind(TevHandle h, int32_t* kind) {
  if (int32_t rc = ValidateHandle(h); rc != TEV_OK) return rc;
  os::LockedBlock block(h);
  if (!block) return TEV_ERR_HANDLE;
  *kind = static_cast<const TevContext*>(block.get())->Kind;
  return TEV_OK;
}

int32_t SetKind(TevHandle h, int32_t kind) {
  if (ValidateHandle(h) != TEV_OK) return 0;
  os::LockedBlock block(h);
  if (!block) return 0;
  static_cast<TevContext*>(block.get())->Kind = kind;
  return 1;
}

}  // namespace tev
