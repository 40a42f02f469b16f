// A lock holder in another process, as a second application on the printer
// is: the child locks, tells the parent, keeps the lock for a while or until
// it is killed, and lives on after its unlock.
#pragma once

#include <windows.h>

#include <string>

#include "tevapi.h"

namespace tevwine {

// The child's side: locks h, tells the parent, holds for hold_ms (0: until
// killed), then unlocks and lives on until killed. Its exit code says where
// it failed (1 no context, 2 no parent to tell, 4 no unlock; 100 + the lock's
// refusal code when TevLock refused).
int HoldLockChild(TevHandle h, DWORD hold_ms = 0);

// The parent's side: starts this program with args, its command line
// beginning with task (the token the library takes for the task name), and
// waits until the child holds the lock; the child's process, or null.
HANDLE StartHolder(const std::string& args, const std::string& task);
// Ends a holder as a crash would: no unlock.
void Kill(HANDLE process);

// The printer is free when a context of this program can lock it (it is
// unlocked again at once).
bool PrinterFree(const char* printer);

}  // namespace tevwine
