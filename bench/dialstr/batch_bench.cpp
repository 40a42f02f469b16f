// `dialstr --batch` over a corpus of 1,000,000 lines, beside a program that
// only reads the same file (read_only.cpp) line by line with the C library.
// All run as processes with the corpus as standard input and /dev/null as
// standard output, start-up included, as a script sees them. Each run is
// timed by the processor time the process used (user and system), and the
// fastest of seven runs counts: a machine shared with other work disturbs
// both far less than the wall clock. Prints the ratio of the batch to that
// reading (goal: at most 5) and the batch's lines per second; the ratio to
// the bare block reads, the least any reader must do, is shown beside it.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/ratio_reporter.h"

extern char** environ;

namespace {

constexpr size_t kLines = 1000000;

// What address-book scripts send: mostly checks of destinations over their
// line types, some parses and builds, now and then a malformed line.
constexpr const char* kCorpus[] = {
    "2\t0\t254\t0\t0301234567",
    "2\t0\t254\t0\t00493012345678",
    "2\t1\t254\t0\tT0-30-1234567#",
    "2\t0\t254\t0\t0301234567S1234",
    "2\t4\t254\t0\t0301234567S1234I5678",
    "2\t9\t254\t0\t0891234P99W4711",
    "0\t0\t254\t0\t030123456S12I34P56W78",
    "2\t8\t254\t0\t0612345678",
    "2\t10\t254\t0\t0301234/1234U5678",
    "0\t12\t254\t0\t0301234567/12",
    "2\t6\t254\t0\t*31#0301234567",
    "2\t13\t254\t0\tsip:fax@example.com",
    "0\t13\t254\t0\tsip:office-fax@pbx.example.org^S12",
    "2\t13\t254\t0\tfax@192.0.2.10^P77W1234",
    "2\t14\t254\t0\t192.0.2.10",
    "2\t14\t254\t0\t[2001:db8::1]",
    "1\t0\t254\t0\t\t0301234567\tS\t12\tI\t34",
    "3\t10\t254\t0\t\t0301234\t\t\t\t\t\t\t\t\t/\t1234\tU\t5678",
    "2\t0\t254\t0\t0301234567x",
    "2\t0\t25x\t0\t0301234567",
};
constexpr size_t kCorpusSize = sizeof kCorpus / sizeof kCorpus[0];

std::string& CorpusPath() {
  static std::string path;
  return path;
}

bool WriteCorpus() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/dialstr_batch_corpus_XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return false;
  std::string text;
  for (size_t i = 0; i < kLines; ++i) {
    text += kCorpus[i % kCorpusSize];
    text += '\n';
  }
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  CorpusPath() = path;
  return ok;
}

// Runs the program with the corpus on its standard input; the processor
// seconds it used, or a negative number when it could not be started or did
// not exit with one of the accepted statuses.
double RunOnCorpus(const std::vector<const char*>& argv, int accepted_a, int accepted_b) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, CorpusPath().c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // The library's print-out would turn the run into a different one.
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "LIBFAX_SETDIALSTR=", 18) != 0) env.push_back(*e);
  }
  env.push_back(nullptr);
  pid_t pid;
  const int rc = posix_spawn(&pid, argv[0], &files, nullptr, const_cast<char* const*>(argv.data()), env.data());
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return -1;
  if (WEXITSTATUS(status) != accepted_a && WEXITSTATUS(status) != accepted_b) return -1;
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Measure(benchmark::State& state, const std::vector<const char*>& argv, int accepted_a, int accepted_b) {
  for (auto _ : state) {
    const double seconds = RunOnCorpus(argv, accepted_a, accepted_b);
    if (seconds < 0) {
      state.SkipWithError("the program failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLines));
}

// 1 is fine too: the corpus holds malformed lines on purpose.
void BM_Batch(benchmark::State& state) { Measure(state, {DIALSTR_TOOL, "--batch", nullptr}, 0, 1); }
void BM_ReadLines(benchmark::State& state) { Measure(state, {READ_ONLY_TOOL, "lines", nullptr}, 0, 0); }
void BM_ReadBlocks(benchmark::State& state) { Measure(state, {READ_ONLY_TOOL, "blocks", nullptr}, 0, 0); }

// The fastest of seven runs: other work on the machine only ever adds time.
double Fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

BENCHMARK(BM_Batch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(7)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(7)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ReadBlocks)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(7)
    ->ComputeStatistics("min", Fastest);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!WriteCorpus()) {
    std::fprintf(stderr, "could not write the corpus\n");
    return 1;
  }
  tevbench::RatioReporter reporter("min");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  ::unlink(CorpusPath().c_str());

  const auto t = reporter.times();
  const auto batch = t.find("BM_Batch"), lines = t.find("BM_ReadLines"), blocks = t.find("BM_ReadBlocks");
  if (batch == t.end() || lines == t.end() || blocks == t.end() || lines->second <= 0 || blocks->second <= 0) {
    return 0;
  }
  const double ratio = batch->second / lines->second;
  std::printf("\ndialstr --batch on %zu lines: %.0f ms of processor time, %.0f lines/s\n", kLines, batch->second,
              kLines / (batch->second / 1000.0));
  std::printf("reading alone: %.0f ms line by line, %.0f ms in blocks\n", lines->second, blocks->second);
  constexpr double kGoal = 5.0;
  std::printf("batch / reading line by line: %.2fx (goal: at most %.0fx) %s\n", ratio, kGoal,
              ratio <= kGoal ? "met" : "NOT met");
  std::printf("batch / reading in blocks: %.2fx\n", batch->second / blocks->second);
  return 0;
}
