// The whole job through the DLL (open, 3 options, 10 destinations one by
// one, lock, unlock, close) beside the same job made of only the system
// calls the interface requires (required_calls.cpp), in one process, taking
// turns: each round times a short batch of each, and the median of the
// rounds' ratios counts, so a busy machine slows both alike. Once on a
// family-1 printer, whose job asks the driver's libraries nothing, and once
// on a family-5 printer with device authentication, whose lock reads three
// settings (each loading and unloading the settings library) and queries
// print notification once (loading and unloading its library); the stand-ins
// of the Wine suites play the driver's libraries.
//
//   bench_job.exe [rounds] [jobs per round]     (default 40 and 25)
//   bench_job.exe trace [rounds] [jobs]         the whole job with the support
//                                               trace off and on, in turns
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "printers.h"
#include "required_calls.h"
#include "tevapi.h"
#include "whole_job.h"
#include "wine_test.h"

namespace {

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(f.QuadPart);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Quartile(std::vector<double> v, int q) {
  std::sort(v.begin(), v.end());
  return v[v.size() * q / 4];
}

struct Bench {
  const char* printer;  // one of the Wine prefix's test printers
  FamilyAsks asks;
  const char* shows;
};

std::string DriverOf(const char* printer) {
  for (const tevwine::TestPrinter& p : tevwine::kTestPrinters)
    if (std::strcmp(p.name, printer) == 0) return tevwine::DriverOfRow(p.row);
  return {};
}

// Both roads once, so that neither pays for the other's first use, then the
// rounds; false when a job failed.
bool Measure(const Bench& b, int rounds, int jobs) {
  const std::string driver = DriverOf(b.printer);
  if (!tevjob::WholeJob(b.printer) || !RequiredCallsJob(b.printer, driver.c_str(), b.asks)) {
    std::fprintf(stderr, "bench_job: a job failed on \"%s\" (is the Wine prefix set up?)\n", b.printer);
    return false;
  }
  int failed = 0;
  auto batch = [&](bool library) {
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < jobs; ++i)
      failed += (library ? tevjob::WholeJob(b.printer) : RequiredCallsJob(b.printer, driver.c_str(), b.asks)) ? 0 : 1;
    QueryPerformanceCounter(&t1);
    return Seconds(t0, t1) / jobs;
  };
  // Short rounds, the two roads side by side in turn: the machine's load
  // changes between rounds far more than within one, so each round's own
  // ratio is the measurement, and the median of them the result.
  std::vector<double> ratios, library_times, required_times;
  for (int r = 0; r < rounds; ++r) {
    const bool library_first = r % 2 == 0;
    const double first = batch(library_first);
    const double second = batch(!library_first);
    const double library = library_first ? first : second, required = library_first ? second : first;
    library_times.push_back(library);
    required_times.push_back(required);
    ratios.push_back(library / required);
  }
  std::printf("%s (%s)\n", b.printer, b.shows);
  std::printf("  %d rounds of %d jobs each way; per job: library median %.0f us (fastest %.0f), system calls alone "
              "median %.0f us (fastest %.0f)\n",
              rounds, jobs, Median(library_times) * 1e6,
              *std::min_element(library_times.begin(), library_times.end()) * 1e6, Median(required_times) * 1e6,
              *std::min_element(required_times.begin(), required_times.end()) * 1e6);
  std::printf("  library / system calls = %.2f (median of the rounds' ratios; quartiles %.2f to %.2f)\n",
              Median(ratios), Quartile(ratios, 1), Quartile(ratios, 3));
  if (failed) std::fprintf(stderr, "bench_job: %d jobs failed on \"%s\"\n", failed, b.printer);
  return failed == 0;
}

// The driver's libraries for the family-5 printer: the settings stand-in in
// the driver directory's "3" folder with a user and password to read, the
// print-notification stand-in beside this program, and the printer asking
// for device authentication. Undone by the destructor.
class DriverLibraries {
 public:
  DriverLibraries() {
    installed_ = tevwine::DriverDirectory() + "\\3\\KOVFAXSC64.DLL";
    CreateDirectoryA((tevwine::DriverDirectory() + "\\3").c_str(), nullptr);
    ok_ = CopyFileA((tevwine::ProgramDirectory() + "KOVFAXSC64.DLL").c_str(), installed_.c_str(), FALSE) != 0;
    const std::string settings = std::string(kSettingsKey) + "\\" + tevwine::kFaxF5;
    const std::string notify = std::string(kNotifyKey) + "\\" + tevwine::kFaxF5;
    ok_ = ok_ && tevwine::SetUserText(settings, "Item9", L"bench-user") &&
          tevwine::SetUserText(settings, "Item10", L"bench-password") &&
          tevwine::SetUserNumber(settings, "Value9", 0x100) && tevwine::SetUserNumber(notify, "Capability", 1) &&
          tevwine::SetUserNumber(notify, "Value", 1) && tevwine::SetPrinterDword(tevwine::kFaxF5, "SecureFlag", 1);
  }
  ~DriverLibraries() {
    tevwine::SetPrinterDword(tevwine::kFaxF5, "SecureFlag", 0);
    tevwine::DeleteUserKey(kSettingsKey);
    tevwine::DeleteUserKey(kNotifyKey);
    DeleteFileA(installed_.c_str());
  }
  DriverLibraries(const DriverLibraries&) = delete;
  DriverLibraries& operator=(const DriverLibraries&) = delete;
  bool ok() const { return ok_; }

 private:
  static constexpr char kSettingsKey[] = "Software\\TevFakes\\KOVFAXSC64";
  static constexpr char kNotifyKey[] = "Software\\TevFakes\\NTFYINF";
  std::string installed_;
  bool ok_ = false;
};

// The support trace's switch, the per-user setting; the library looks at it
// once a second.
bool SwitchTrace(const std::string& file) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KOVRA\\TELDOC", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != 0)
    return false;
  const LONG rc = RegSetValueExA(key, "TraceFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                                 static_cast<DWORD>(file.size() + 1));
  RegCloseKey(key);
  Sleep(1100);
  return rc == 0;
}

// The whole job with the trace off and on, in turns: each round a batch of
// each, the median of the rounds' ratios the result (goal: at most 1.2).
bool MeasureTrace(const Bench& b, int rounds, int jobs) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  const std::string file = std::string(dir) + "bench-trace.txt";
  auto batch = [&] {
    LARGE_INTEGER t0, t1;
    int failed = 0;
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < jobs; ++i) failed += tevjob::WholeJob(b.printer) ? 0 : 1;
    QueryPerformanceCounter(&t1);
    return failed ? -1.0 : Seconds(t0, t1) / jobs;
  };
  std::vector<double> ratios, on_times, off_times;
  bool ok = tevjob::WholeJob(b.printer);
  for (int r = 0; ok && r < rounds; ++r) {
    ok = SwitchTrace("");
    const double off = batch();
    ok = ok && SwitchTrace(file);
    const double on = batch();
    ok = ok && off > 0 && on > 0;
    off_times.push_back(off);
    on_times.push_back(on);
    ratios.push_back(on / off);
  }
  SwitchTrace("");
  DeleteFileA(file.c_str());
  DeleteFileA((file + ".1").c_str());
  if (!ok) {
    std::fprintf(stderr, "bench_job: a job failed on \"%s\"\n", b.printer);
    return false;
  }
  std::printf("%s (%s), the support trace\n", b.printer, b.shows);
  std::printf("  %d rounds of %d jobs each way; per job: trace off median %.0f us, trace on median %.0f us\n", rounds,
              jobs, Median(off_times) * 1e6, Median(on_times) * 1e6);
  std::printf("  trace on / off = %.2f (median of the rounds' ratios; quartiles %.2f to %.2f)\n", Median(ratios),
              Quartile(ratios, 1), Quartile(ratios, 3));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // bench_job.exe trace [rounds] [jobs]: the trace's cost instead.
  const bool trace = argc >= 2 && std::strcmp(argv[1], "trace") == 0;
  if (trace) {
    --argc;
    ++argv;
  }
  const int rounds = argc >= 2 ? std::atoi(argv[1]) : 40;
  const int jobs = argc >= 3 ? std::atoi(argv[2]) : 25;
  const Bench family1 = {tevwine::kFaxF1, {true, false, false}, "family 1: no driver library asked"};
  const Bench family5 = {tevwine::kFaxF5, {false, true, true},
                         "family 5, device authentication: 3 settings reads and 1 notification query per lock"};
  bool ok = trace ? MeasureTrace(family1, rounds, jobs) : Measure(family1, rounds, jobs);
  DriverLibraries libraries;
  if (!libraries.ok()) {
    std::fprintf(stderr, "bench_job: the driver's stand-in libraries could not be put in place\n");
    return 1;
  }
  ok = (trace ? MeasureTrace(family5, rounds, jobs) : Measure(family5, rounds, jobs)) && ok;
  return ok ? 0 : 1;
}
