// Locks between the threads of this process.
#include <new>

#include "platform/win32/win.h"

namespace tev::os {

namespace {
static_assert(sizeof(CRITICAL_SECTION) <= 48 && alignof(CRITICAL_SECTION) <= 8, "ThreadLock's room");
CRITICAL_SECTION* Section(unsigned char* state) { return std::launder(reinterpret_cast<CRITICAL_SECTION*>(state)); }
}  // namespace

// A critical section is recursive and DeleteCriticalSection gives back what
// it allocated, unlike the runtime's mutexes that never let go of theirs.
ThreadLock::ThreadLock() { ::InitializeCriticalSection(new (state_) CRITICAL_SECTION); }
ThreadLock::~ThreadLock() { ::DeleteCriticalSection(Section(state_)); }
void ThreadLock::lock() { ::EnterCriticalSection(Section(state_)); }
void ThreadLock::unlock() { ::LeaveCriticalSection(Section(state_)); }
bool ThreadLock::try_lock() { return ::TryEnterCriticalSection(Section(state_)) != FALSE; }

}  // namespace tev::os
