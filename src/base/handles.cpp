// The live set and the call frame.
#include "base/handles.h"

#include <unordered_map>

namespace tev::base {
namespace {

// Guards the set only; each context's calls are serialised by its own lock.
std::mutex g_live_mutex;
// Allocated once and never deleted, so a call that runs while the process's static objects are
// being destroyed still finds a usable set. g_live_mutex must be held for as long as the returned
// map is used.
std::unordered_map<TevHandle, std::shared_ptr<LiveContext>>& LiveSet() {
  static auto* set = new std::unordered_map<TevHandle, std::shared_ptr<LiveContext>>;
  return *set;
}

}  // namespace

void RegisterHandle(TevHandle h, int32_t kind, std::string mutex_name, os::SharedMutex mutex) {
  auto live = std::make_shared<LiveContext>();
  live->kind = kind;
  live->mutex_name = std::move(mutex_name);
  live->mutex = std::move(mutex);
  std::lock_guard lock(g_live_mutex);
  LiveSet()[h] = std::move(live);
}

void UnregisterHandle(TevHandle h) {
  std::lock_guard lock(g_live_mutex);
  LiveSet().erase(h);
}

std::shared_ptr<LiveContext> FindLive(TevHandle h) {
  if (!h) return nullptr;
  std::lock_guard lock(g_live_mutex);
  auto it = LiveSet().find(h);
  return it == LiveSet().end() ? nullptr : it->second;
}

TevHandle FinishOpen(TevHandle h, bool counted, int32_t kind, std::string mutex_name, os::SharedMutex mutex) {
  if (!counted) {
    os::MemUnlock(h);
    os::MemFree(h);
    return nullptr;
  }
  RegisterHandle(h, kind, std::move(mutex_name), std::move(mutex));
  os::MemUnlock(h);
  return h;
}

ContextCall::ContextCall(TevHandle h, std::shared_ptr<LiveContext> live)
    : h_(h), live_(std::move(live)), call_(live_ ? std::unique_lock(live_->call) : std::unique_lock<os::ThreadLock>()),
      record_(live_ && !live_->closed ? h : nullptr) {
  if (record_ && record_->SelfHandle == h) ctx_ = record_.get();
}

// Needs a valid ctx_. The flag is set while call_ is still held, so waiting calls fail once they
// get the lock. The handle leaves the set before the block is freed, because a freed value may be
// given to a new context, whose entry a later erase would remove.
void ContextCall::EndContext() {
  ReleaseOwned(*ctx_);
  ctx_->SelfHandle = nullptr;
  ctx_ = nullptr;
  record_.unlock();
  live_->closed = true;
  UnregisterHandle(h_);
  os::MemFree(h_);
}

int32_t KindOf(TevHandle h) {
  std::shared_ptr<LiveContext> live = FindLive(h);
  return live ? live->kind.load() : 0;
}

}  // namespace tev::base
