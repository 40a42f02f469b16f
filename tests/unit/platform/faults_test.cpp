// Fault injection, call counting and leak accounting.
#include <functional>
#include <string>

#include "machine.h"

namespace simtest {
namespace {

using FaultInjection = Machine;

// The arguments are the operation, the number of the call to fail and the error to report. Blocks
// a and b are calls one and two, so the third allocation fails and the fourth works again. The
// last error is zeroed in between so that the 8 can only come from the injected failure.
TEST_F(FaultInjection, NthCallOfOneOpFailsWithTheChosenErrorOnce) {
  sim::FailNth(sim::Op::MemAlloc, 3, 8);
  os::Handle a = os::MemAlloc(4), b = os::MemAlloc(4);
  ASSERT_TRUE(a && b);
  os::SetLastError(0);
  EXPECT_EQ(os::MemAlloc(4), nullptr);
  EXPECT_EQ(os::LastError(), 8u);
  EXPECT_EQ(sim::Live(sim::Resource::Block), 2) << "a failed call gives out nothing";
  os::Handle d = os::MemAlloc(4);
  EXPECT_NE(d, nullptr) << "only the third call fails";
  // Every test here has to release what it took, since the fixture's TearDown fails a test that
  // leaves a resource live.
  for (os::Handle h : {a, b, d}) os::MemFree(h);
}

// The first allocation happens before the fault is set and is not counted, so the next one is
// already number one and fails.
TEST_F(FaultInjection, CountsStartAtTheMomentTheFaultIsSet) {
  os::Handle keep = os::MemAlloc(1);
  sim::FailNth(sim::Op::MemAlloc, 1, 14);
  EXPECT_EQ(os::MemAlloc(1), nullptr);
  EXPECT_EQ(os::LastError(), 14u);
  os::MemFree(keep);
}

// The first create is call 1 and passes; the loop makes calls 2 to 4, and each fails with 5.
// Unlike FailNth the fault is not used up by a hit, so the last create works only after
// ClearFaults.
TEST_F(FaultInjection, FailFromFailsEveryLaterCallUntilCleared) {
  sim::FailFrom(sim::Op::MutexCreate, 2, 5);
  os::Handle first = os::MutexCreate("Local\\one");
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(os::MutexCreate("Local\\two"), nullptr) << "call " << i + 2;
    EXPECT_EQ(os::LastError(), 5u);
  }
  sim::ClearFaults();
  os::Handle later = os::MutexCreate("Local\\two");
  EXPECT_NE(later, nullptr);
  os::HandleClose(first);
  os::HandleClose(later);
}

// FailCall numbers the calls of all failable operations together, where FailNth follows a single
// one. The third call overall is the first RegSetValue, and it returns the injected code as its
// result. A failed call is counted too, which gives four calls in all and two of RegSetValue.
TEST_F(FaultInjection, FailCallCountsAcrossOpsAndReportsTheOp) {
  sim::ResetCallCount();
  sim::FailCall(3, 31);
  os::Handle block = os::MemAlloc(8);                                // call 1
  os::Handle key = os::RegCreateUserKey("Software\\T", os::KeyAccess::SetValue);  // call 2
  uint32_t v = 1;
  EXPECT_EQ(os::RegSetValue(key, "V", os::kRegDword, &v, 4), 31u);   // call 3
  EXPECT_EQ(sim::LastOp(), sim::Op::RegSetValue);
  EXPECT_STREQ(sim::OpName(sim::LastOp()), "RegSetValue");
  // An injected failure must have no side effect: the value was not stored.
  EXPECT_FALSE(sim::GetRegValue("Software\\T", "V").has_value());
  EXPECT_EQ(os::RegSetValue(key, "V", os::kRegDword, &v, 4), 0u);    // call 4
  EXPECT_EQ(sim::CallCount(), 4);
  EXPECT_EQ(sim::CallCount(sim::Op::RegSetValue), 2);
  os::RegCloseKey(key);
  os::MemFree(block);
}

// Each failable function returns its own failure value under injection.
TEST_F(FaultInjection, EveryKindOfFunctionReturnsItsFailureValue) {
  // The printer and the key exist so that opening them would succeed without the fault. The
  // printer handle is taken before any fault is set, because two of the rows need a working one.
  sim::AddPrinter("P", "D");
  sim::SetRegDword("K", "N", 1);  // a key that an open would find
  os::Handle printer = os::PrinterOpen("P", 0);
  ASSERT_NE(printer, nullptr);
  char buf[300];
  uint32_t needed = 0;
  struct Case {
    sim::Op op;
    std::function<bool()> failed;
  } cases[] = {
      {sim::Op::MemAlloc, [] { return os::MemAlloc(1) == nullptr; }},
      {sim::Op::RegCreateUserKey, [] { return os::RegCreateUserKey("K", os::KeyAccess::QueryValue) == nullptr; }},
      {sim::Op::RegOpenUserKey, [] { return os::RegOpenUserKey("K", os::KeyAccess::QueryValue) == nullptr; }},
      {sim::Op::PrinterOpen, [] { return os::PrinterOpen("P", 0) == nullptr; }},
      {sim::Op::PrinterGetData, [&] { return os::PrinterGetData(printer, "x", buf, 4, &needed) == 77u; }},
      {sim::Op::PrinterDevModeSize, [&] { return os::PrinterDevModeSize(printer, "P") < 0; }},
      {sim::Op::DcCreate, [] { return os::DcCreate("P") == nullptr; }},
      {sim::Op::ProfileReadString, [&] { return os::ProfileReadString("s", "k", "def", buf, 10) == 0; }},
      {sim::Op::SystemDirectory, [&] { return os::SystemDirectory(buf, sizeof buf) == 0; }},
      {sim::Op::TempPath, [&] { return os::TempPath(buf, sizeof buf) == 0; }},
      {sim::Op::TempFileName, [&] { return os::TempFileName(sim::TempDir().c_str(), "kov", buf) == 0; }},
      {sim::Op::FileTitle, [&] { return os::FileTitle("a\\b.tmp", buf, 10) < 0; }},
      {sim::Op::LibraryDirectory, [&] { return !os::LibraryDirectory(buf, sizeof buf); }},
      {sim::Op::WindowsVersion, [] { return os::WindowsVersion() == 0; }},
      {sim::Op::FileCreateDeleteOnClose, [] { return os::FileCreateDeleteOnClose((sim::TempDir() + "/f").c_str()) == nullptr; }},
      {sim::Op::MutexCreate, [] { return os::MutexCreate("Local\\m") == nullptr; }},
      {sim::Op::ModuleLoad, [] { return os::ModuleLoad("x.dll") == nullptr; }},
      {sim::Op::AnsiToUtf16, [] { char16_t w[4]; return os::AnsiToUtf16("ab", -1, w, 4) == 0; }},
  };
  // Each round arms one fault, which the row's call uses up. A function could also fail for a
  // reason of its own, so the error has to be exactly 77 and LastOp has to name the row's
  // operation.
  for (const Case& c : cases) {
    sim::FailNth(c.op, 1, 77);
    os::SetLastError(0);
    EXPECT_TRUE(c.failed()) << sim::OpName(c.op);
    EXPECT_EQ(os::LastError(), 77u) << sim::OpName(c.op);
    EXPECT_EQ(sim::LastOp(), c.op);
  }
  // The failed create of a delete-on-close file must not leave a file open behind it.
  EXPECT_EQ(sim::OpenDeleteOnCloseFiles(), 0);
  os::PrinterClose(printer);
}

// Releasing must always work, or leak checks after a failure would lie.
TEST_F(FaultInjection, CloseFunctionsNeverFail) {
  // One resource of each kind is acquired before any fault is set, so that only the releases run
  // under the faults.
  sim::AddPrinter("P", "D");
  sim::AddModule("m.dll", {});
  os::Handle block = os::MemAlloc(4);
  os::Handle key = os::RegCreateUserKey("K", os::KeyAccess::SetValue);
  os::Handle printer = os::PrinterOpen("P", 0);
  os::Handle dc = os::DcCreate("P");
  os::Handle mutex = os::MutexCreate("Local\\m");
  ASSERT_TRUE(os::MutexAcquire(mutex, 0));
  os::Handle module = os::ModuleLoad("m.dll");
  ASSERT_TRUE(block && key && printer && dc && mutex && module);
  sim::ResetCallCount();
  // Two faults are armed at once: one for every MemFree from the first on, and one for the next
  // counted call of any operation. Neither may touch the releases below.
  sim::FailFrom(sim::Op::MemFree, 1, 5);
  sim::FailCall(1, 5);
  // Released before its handle is closed, because closing does not give up ownership and a closed
  // handle can no longer release.
  EXPECT_TRUE(os::MutexRelease(mutex));
  EXPECT_TRUE(os::HandleClose(mutex));
  EXPECT_TRUE(os::MemFree(block));
  os::RegCloseKey(key);
  EXPECT_TRUE(os::PrinterClose(printer));
  EXPECT_TRUE(os::DcDelete(dc));
  EXPECT_TRUE(os::ModuleFree(module));
  EXPECT_EQ(sim::CallCount(), 0) << "close functions are not failable calls";
  // The free is still tallied under its own operation, although it adds nothing to the overall
  // count.
  EXPECT_EQ(sim::CallCount(sim::Op::MemFree), 1);
}

// The counter and the fault's position are separate. The first allocation uses up one of the two
// calls, the reset sets the visible count to 0, and the next allocation still fails as the second.
TEST_F(FaultInjection, ResetCallCountKeepsPendingFaultsRelativeToNow) {
  sim::FailNth(sim::Op::MemAlloc, 2, 8);
  os::Handle a = os::MemAlloc(1);
  sim::ResetCallCount();
  EXPECT_EQ(sim::CallCount(sim::Op::MemAlloc), 0);
  EXPECT_EQ(os::MemAlloc(1), nullptr) << "still the second call since the fault was set";
  os::MemFree(a);
}

// The fault would fail the very first allocation, so a block from MemAlloc proves that Reset
// removed it. That block is never freed: the second Reset takes it away, and locking the stale
// handle gives null.
TEST_F(FaultInjection, ResetClearsFaultsCountsAndResources) {
  sim::FailFrom(sim::Op::MemAlloc, 1, 8);
  sim::Reset();
  os::Handle a = os::MemAlloc(1);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(sim::CallCount(), 1);
  sim::Reset();
  EXPECT_EQ(sim::Live(sim::Resource::Block), 0);
  EXPECT_EQ(os::MemLock(a), nullptr) << "a block of the old machine is gone";
}

// The summary lists only kinds with something live, as name=count parted by spaces, and says
// "none" when there is nothing.
TEST_F(FaultInjection, LiveSummaryNamesWhatIsLeft) {
  EXPECT_EQ(sim::LiveSummary(), "none");
  os::Handle a = os::MemAlloc(1), b = os::MemAlloc(1);
  os::Handle k = os::RegCreateUserKey("K", os::KeyAccess::QueryValue);
  EXPECT_EQ(sim::LiveSummary(), "Block=2 Key=1");
  os::MemFree(a);
  os::MemFree(b);
  os::RegCloseKey(k);
}

}  // namespace
}  // namespace simtest
