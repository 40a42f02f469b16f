// Every platform call that TevLock and TevUnlock make is made to fail in
// turn. Each time the result is the one the protocol gives for that step,
// nothing leaks, the store never names a holder without a published ticket,
// and the context locks cleanly afterwards with the very same ticket.
#include <gtest/gtest.h>

#include <filesystem>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "base/context.h"
#include "job/lock.h"
#include "platform/sim/sim.h"
#include "support/driver_libs.h"
#include "support/fixture.h"
#include "support/ticket_access.h"

namespace {

using namespace tevtest;
using tev::sim::Op;

constexpr uint32_t kInjectedError = 31;  // not "missing" (2), not "too small" (234)

struct Scenario {
  const char* what;
  uint16_t family;
  // Runs on a freshly opened, unlocked handle. It gets the printer name as well, because the store
  // and the printer data are filled by name and not through the handle.
  std::function<void(TevHandle, const std::string&)> prepare;
};

// Values the application did not set itself. They give the lock something to read from the store,
// and what it reads has to survive a failed attempt too.
void StoreDefaults(const std::string& p) {
  const std::string key = "Software\\KOVRA\\TELDOC\\" + p;
  tev::sim::SetRegDword(key, "Option", 0x10);
  tev::sim::SetRegString(key, "SndrName", "Ann Lee");
  tev::sim::SetRegString(key, "FolderName", "C:\\out");
  tev::sim::SetRegDword(key, "ResultMailFlags", 1);
  tev::sim::SetRegString(key, "RMDirectAddress", "ops@example.com");
  tev::sim::SetRegString(key, "PinCode", "4711");
}

const Scenario kScenarios[] = {
    {"single job from the store's defaults", 1,
     [](TevHandle h, const std::string& p) {
       StoreDefaults(p);
       // Set by the application and held in the context, so a failed lock that dropped it would
       // show up as a different ticket on the retry.
       ASSERT_EQ(TevTTI(h, 2), TEV_OK);
     }},
    {"multi-job with destinations, authentication, notification and PIN from the driver", 5,
     [](TevHandle h, const std::string& p) {
       StoreDefaults(p);
       tev::sim::SetPrinterDword(p, "SecureFlag", 1);
       tev::sim::SetPrinterDword(p, "PinCodeOption", 3);
       FakeSettingsLibrary& settings = InstallSettingsLibrary();
       settings.texts = {{4, u"drv-id"}, {8, u"2222"}, {9, u"lib-user"}, {10, u"lib-pw"}};
       settings.values = {{9, 0x100}};
       FakeNotificationLibrary& notification = InstallNotificationLibrary();
       notification.capability = 1;
       notification.value = 3;
       ASSERT_EQ(TevSender(h, 2, "123 456"), TEV_OK);
       {
         // TevSender made the buffers; drop them so the store's defaults are read too.
         Pending pending(h);
         tev::base::FreeTicketBuffers(pending.ctx());
         // In this mode the lock also makes a file for the driver, so the sweep reaches a second
         // temporary file name as well as the ticket's own.
         pending.ctx().MultiJob = tev::base::kMultiJob;
       }
     }},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Scenario. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.what; }

// Every platform call of one clean run, as (op, how many of that op).
using CallCounts = std::vector<std::pair<Op, int>>;

// Records a run that succeeds, so the sweeps need no hand-kept list of calls. An op called three
// times yields (op, 3), and the caller then fails #1, #2 and #3 in separate runs.
CallCounts CountCalls(const std::function<void()>& run) {
  tev::sim::ResetCallCount();
  run();
  CallCounts counts;
  for (int i = 0; i < static_cast<int>(Op::Count); ++i) {
    Op op = static_cast<Op>(i);
    // MemFree is left out, so neither sweep makes it fail.
    if (int n = tev::sim::CallCount(op); n > 0 && op != Op::MemFree) counts.emplace_back(op, n);
  }
  return counts;
}

class FaultInjectionTest : public SimTest, public ::testing::WithParamInterface<Scenario> {
 protected:
  const std::string printer_ = "Fax under test";

  // Every injected fault gets a new machine, so nothing that an earlier fault left behind can
  // influence the next result.
  TevHandle Fresh() {
    NewMachine();
    TevHandle h = OpenFax(GetParam().family, printer_);
    // An ASSERT that fails inside prepare leaves only the lambda, and the test goes on. The
    // HasFatalFailure checks at the end of the sweep loops are what stop it.
    GetParam().prepare(h, printer_);
    return h;
  }
  uint32_t Holder() { return StoreDword(printer_, "Lock").value_or(0); }
  bool Published() {
    std::optional<std::string> title = StoreString(printer_, "FileTitle");
    uint32_t fax_settings = StoreDword(printer_, "FaxSettings").value_or(0);
    // The store holds 32 bits, so the handle is cut to the same width before comparing. A nonzero
    // "FaxSettings" alone is not enough: the title must also name a mapping that still exists.
    return fax_settings != 0 && title && tev::sim::MappingBytes(*title) &&
           fax_settings == static_cast<uint32_t>(tev::sim::MappingHandleValue(*title));
  }
  // No ticket becomes an empty vector, which the lock sweep rules out for its reference before
  // comparing anything with it.
  std::vector<uint8_t> Bytes() { return PublishedBytes(printer_).value_or(std::vector<uint8_t>{}); }
};

// Failures whose result the protocol fixes whatever the step.
const std::set<Op> kLockFailsOn = {Op::MutexCreate,  Op::MutexAcquire,  Op::TempPath,
                                   Op::TempFileName, Op::FileTitle,     Op::FileCreateDeleteOnClose,
                                   Op::MappingCreate, Op::MappingView,  Op::RegSetValue,
                                   Op::EventCreate};
// The lock must succeed in spite of these. An op in neither set may go either way, but its result
// must still agree with the state checked below.
const std::set<Op> kIgnoredByLock = {Op::MemUnlock, Op::MappingUnview, Op::PrinterGetData};

size_t TempFolderEntries() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(tev::sim::TempDir())) ++n;
  return n;
}

// One clean lock supplies both the list of calls to fail and the reference ticket. Each call is
// then failed on its own, and the test checks the state left behind, a retry and a further lock.
TEST_P(FaultInjectionTest, EveryCallOfTheLockFailsCleanly) {
  TevHandle h = Fresh();
  CallCounts calls = CountCalls([&] { ASSERT_EQ(TevLock(h), TEV_OK); });
  const std::vector<uint8_t> reference = Bytes();
  ASSERT_FALSE(reference.empty());
  ASSERT_EQ(TevUnlock(h), TEV_OK);

  for (const auto& [op, count] : calls) {
    for (int nth = 1; nth <= count; ++nth) {
      SCOPED_TRACE(std::string(tev::sim::OpName(op)) + " #" + std::to_string(nth));
      h = Fresh();
      // Counted after the setup and before the fault is armed, so only files made by the failing
      // lock can change the number.
      const size_t files_before = TempFolderEntries();
      // Armed after Fresh, so nth counts the calls of this lock and not those of opening or
      // preparing the context. That matches how CountCalls numbered them.
      tev::sim::FailNth(op, nth, kInjectedError);
      int32_t result = TevLock(h);
      // Cleared before any check, because the checks and the retry use the same simulated platform
      // and must not run into the fault.
      tev::sim::ClearFaults();

      ASSERT_TRUE(result == TEV_OK || result == TEV_ERR_HANDLE || result == TEV_ERR_LOCK_FAILED) << result;
      if (result != TEV_OK) EXPECT_EQ(TempFolderEntries(), files_before) << "no stray temporary file";
      if (result == TEV_ERR_HANDLE) EXPECT_EQ(op, Op::MemLock);  // only the context itself gives 1
      if (kLockFailsOn.count(op)) EXPECT_EQ(result, TEV_ERR_LOCK_FAILED);
      if (kIgnoredByLock.count(op)) EXPECT_EQ(result, TEV_OK);

      if (result == TEV_OK) {
        EXPECT_EQ(Holder(), tev::base::LowHalf(h));
        EXPECT_TRUE(Published());
        EXPECT_TRUE(PublishedTicket(printer_));
      } else {
        // A refused lock must leave the printer free for everyone: no mark, no ticket named in the
        // store, no mapping and no open temporary file.
        EXPECT_EQ(Holder(), 0u);
        EXPECT_EQ(StoreDword(printer_, "FaxSettings").value_or(0), 0u);
        EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Mapping), 0);
        EXPECT_EQ(tev::sim::OpenDeleteOnCloseFiles(), 0);
        // Nothing the application set was lost: the retry publishes the same ticket.
        ASSERT_EQ(TevLock(h), TEV_OK);
        // Compares bytes from two different machines, so the ticket must not contain anything that
        // changes from run to run, such as a handle or a file name.
        EXPECT_EQ(Bytes(), reference);
      }
      // Both branches arrive here with the lock held, by the first attempt or by the retry, so a
      // single unlock fits both.
      ASSERT_EQ(TevUnlock(h), TEV_OK);
      ASSERT_EQ(TevLock(h), TEV_OK);  // and it locks again
      ASSERT_EQ(TevUnlock(h), TEV_OK);
      if (HasFatalFailure()) return;
    }
  }
}

// The same sweep over the unlock. A failure may end in two states only: fully released, or still
// held with the ticket intact so that the call can be repeated.
TEST_P(FaultInjectionTest, EveryCallOfTheUnlockFailsCleanly) {
  TevHandle h = Fresh();
  ASSERT_EQ(TevLock(h), TEV_OK);
  CallCounts calls = CountCalls([&] { ASSERT_EQ(TevUnlock(h), TEV_OK); });

  for (const auto& [op, count] : calls) {
    for (int nth = 1; nth <= count; ++nth) {
      SCOPED_TRACE(std::string(tev::sim::OpName(op)) + " #" + std::to_string(nth));
      h = Fresh();
      // The lock is taken before the fault is armed, so only calls made by the unlock can fail.
      ASSERT_EQ(TevLock(h), TEV_OK);
      tev::sim::FailNth(op, nth, kInjectedError);
      int32_t result = TevUnlock(h);
      tev::sim::ClearFaults();

      ASSERT_TRUE(result == TEV_OK || result == TEV_ERR_HANDLE || result == TEV_ERR_LOCK_FAILED) << result;
      if (result == TEV_ERR_HANDLE) EXPECT_EQ(op, Op::MemLock);
      // Without the mutex or a readable store the unlock cannot tell who holds the printer, so it
      // must refuse and not guess. This holds for every registry read it makes, not just the
      // first.
      if (op == Op::MutexCreate || op == Op::MutexAcquire || op == Op::RegQueryValue)
        EXPECT_EQ(result, TEV_ERR_LOCK_FAILED);
      // The first write clears the mark; the ones after it are not looked at.
      if (op == Op::RegSetValue) EXPECT_EQ(result, nth == 1 ? TEV_ERR_LOCK_FAILED : TEV_OK);
      if (op == Op::MemUnlock) EXPECT_EQ(result, TEV_OK);

      if (result == TEV_OK) {
        // Success is judged by what was released, so an unlock that ignores a failed step must
        // still leave no mark, mapping or open ticket file.
        EXPECT_EQ(Holder(), 0u);
        EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Mapping), 0);
        EXPECT_EQ(tev::sim::OpenDeleteOnCloseFiles(), 0);
      } else {
        // Still held, and then with its ticket: the unlock can be repeated.
        EXPECT_EQ(Holder(), tev::base::LowHalf(h));
        EXPECT_TRUE(Published());
        ASSERT_EQ(TevUnlock(h), TEV_OK);
      }
      // Here both branches arrive unlocked, the reverse of the lock sweep, so the extra round
      // starts with a lock.
      ASSERT_EQ(TevLock(h), TEV_OK);
      ASSERT_EQ(TevUnlock(h), TEV_OK);
      if (HasFatalFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, FaultInjectionTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           // Test names may hold only letters, digits and underscores, so the what
                           // text with its blanks cannot serve. Every index above 0 gets the
                           // second name, and names must be unique, so a third scenario needs its
                           // own name here.
                           return info.index == 0 ? std::string("SingleJob") : std::string("MultiJobWithDriver");
                         });

}  // namespace
