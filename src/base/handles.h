// The live contexts of the process, and the one frame that every call on a
// context runs in: the handle validated once, the calls on one context run
// one at a time, the record locked once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/context.h"
#include "platform/owners.h"
#include "tevapi.h"
#include "trace/trace.h"

namespace tev::base {

// The lower 32 bits of a handle: what "Lock" and "FaxSettings" record of a
// context or a mapping (handle values repeat across processes, so the half
// alone never proves which one it is).
inline uint32_t LowHalf(const void* handle) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)); }

// What the process keeps of a live context beside its record. Each call
// holds a share of it, so a close on one thread never frees what a call
// waiting on another thread still looks at.
struct LiveContext {
  // Held for the whole of one call; recursive, so that a driver library that
  // calls back on the same thread finds its context instead of a deadlock.
  os::ThreadLock call;
  bool closed = false;            // set under `call` when the record is freed
  std::atomic<int32_t> kind = 0;  // read by the exports without the call lock
  std::string mutex_name;         // the named mutex of the state it shares with other processes
  // That mutex itself, when the open keeps it for the context's life (a
  // printer's); a call that holds it shares the handle until it releases.
  os::SharedMutex mutex;
};

// The last step of both opens for a record from AllocContext, still locked:
// counted, it joins the live set and is unlocked, and its handle comes back;
// otherwise it is freed and the open gives null.
TevHandle FinishOpen(TevHandle h, bool counted, int32_t kind, std::string mutex_name, os::SharedMutex mutex = {});

// A context joins the live set when it is complete and leaves it when it is
// freed; only live values are ever locked.
void RegisterHandle(TevHandle h, int32_t kind = 0, std::string mutex_name = {}, os::SharedMutex mutex = {});
void UnregisterHandle(TevHandle h);
// The entry of a live handle, or null.
std::shared_ptr<LiveContext> FindLive(TevHandle h);

// The record of a live context for one call: its call lock held and its
// block locked, checked to carry its own handle. False (the caller's
// TEV_ERR_HANDLE) when h is not live, was closed meanwhile or cannot be locked.
class ContextCall {
 public:
  ContextCall(TevHandle h, std::shared_ptr<LiveContext> live);
  ContextCall(const ContextCall&) = delete;
  ContextCall& operator=(const ContextCall&) = delete;
  explicit operator bool() const { return ctx_ != nullptr; }
  TevContext& ctx() const { return *ctx_; }
  // The close's last step: everything the record owns is released, the
  // record is freed and leaves the live set; calls waiting for it then fail.
  void EndContext();

 private:
  TevHandle h_;
  std::shared_ptr<LiveContext> live_;
  std::unique_lock<os::ThreadLock> call_;
  ContextLock record_;
  TevContext* ctx_ = nullptr;
};

inline constexpr auto kNoPrecheck = [] { return TEV_OK; };

// The frame of a call on a context. `precheck()` tests what needs no record
// (the arguments) once h is known to be live, before anything of the context
// is taken, so it may wait; then body(TevContext&) runs with the record.
template <class Precheck, class Body>
int32_t WithContext(TevHandle h, Precheck&& precheck, Body&& body) {
  std::shared_ptr<LiveContext> live = FindLive(h);
  if (!live) return TEV_ERR_HANDLE;
  if (int32_t rc = precheck(); rc != TEV_OK) return rc;
  ContextCall call(h, std::move(live));
  if (!call) return TEV_ERR_HANDLE;
  return body(call.ctx());
}

template <class Body>
int32_t WithContext(TevHandle h, Body&& body) {
  return WithContext(h, kNoPrecheck, body);
}

// How long a call waits for another process's named mutex. Its holders keep
// it for a few registry or profile operations; a holder that is stopped
// (suspended, under a debugger, stuck in a driver library) must not stop
// everyone else, so after this the call fails as when the mutex is missing.
inline constexpr uint32_t kMutexWaitMs = 5000;

// The context's named mutex, taken for one call: the one a printer context
// keeps (the user's), or the legacy profile's (the machine's), opened by name.
// A call that has to wait for it says so in the trace first.
inline os::MutexGuard TakeSharedMutex(const LiveContext& live) {
  if (live.mutex) return os::MutexGuard(live.mutex, kMutexWaitMs, trace::WaitNotice());
  return os::MutexGuard(live.mutex_name.c_str(), kMutexWaitMs, os::Reach::Machine, trace::WaitNotice());
}

// Says in the trace when a guard could not take its named mutex, or took
// it after its last owner ended holding it.
inline void NoteSharedMutex(const os::MutexGuard& guard, const char* name) {
  if (!guard.held()) trace::SharedWaitFailed(name, kMutexWaitMs, guard.error());
  if (guard.abandoned()) trace::SharedMutexAbandoned(name);
}

// The TEV_LOCK_ reason of a mutex that was not had.
inline uint32_t MutexFailureReason(const os::MutexGuard& guard) {
  return guard.error() == os::kErrorAccessDenied ? TEV_LOCK_MUTEX_REFUSED : TEV_LOCK_MUTEX_BUSY;
}
// The TEV_OPEN_ reason of the same.
inline uint32_t OpenMutexRefusal(const os::MutexGuard& guard) {
  return guard.error() == os::kErrorAccessDenied ? TEV_OPEN_MUTEX_REFUSED : TEV_OPEN_MUTEX_BUSY;
}

// The frame of a call that changes state shared with other processes (open
// count, lock): the context's named mutex is taken before the context, so
// no thread waits on another process while other threads wait for its
// context. body(ContextCall&, const os::MutexGuard&) decides what a mutex
// that was not had means.
template <class Body>
int32_t WithContextUnderMutex(TevHandle h, Body&& body) {
  std::shared_ptr<LiveContext> live = FindLive(h);
  if (!live) return TEV_ERR_HANDLE;
  os::MutexGuard guard = TakeSharedMutex(*live);
  NoteSharedMutex(guard, live->mutex_name.c_str());
  ContextCall call(h, std::move(live));
  if (!call) return TEV_ERR_HANDLE;
  return body(call, guard);
}

// The answer of a lock or unlock: a refusal of the lock protocol
// (TEV_ERR_LOCK_FAILED, TEV_ERR_LOCKED) leaves its reason, a TEV_LOCK_ value
// of tevapi.h or 0 when there is none, as the caller's last error. Called
// once every owner of the call's frame is released, so that no close on the
// way out overwrites it.
inline int32_t WithLockReason(int32_t rc, uint32_t reason) {
  if (rc == TEV_ERR_LOCK_FAILED || rc == TEV_ERR_LOCKED) os::SetLastError(reason);
  return rc;
}

// A call of the lock protocol, a printer's or the legacy profile's: its
// first step is the mutex, whose failure answers `no_mutex`; then
// steps(ContextCall&, uint32_t& reason) run with it held and set the
// reason at each refusal, which is left as the last error (WithLockReason).
// Both protocols refuse in one order: the reason first, then what the steps
// undo, then the answer.
template <class Steps>
int32_t LockProtocolCall(TevHandle h, int32_t no_mutex, Steps&& steps) {
  uint32_t reason = 0;
  const int32_t rc = WithContextUnderMutex(h, [&](ContextCall& call, const os::MutexGuard& mutex) {
    if (!mutex.held()) {
      reason = MutexFailureReason(mutex);
      return no_mutex;
    }
    return steps(call, reason);
  });
  return WithLockReason(rc, reason);
}

// The kind a live handle was registered with, or 0; the exports dispatch on it.
int32_t KindOf(TevHandle h);

}  // namespace tev::base
