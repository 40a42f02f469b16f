// The whole job through the DLL (open, 3 options, 10 destinations one by
// one, lock, unlock, close) beside the same job made of only the system
// calls the interface requires (required_calls.cpp), in one process, taking
// turns: each round times a short batch of each, and the median of the
// rounds' ratios counts, so a busy machine slows both alike.
//
//   bench_job.exe [rounds] [jobs per round]     (default 40 and 25)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "printers.h"
#include "required_calls.h"
#include "tevapi.h"
#include "whole_job.h"

namespace {

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(f.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc >= 2 ? std::atoi(argv[1]) : 40;
  const int jobs = argc >= 3 ? std::atoi(argv[2]) : 25;
  const char* printer = tevwine::kFaxF1;
  const std::string driver = std::string(tevwine::kDriverNamePrefix) + "00";  // row 0

  // Both roads once, so that neither pays for the other's first use.
  if (!tevjob::WholeJob(printer) || !RequiredCallsJob(printer, driver.c_str())) {
    std::fprintf(stderr, "bench_job: a job failed on \"%s\" (is the Wine prefix set up?)\n", printer);
    return 1;
  }
  auto batch = [&](bool library, int& failed) {
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < jobs; ++i) failed += (library ? tevjob::WholeJob(printer) : RequiredCallsJob(printer, driver.c_str())) ? 0 : 1;
    QueryPerformanceCounter(&t1);
    return Seconds(t0, t1) / jobs;
  };
  // Short rounds, the two roads side by side in turn: the machine's load
  // changes between rounds far more than within one, so each round's own
  // ratio is the measurement, and the median of them the result.
  std::vector<double> ratios, library_times, required_times;
  int failed = 0;
  for (int r = 0; r < rounds; ++r) {
    const bool library_first = r % 2 == 0;
    const double first = batch(library_first, failed);
    const double second = batch(!library_first, failed);
    const double library = library_first ? first : second, required = library_first ? second : first;
    library_times.push_back(library);
    required_times.push_back(required);
    ratios.push_back(library / required);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("%d rounds of %d jobs each way; per job: library median %.0f us (fastest %.0f), system calls alone "
              "median %.0f us (fastest %.0f)\n",
              rounds, jobs, median(library_times) * 1e6, *std::min_element(library_times.begin(), library_times.end()) * 1e6,
              median(required_times) * 1e6, *std::min_element(required_times.begin(), required_times.end()) * 1e6);
  std::printf("library / system calls = %.2f (median of the rounds' ratios; quartiles %.2f to %.2f)\n", median(ratios),
              [&] { auto v = ratios; std::sort(v.begin(), v.end()); return v[v.size() / 4]; }(),
              [&] { auto v = ratios; std::sort(v.begin(), v.end()); return v[v.size() * 3 / 4]; }());
  if (failed) std::fprintf(stderr, "bench_job: %d jobs failed\n", failed);
  return failed ? 1 : 0;
}
