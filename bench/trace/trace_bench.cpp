// What the support trace costs a whole job: open, options, destinations,
// lock, unlock, close. BM_Job runs with the trace off; scripts/trace-bench
// runs it here and in a build without the trace (-DTEV_TRACE=OFF) and
// prints the ratio (goal: at most 1.01). BM_JobTraced runs the same job
// with the trace on, into a file in the temporary folder: the cost per job
// beside BM_Job.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "contract/trace_setting.h"
#include "platform/sim/sim.h"
#include "support/bench_printer.h"
#include "tevapi.h"
#ifndef TEV_NO_TRACE
#include "trace/trace_testing.h"
#endif

namespace {

bool Job(const std::string& printer) {
  TevHandle h = TevOpenEx(printer.c_str());
  if (!h) return false;
  bool ok = TevResolution(h, 2) == TEV_OK && TevCompress(h, 1) == TEV_OK && TevTTI(h, 2) == TEV_OK &&
            TevSender(h, 3, "0123456789 0234567890 0345678901") == TEV_OK && TevUserCode(h, "4711") == TEV_OK &&
            TevLock(h) == TEV_OK && TevUnlock(h) == TEV_OK;
  return TevClose(h) == TEV_OK && ok;
}

void RunJobs(benchmark::State& state, const std::string& printer) {
  for (auto _ : state) {
    if (!Job(printer)) {
      state.SkipWithError("the job failed");
      break;
    }
  }
}

void BM_Job(benchmark::State& state) {
  const std::string printer = tevbench::SetUpPrinter();
#ifndef TEV_NO_TRACE
  tev::trace::testing::RecheckNow();  // off: the fresh machine has no setting
#endif
  RunJobs(state, printer);
}
BENCHMARK(BM_Job);

#ifndef TEV_NO_TRACE
void BM_JobTraced(benchmark::State& state) {
  const std::string printer = tevbench::SetUpPrinter();
  const std::string file = tev::sim::TempDir() + "/bench-trace.txt";
  tev::sim::SetEnv(tev::contract::kTraceEnvironment, file);
  tev::trace::testing::RecheckNow();
  RunJobs(state, printer);
  tev::sim::SetEnv(tev::contract::kTraceEnvironment, std::nullopt);
  tev::trace::testing::RecheckNow();
  std::remove(file.c_str());
  std::remove((file + tev::contract::kTraceOlderSuffix).c_str());
}
BENCHMARK(BM_JobTraced);
#endif

}  // namespace

BENCHMARK_MAIN();
