// One result fetch from a loopback pyftpdlib server: TevGetSendResult against
// the curl command line in active mode (PORT, as the library speaks it).
// Both fetch the same file from the same server; curl pays for its process
// start, which BM_CurlStartOnly measures on its own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../../tests/ftp/result_file.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_net.h"
#include "servers.h"
#include "tevapi.h"

extern char** environ;

namespace {

ftptest::RealDevice g_device;
constexpr char kFile[] = "r0001.dat";

int Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_TevGetSendResult(benchmark::State& state) {
  tev::sim::net::SetFtpServicePort(g_device.port());
  for (auto _ : state) {
    SendResult r;
    if (TevGetSendResult("127.0.0.1", kFile, &r) != TEV_OK) {
      state.SkipWithError("fetch failed");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_TevGetSendResult)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CurlActiveMode(benchmark::State& state) {
  const std::string url =
      "ftp://printctrl:mobrilt@127.0.0.1:" + std::to_string(g_device.port()) + "/printer/teldoc_rslt/" + kFile;
  for (auto _ : state) {
    if (Run({"curl", "-s", "-S", "-P", "-", "--disable-eprt", "--ftp-method", "singlecwd", "-o", "/dev/null", url}) != 0) {
      state.SkipWithError("curl failed");
      break;
    }
  }
}
BENCHMARK(BM_CurlActiveMode)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CurlStartOnly(benchmark::State& state) {
  for (auto _ : state) Run({"curl", "-V"});
}
BENCHMARK(BM_CurlStartOnly)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tev::sim::Reset();
  tev::sim::net::Reset();
  std::string error;
  if (!g_device.Start("mobrilt", &error)) {
    std::fprintf(stderr, "no FTP server: %s\n", error.c_str());
    return 1;
  }
  g_device.WriteResultFile(kFile, ftptest::KnownResultFile());
  benchmark::RunSpecifiedBenchmarks();
  g_device.Stop();
  benchmark::Shutdown();
  return 0;
}
