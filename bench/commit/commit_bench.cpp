// Cost of a lock and unlock, by the number of destinations the job carries.
// The ticket is copied once, into the mapping, so the cost should grow with
// the ticket's size and no faster (goal: 500 destinations within a few times
// the cost of none; the fixed part is the temporary file and the mapping).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/sim/sim.h"
#include "support/bench_printer.h"
#include "tevapi.h"

namespace {


void BM_LockAndUnlock(benchmark::State& state) {
  const std::string printer = tevbench::SetUpPrinter();
  TevHandle h = TevOpenEx(printer.c_str());
  if (!h) {
    state.SkipWithError("open failed");
    return;
  }
  const int count = static_cast<int>(state.range(0));
  std::string list;
  for (int i = 0; i < count; ++i) {
    char address[16];  // short: 500 of them must fit the 4224-character list
    std::snprintf(address, sizeof address, "%s%04d", i ? " " : "", i);
    list += address;
  }
  if (count > 0 && TevSender(h, static_cast<uint32_t>(count), list.c_str()) != TEV_OK) {
    state.SkipWithError("TevSender failed");
    TevClose(h);
    return;
  }
  for (auto _ : state) {
    // The destination list survives the job, so every lock carries it.
    if (TevLock(h) != TEV_OK || TevUnlock(h) != TEV_OK) {
      state.SkipWithError("lock or unlock failed");
      break;
    }
  }
  state.SetLabel(std::to_string(count) + " destinations");
  TevClose(h);
}
BENCHMARK(BM_LockAndUnlock)->Arg(0)->Arg(100)->Arg(500);

}  // namespace

BENCHMARK_MAIN();
