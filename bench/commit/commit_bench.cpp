// Cost of a lock and unlock, by the number of destinations the job carries.
// The ticket is copied once, into the mapping, so the cost should grow with
// the ticket's size and no faster (goal: 500 destinations within a few times
// the cost of none; the fixed part is the temporary file and the mapping).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "context/printer_context.h"
#include "platform/sim/sim.h"
#include "tevapi.h"

namespace {

// A simulated machine with one family-3 fax printer (up to 500 destinations).
std::string SetUpPrinter() {
  tev::sim::Reset();
  std::ofstream table(tev::sim::LibraryDir() + "/tevdrivers.txt", std::ios::binary);
  int row_of_family3 = -1;
  for (int row = 0; row < tev::kSupportedDriverRows; ++row) {
    char name[64];
    std::snprintf(name, sizeof name, "Bench Fax Driver %02d", row);
    table << name << "\r\n";
    if (row_of_family3 < 0 && tev::FamilyOfRow(row) == 3) row_of_family3 = row;
  }
  table.close();
  char driver[64];
  std::snprintf(driver, sizeof driver, "Bench Fax Driver %02d", row_of_family3);
  tev::sim::AddPrinter("Bench Fax", driver);
  return "Bench Fax";
}

void BM_LockAndUnlock(benchmark::State& state) {
  const std::string printer = SetUpPrinter();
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
