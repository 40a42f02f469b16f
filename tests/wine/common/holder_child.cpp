/*
 * Lets a test have a printer's lock held by another process. StartHolder runs the same executable
 * again and waits on a named event, which HoldLockChild sets in the child once it has the lock.
 * Kill ends that child and closes the handle StartHolder returned.
 */
#include "holder_child.h"

#include <cstdio>

namespace tevwine {
namespace {

constexpr char kHeldEvent[] = "Local\\tevwine.holder.held";
constexpr DWORD kLongestWaitMs = 60000;

}  // namespace

int HoldLockChild(TevHandle h, DWORD hold_ms) {
  if (!h) return 1;
  // A refused lock shows in the exit code StartHolder prints: rc 5 gives 105.
  if (const int32_t rc = TevLock(h); rc != TEV_OK) return 100 + rc;
  HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, kHeldEvent);
  if (!held || !SetEvent(held)) return 2;
  Sleep(hold_ms ? hold_ms : kLongestWaitMs);
  if (hold_ms == 0) return 3;  // never killed: the parent failed
  if (TevUnlock(h) != TEV_OK) return 4;
  // Stays alive after unlocking, so TevUnlock frees the lock, not the process's end.
  Sleep(kLongestWaitMs);
  return 3;
}

HANDLE StartHolder(const std::string& args, const std::string& task) {
  HANDLE held = CreateEventA(nullptr, TRUE, FALSE, kHeldEvent);
  // CreateEventA may have opened an existing event that is still set, which would end the wait
  // below too early.
  ResetEvent(held);
  char exe[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string line = task + " " + args;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  HANDLE process = nullptr;
  if (CreateProcessA(exe, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    process = pi.hProcess;
  }
  // A child that ends instead of holding says why by its exit code.
  HANDLE either[] = {held, process};
  const DWORD woke = process ? WaitForMultipleObjects(2, either, FALSE, kLongestWaitMs) : WAIT_FAILED;
  CloseHandle(held);
  if (woke != WAIT_OBJECT_0 && process) {
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    std::printf("holder %s did not hold the lock: %s\n", args.c_str(),
                woke == WAIT_OBJECT_0 + 1 ? ("it ended with exit code " + std::to_string(code)).c_str()
                                          : "it did not say so in time");
    TerminateProcess(process, 9);
    CloseHandle(process);
    return nullptr;
  }
  return process;
}

void Kill(HANDLE process) {
  TerminateProcess(process, 9);
  // TerminateProcess returns before the process is gone.
  WaitForSingleObject(process, kLongestWaitMs);
  CloseHandle(process);
}

bool PrinterFree(const char* printer) {
  TevHandle h = TevOpenEx(printer);
  if (!h) return false;
  const bool locked = TevLock(h) == TEV_OK;
  if (locked) TevUnlock(h);
  TevClose(h);
  return locked;
}

}  // namespace tevwine
