// Cost of adding destinations one by one: the last hundred of 500 should
// cost about what the first hundred did (goal: ratio below 1.5), which holds
// only when the records block grows without copying every record each time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/sim/sim.h"
#include "support/bench_printer.h"
#include "tevapi.h"

namespace {

constexpr int kDestinations = 500;
constexpr int kHundred = 100;


void BM_AddDestinations(benchmark::State& state) {
  const std::string printer = tevbench::SetUpPrinter();
  using Clock = std::chrono::steady_clock;
  double first_hundred = 0, last_hundred = 0;
  TevRecipientNames names{};
  std::strcpy(names.RcptText1, "Recipient");
  for (auto _ : state) {
    TevHandle h = TevOpenEx(printer.c_str());
    if (!h) {
      state.SkipWithError("open failed");
      return;
    }
    double total = 0;
    for (int block = 0; block < kDestinations / kHundred; ++block) {
      const auto start = Clock::now();
      for (int i = 0; i < kHundred; ++i) {
        TevDestination d{};
        d.LineType = 1;
        std::snprintf(d.Address, sizeof d.Address, "0301%06d", block * kHundred + i);
        if (TevSenderIndiv(h, &d, &names) != TEV_OK) {
          state.SkipWithError("TevSenderIndiv failed");
          TevClose(h);
          return;
        }
      }
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      if (block == 0) first_hundred += seconds;
      if (block == kDestinations / kHundred - 1) last_hundred += seconds;
      total += seconds;
    }
    state.SetIterationTime(total);
    TevClose(h);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["first100_us"] = first_hundred / n * 1e6;
  state.counters["last100_us"] = last_hundred / n * 1e6;
  state.counters["last_vs_first"] = first_hundred > 0 ? last_hundred / first_hundred : 0;
}
BENCHMARK(BM_AddDestinations)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
