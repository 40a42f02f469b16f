// Move-only owners for the seam's handles, so every path closes what it opened.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "platform/os.h"
#include "platform/unique.h"

namespace tev::os {

template <bool (*Close)(Handle)>
using Unique = UniqueOf<Handle, Close>;

inline bool CloseKeyAdapter(Handle h) {
  RegCloseKey(h);
  return true;
}

using UniqueHandle = Unique<HandleClose>;
using UniqueKey = Unique<CloseKeyAdapter>;
using UniquePrinter = Unique<PrinterClose>;
using UniqueModule = Unique<ModuleFree>;
using UniqueBlock = Unique<MemFree>;  // an unlocked movable block
using UniqueDc = Unique<DcDelete>;

// Puts the thread's last error back as it was when the scope began: for
// work (a trace line, a look at the process) that must not change what the
// caller reads with GetLastError.
class KeepLastError {
 public:
  KeepLastError() : error_(LastError()) {}
  ~KeepLastError() { SetLastError(error_); }
  KeepLastError(const KeepLastError&) = delete;
  KeepLastError& operator=(const KeepLastError&) = delete;

 private:
  uint32_t error_;
};

// A mutex handle that several owners keep open at once: a context for its
// life, and each guard for as long as it holds the mutex. Windows releases a
// mutex only through an open handle (a close does not release it), so the
// guard that releases shares the handle it releases through.
using SharedMutex = std::shared_ptr<const UniqueHandle>;
inline SharedMutex ShareMutex(Handle mutex) { return mutex ? std::make_shared<const UniqueHandle>(mutex) : nullptr; }

// Holds a named mutex acquired for one scope; after wait_ms without it the
// guard is not held, as when the mutex cannot be created. By name it opens
// the mutex for the scope; by a shared handle it keeps that one open until
// it has released it.
class MutexGuard {
 public:
  // before_wait: as MutexAcquire's.
  MutexGuard(const char* name, uint32_t wait_ms, Reach reach, void (*before_wait)() = nullptr)
      : MutexGuard(ShareMutex(MutexCreate(name, reach)), wait_ms, before_wait) {}
  MutexGuard(SharedMutex mutex, uint32_t wait_ms, void (*before_wait)() = nullptr) : mutex_(std::move(mutex)) {
    held_ = mutex_ && MutexAcquire(mutex_->get(), wait_ms, &abandoned_, before_wait);
    if (!held_) error_ = LastError();
  }
  ~MutexGuard() {
    if (held_) MutexRelease(mutex_->get());
  }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;
  bool held() const { return held_; }
  // Held, from an owner that ended without releasing it: what it guarded may
  // be half changed.
  bool abandoned() const { return held_ && abandoned_; }
  // Why it is not held: kErrorWaitTimeout when someone else kept it for
  // the whole wait, else why it could not be opened or waited for.
  uint32_t error() const { return error_; }

 private:
  SharedMutex mutex_;
  bool held_ = false;
  bool abandoned_ = false;
  uint32_t error_ = 0;
};

// Keeps a movable block locked for one scope: one the caller owns, or a new
// zero-filled one of its own (freed with it).
class LockedBlock {
 public:
  explicit LockedBlock(Handle block) : block_(block), data_(block ? MemLock(block) : nullptr) {}
  struct New {
    size_t bytes;
  };
  explicit LockedBlock(New fresh) : owned_(MemAlloc(fresh.bytes)), block_(owned_.get()), bytes_(fresh.bytes) {
    data_ = block_ ? MemLock(block_) : nullptr;
  }
  ~LockedBlock() { unlock(); }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
  void* get() const { return data_; }
  template <class T>
  T* as() const {
    return static_cast<T*>(data_);
  }
  // The size asked for a new block; 0 for a block the caller owns.
  size_t bytes() const { return bytes_; }
  explicit operator bool() const { return data_ != nullptr; }
  // Ends the lock early; the destructor then only frees a block of its own.
  void unlock() {
    if (data_) MemUnlock(block_);
    data_ = nullptr;
  }

 private:
  UniqueBlock owned_;
  Handle block_;
  size_t bytes_ = 0;
  void* data_ = nullptr;
};

}  // namespace tev::os
