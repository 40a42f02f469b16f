// Locks between the threads of this process: the host's own, counted.
#include <atomic>
#include <mutex>
#include <new>

#include "platform/os.h"
#include "platform/sim/sim.h"

namespace tev::os {
namespace {

static_assert(sizeof(std::recursive_mutex) <= 48 && alignof(std::recursive_mutex) <= 8, "ThreadLock's room");
std::recursive_mutex* Mutex(unsigned char* state) { return std::launder(reinterpret_cast<std::recursive_mutex*>(state)); }

// Locks live across machines (the live set keeps them), so Reset() leaves this alone.
std::atomic<int> g_live_thread_locks{0};

}  // namespace

ThreadLock::ThreadLock() {
  new (state_) std::recursive_mutex;
  ++g_live_thread_locks;
}
ThreadLock::~ThreadLock() {
  Mutex(state_)->~recursive_mutex();
  --g_live_thread_locks;
}
void ThreadLock::lock() { Mutex(state_)->lock(); }
void ThreadLock::unlock() { Mutex(state_)->unlock(); }
bool ThreadLock::try_lock() { return Mutex(state_)->try_lock(); }

}  // namespace tev::os

namespace tev::sim {
int LiveThreadLocks() { return tev::os::g_live_thread_locks.load(); }
}  // namespace tev::sim
