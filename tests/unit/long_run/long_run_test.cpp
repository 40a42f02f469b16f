// Long runs in one process leave it as they found it: after a warm-up, many
// opens and closes, whole jobs and legacy jobs change neither the simulated
// machine's live resources, nor the process's thread locks, nor the number
// of C++ heap blocks in use (counted by this program's own operator new).
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "legacy/legacy.h"
#include "platform/os.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"
#include "tevapi.h"
#include "whole_job.h"

// The counting replacements below hand out malloc's blocks on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<long long> g_heap_blocks{0};
std::atomic<long long> g_heap_bytes{0};

void* Counted(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (p) {
    ++g_heap_blocks;
    g_heap_bytes += static_cast<long long>(malloc_usable_size(p));
  }
  return p;
}

void Uncounted(void* p) {
  if (!p) return;
  --g_heap_blocks;
  g_heap_bytes -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void* operator new(size_t n) {
  if (void* p = Counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, size_t) noexcept { Uncounted(p); }

namespace {

namespace sim = tev::sim;

struct Reading {
  std::string live;  // the machine's live resources
  int thread_locks;
  long long heap_blocks;
  long long heap_bytes;
};

Reading Read() {
  return {sim::LiveSummary(), sim::LiveThreadLocks(), g_heap_blocks.load(), g_heap_bytes.load()};
}

class LongRun : public tevtest::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    tev::legacy::ForgetProcessState();
    printer_ = AddFaxPrinter(1);
    sim::AddPrinter("Legacy Fax", "KOVRA LF-7 (FAX) Driver");
  }
  void TearDown() override {
    SimTest::TearDown();
    tev::legacy::ForgetProcessState();
  }
  std::string printer_;
};

TEST_F(LongRun, OpensJobsAndLegacyJobsKeepNothing) {
  const std::string printer = printer_;
  struct Case {
    const char* what;
    bool legacy;  // on the default printer's legacy context
    std::function<bool()> cycle;
  } cases[] = {
      {"open and close", false,
       [&] {
         TevHandle h = TevOpenEx(printer.c_str());
         return h && TevClose(h) == TEV_OK;
       }},
      {"whole job: open, 3 options, 10 destinations, lock, unlock, close", false,
       [&] { return tevjob::WholeJob(printer.c_str()); }},
      {"legacy job: open, destination, lock, the driver's part, unlock, close", true,
       [&] {
         TevHandle h = TevOpen(nullptr, nullptr);
         if (!h) return false;
         const std::string profile = sim::SystemDir() + "/tevapi32.ini";
         bool ok = TevSender(h, 1, "5550100") == TEV_OK && TevLock(h) == TEV_OK &&
                   tev::os::PrivateProfileWriteString("STATUS", "Operation", "0", profile.c_str()) &&
                   TevUnlock(h) == TEV_OK;
         return TevClose(h) == TEV_OK && ok;
       }},
  };
  constexpr int kWarmUp = 50;
  constexpr int kCycles = 500;  // one block kept per cycle shows as 500
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SetUserProfileString("windows", "device",
                              std::string(c.legacy ? "Legacy Fax" : printer) + ",winspool,Ne00:");
    int failed = 0;
    for (int i = 0; i < kWarmUp; ++i) failed += c.cycle() ? 0 : 1;
    const Reading before = Read();
    for (int i = 0; i < kCycles; ++i) failed += c.cycle() ? 0 : 1;
    const Reading after = Read();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(after.live, before.live);
    EXPECT_EQ(after.thread_locks, before.thread_locks);
    EXPECT_EQ(after.heap_blocks, before.heap_blocks);
    EXPECT_EQ(after.heap_bytes, before.heap_bytes);
  }
}

}  // namespace
