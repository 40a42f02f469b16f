// LibfaxCheckDestination over a corpus of realistic destinations, beside a
// baseline that only clears the three records and copies the text in, the
// work the check cannot avoid. Prints the ratio of the two; the goal is a
// check that costs at most three times the floor.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "dialstr/dialstr.h"
#include "platform/os.h"
#include "support/ratio_reporter.h"

namespace {

using namespace tev::dialstr;

struct Destination {
  const char* text;
  int32_t line_type;  // as the job options number them
};

// Address-book entries as applications pass them: mostly clean, some not.
constexpr Destination kCorpus[] = {
    {"0301234567", 1},
    {"00493012345678", 1},
    {"T0-30-1234567#", 9},
    {"0301234567S1234", 1},
    {"0301234567S1234I5678", 4},
    {"0891234P99W4711", 6},
    {"030123456S12I34P56W78", 1},
    {"0612345678", 7},
    {"0301234/1234U5678", 8},
    {"0301234567/12", 2},
    {"*31#0301234567", 5},
    {"sip:fax@example.com", 11},
    {"sip:office-fax@pbx.example.org^S12", 11},
    {"fax@192.0.2.10^P77W1234", 11},
    {"192.0.2.10", 12},
    {"[2001:db8::1]", 12},
    {"[::ffff:192.0.2.1]", 12},
    {"0301234567x", 1},
    {"0301234/12", 1},
    {"030 1234 567", 1},
};
constexpr size_t kCorpusSize = sizeof kCorpus / sizeof kCorpus[0];

void BM_CheckDestination(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    const Destination& d = kCorpus[i];
    benchmark::DoNotOptimize(LibfaxCheckDestination(d.text, 254, d.line_type));
    if (++i == kCorpusSize) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// What the check must do before any checking: clear a DialCode, a FaxCode and
// an EnableInfo and copy the text into DialNumber.
void BM_PrepareRecordsOnly(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    const Destination& d = kCorpus[i];
    DialCode dial;
    FaxCode fax;
    EnableInfo enable;
    std::memset(&dial, 0, sizeof dial);
    std::memset(&fax, 0, sizeof fax);
    enable = {};
    const size_t n = std::strlen(d.text);
    std::memcpy(dial.DialNumber, d.text, n);
    dial.DialLength = static_cast<uint16_t>(n);
    benchmark::DoNotOptimize(&dial);
    benchmark::DoNotOptimize(&fax);
    benchmark::DoNotOptimize(&enable);
    benchmark::ClobberMemory();
    if (++i == kCorpusSize) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// The one platform call every check makes: the print-out switch is looked up
// anew on each call. Shown apart because its cost belongs to the platform.
void BM_PrintOutSwitchLookup(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tev::os::Environment("LIBFAX_SETDIALSTR"));
}

BENCHMARK(BM_CheckDestination);
BENCHMARK(BM_PrepareRecordsOnly);
BENCHMARK(BM_PrintOutSwitchLookup);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tevbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const std::map<std::string, double> t = reporter.times();
  const auto check = t.find("BM_CheckDestination");
  const auto floor = t.find("BM_PrepareRecordsOnly");
  if (check == t.end() || floor == t.end() || floor->second <= 0) return 0;
  const double ratio = check->second / floor->second;
  std::printf("\nLibfaxCheckDestination / record preparation: %.2fx (goal: at most 3x) %s\n", ratio,
              ratio <= 3.0 ? "met" : "NOT met");
  const auto lookup = t.find("BM_PrintOutSwitchLookup");
  if (lookup != t.end()) {
    std::printf("without the print-out switch lookup (%.0f ns of %.0f ns): %.2fx\n", lookup->second, check->second,
                (check->second - lookup->second) / floor->second);
  }
  return 0;
}
