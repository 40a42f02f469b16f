// A console reporter that keeps each benchmark's time, so a program can
// print the ratio of two of them after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tevbench {

// The chosen aggregate ("median", or one the benchmark adds with
// ComputeStatistics) when the run is repeated (--benchmark_repetitions or
// Repetitions()), else the one measurement; in the benchmark's time unit.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::string aggregate = "median") : aggregate_(std::move(aggregate)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == aggregate_) {
        medians_[name] = run.GetAdjustedRealTime();
      } else if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        singles_[name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times() const {
    std::map<std::string, double> t = singles_;
    for (const auto& [name, time] : medians_) t[name] = time;
    return t;
  }

 private:
  std::string aggregate_;
  std::map<std::string, double> singles_, medians_;
};

}  // namespace tevbench
