// The support trace: when a person has switched it on (the per-user setting
// contract::kTraceSettingValue, or the environment variable
// contract::kTraceEnvironment for one process), one line per exported call
// and a line for each moment that explains a job, appended to one file.
// Off by default; off, each call costs one clock read and one load.
//
// The hooks below are for the layers that know the moment. Each does nothing
// while the trace is off, keeps the caller's last error, never fails and
// never throws. A moment inside an exported call is written under that
// call's line; one outside any call gets a line of its own.
#pragma once

#include <cstdint>

#include "trace/format.h"

namespace tev::trace {

#ifdef TEV_NO_TRACE

inline constexpr bool On() { return false; }
inline constexpr bool Active() { return false; }
inline void Note(const char*, ...) {}
inline void StoreWritten(const char*, const char*, uint32_t, const void*, uint32_t, bool) {}
inline void LibraryLoad(const char*, const void*) {}
inline void OptionalLibraryLoad(const char*, const void*) {}
inline void TicketPublished(const char*, uint32_t, uint32_t, uint32_t) {}
inline void CommitFailed(const char*) {}
inline void FtpExchange(const char*, bool, int, const char*) {}
inline void FetchStopped(const char*, uint32_t) {}
inline void SharedWaitFailed(const char*, uint32_t, uint32_t) {}
inline void SharedMutexAbandoned(const char*) {}
inline void PrinterNotOpened(const char*, uint32_t) {}
inline void DriverNotMatched(const char*, const char*, const char*, const char*) {}
using BeforeWait = void (*)();
inline BeforeWait WaitNotice() { return nullptr; }

#else

// True while a trace file is set. Looks at the setting again at most once
// a second, so that switching it on or off reaches a running program.
bool On();

// On, as the call around the caller found it: for a moment whose words
// cost something to find, so that they are found only when written.
bool Active();

// A moment in words (printf format).
void Note(const char* format, ...) TEV_PRINTF_FORMAT(1, 2);
// A value written to a printer's store (or the attempt).
void StoreWritten(const char* printer, const char* value, uint32_t type, const void* data, uint32_t size,
                  bool written);
// A driver library asked for by path: module is what the load gave; when it
// is null the last error says why.
void LibraryLoad(const char* path, const void* module);
// The same for a library that a driver may leave out: one that is not
// there is said once per process, as optional.
void OptionalLibraryLoad(const char* path, const void* module);
// The ticket is in its mapping and announced in the store.
void TicketPublished(const char* mapping, uint32_t size, uint32_t destinations, uint32_t flags);
// Why a commit stopped (the last error is added).
void CommitFailed(const char* why);
// One FTP command and the reply to it (code and last line); command null
// for the greeting. Of a command that carries a secret only the verb and
// the reply's code are written: the device may repeat the secret.
void FtpExchange(const char* command, bool carries_secret, int code, const char* reply);
// The step at which a send-result fetch stopped, with the system's error
// (0: none, the device's reply said it).
void FetchStopped(const char* step, uint32_t error);
// A wait for another process's named mutex that did not get it: ran out
// after wait_ms (error kErrorWaitTimeout), or the mutex could not be opened
// or waited for (error says why).
void SharedWaitFailed(const char* mutex_name, uint32_t wait_ms, uint32_t error);
// A named mutex that was had, after its last owner ended while holding it.
void SharedMutexAbandoned(const char* mutex_name);
// The spooler opened no printer of that name; error is its own reason.
void PrinterNotOpened(const char* printer, uint32_t error);
// A printer that is no supported fax printer: its driver name (null when it
// could not be read, the last error says why), the driver table's path and
// what was found there ("has no row for it", "is missing", "cannot be read").
void DriverNotMatched(const char* printer, const char* driver, const char* table, const char* found);

// For a wait on another process (os::MutexAcquire's before_wait): null while
// the trace is off, so that the wait is the system's one call; on, a hook
// that writes the open call's "started" line, once, before the call waits.
using BeforeWait = void (*)();
BeforeWait WaitNotice();

#endif

}  // namespace tev::trace
