// Long runs in one process: many opens and closes, whole jobs and legacy
// jobs must leave the process as they found it. The meter is the bytes in
// use summed over every heap of the process (HeapWalk over GetProcessHeaps)
// read after a warm-up and again after the run; the C++ runtime's heap is
// one of those heaps. (Wine answers GetProcessHandleCount with 0, so handles
// are counted by the suites that close what they open, not here.)
//
//   wt_long_run.exe            the suite
//   wt_long_run.exe <cycles>   the same with that many cycles per run (to look closer)
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "legacy_profile.h"
#include "printers.h"
#include "tevapi.h"
#include "whole_job.h"
#include "wine_test.h"

using namespace tevwine;

namespace {

// Bytes in busy blocks of every heap of the process. Allocates nothing itself.
long long HeapBusyBytes() {
  HANDLE heaps[256];
  DWORD count = GetProcessHeaps(256, heaps);
  if (count > 256) count = 256;
  long long busy = 0;
  for (DWORD i = 0; i < count; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry;
    entry.lpData = nullptr;
    while (HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) busy += entry.cbData;
    HeapUnlock(heaps[i]);
  }
  return busy;
}

bool OpenClose() {
  TevHandle h = TevOpenEx(kFaxF3);
  return h && TevClose(h) == TEV_OK;
}

// The whole job on a family-1 printer: no driver library is loaded at the
// lock, since under Wine every load and unload of a stand-in library
// (static C++ runtime) keeps about 73 KB of its own, which would hide what
// the library keeps.
bool WholeJob() { return tevjob::WholeJob(kFaxF1); }

// The legacy context of the default printer: the driver's part (options
// taken) is one profile write between the lock and the unlock.
bool LegacyJob() {
  static const std::string profile = LegacyProfilePath();
  TevHandle h = TevOpen(nullptr, nullptr);
  if (!h) return false;
  bool ok = TevSender(h, 1, "5550100") == TEV_OK && TevLock(h) == TEV_OK &&
            WritePrivateProfileStringA("STATUS", "Operation", "0", profile.c_str()) && TevUnlock(h) == TEV_OK;
  return TevClose(h) == TEV_OK && ok;
}

// Runs `cycle` for a warm-up, then `cycles` times between two readings.
// Wine's own caches settle during the warm-up; after it, a library that
// keeps nothing per context shows no growth but a few bytes of noise, while
// a block kept per cycle shows `cycles` times its size.
void Flat(const char* what, bool (*cycle)(), int cycles) {
  Group(what);
  constexpr int kWarmUp = 300;
  int failed = 0;
  for (int i = 0; i < kWarmUp; ++i) failed += cycle() ? 0 : 1;
  const long long before = HeapBusyBytes();
  for (int i = 0; i < cycles; ++i) failed += cycle() ? 0 : 1;
  const long long after = HeapBusyBytes();
  WT_CHECK_EQ(failed, 0);
  const long long growth = after - before;
  std::printf("  %d cycles: heap %lld -> %lld bytes in use (%+lld, %+.2f per cycle)\n", cycles, before, after, growth,
              static_cast<double>(growth) / cycles);
  // Less than one byte per cycle: the smallest block kept per cycle is
  // several times that.
  WT_CHECK(growth < cycles);
}

}  // namespace

int main(int argc, char** argv) {
  const int scale = argc >= 2 ? std::atoi(argv[1]) : 0;
  Flat("opens and closes of a printer context", OpenClose, scale > 0 ? scale : 3000);
  Flat("whole jobs: open, 3 options, 10 destinations, lock, unlock, close", WholeJob, scale > 0 ? scale : 1500);

  char device[520] = {};
  GetProfileStringA("windows", "device", "", device, sizeof device);
  const std::string previous(device, std::strcspn(device, ","));
  if (WT_CHECK(tevwine::SetDefaultPrinter(kLegacyPrinter))) {
    Flat("legacy jobs on the default printer", LegacyJob, scale > 0 ? scale : 1000);
    TevInitialize();
  }
  if (!previous.empty()) tevwine::SetDefaultPrinter(previous.c_str());
  return Finish();
}
