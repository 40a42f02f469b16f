// Two programs on one printer: whatever a call does, it returns with the
// printer's mutex released, so that a context kept open elsewhere (another
// thread here, another process on Windows) is never kept waiting by a
// context that was closed, refused or failed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "contract/objects.h"
#include "platform/os.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"
#include "base/handles.h"

namespace {

using namespace tevtest;
namespace sim = tev::sim;

const std::string kPrinter = "Fax 1";
constexpr uint32_t kOtherThread = 2;

class PrinterMutex : public SimTest {
 protected:
  // The context an application keeps open for its whole run.
  void SetUp() override {
    SimTest::SetUp();
    kept_ = OpenFax(1, kPrinter);
  }
  // What a call on another thread of the kept context's program finds.
  int32_t LockFromOtherThread() {
    sim::SwitchThread(kOtherThread);
    int32_t rc = TevLock(kept_);
    if (rc == TEV_OK) rc = TevUnlock(kept_);
    sim::SwitchThread(1);
    return rc;
  }
  TevHandle kept_ = nullptr;
};

TEST_F(PrinterMutex, NoCallReturnsWithTheMutexOwned) {
  struct Row {
    const char* what;
    std::function<void()> steps;  // each step a call whose end is checked
  };
  auto open = [](std::vector<TevHandle>& out) {
    TevHandle h = TevOpenEx(kPrinter.c_str());
    if (h) out.push_back(h);
    return h;
  };
  const Row rows[] = {
      {"a second context opened and closed",
       [&] {
         TevHandle h = open(opened_);
         ASSERT_NE(h, nullptr);
         EXPECT_TRUE(sim::OwnedMutexes().empty()) << "after the open";
         EXPECT_EQ(TevClose(h), TEV_OK);
         opened_.pop_back();
       }},
      {"an open that cannot count itself",
       [&] {
         sim::FailNth(sim::Op::RegSetValue, 2, 5);  // "Version", then "OpenCount"
         EXPECT_EQ(open(opened_), nullptr);
         sim::ClearFaults();
       }},
      {"lock and unlock",
       [&] {
         ASSERT_EQ(TevLock(kept_), TEV_OK);
         EXPECT_TRUE(sim::OwnedMutexes().empty()) << "after the lock";
         EXPECT_EQ(TevUnlock(kept_), TEV_OK);
       }},
      {"a refused lock, a refused unlock, a refused close",
       [&] {
         TevHandle holder = open(opened_);
         ASSERT_NE(holder, nullptr);
         ASSERT_EQ(TevLock(holder), TEV_OK);
         EXPECT_EQ(TevLock(kept_), TEV_ERR_LOCKED);
         EXPECT_EQ(TevUnlock(kept_), TEV_ERR_HANDLE);
         EXPECT_EQ(TevClose(holder), TEV_ERR_LOCKED);
         EXPECT_TRUE(sim::OwnedMutexes().empty()) << "after the refusals";
         EXPECT_EQ(TevUnlock(holder), TEV_OK);
         EXPECT_EQ(TevClose(holder), TEV_OK);
         opened_.pop_back();
       }},
      {"a lock whose commit fails",
       [&] {
         sim::FailNth(sim::Op::MappingCreate, 1, 8);
         EXPECT_EQ(TevLock(kept_), TEV_ERR_LOCK_FAILED);
         sim::ClearFaults();
       }},
      {"a forced unlock of a holder that is gone",
       [&] {
         TevHandle holder = open(opened_);
         ASSERT_NE(holder, nullptr);
         ASSERT_EQ(TevLock(holder), TEV_OK);
         EXPECT_EQ(TevForcedUnlock(kept_), TEV_OK);
         EXPECT_TRUE(sim::OwnedMutexes().empty()) << "after the forced unlock";
         EXPECT_EQ(TevUnlock(holder), TEV_ERR_NOT_LOCKED);  // lets its old ticket go
         SetStoreDword(kPrinter, "OpenCount", 2);
         EXPECT_EQ(TevClose(holder), TEV_OK);
         opened_.pop_back();
       }},
      {"a multi-job",
       [&] {
         ASSERT_EQ(TevStartMultiJob(kept_), TEV_OK);
         ASSERT_EQ(TevLock(kept_), TEV_OK);
         EXPECT_TRUE(sim::OwnedMutexes().empty()) << "after the lock";
         TevEndMultiJob(kept_, 1);
         EXPECT_TRUE(sim::OwnedMutexes().empty()) << "after the end";
         EXPECT_EQ(TevUnlock(kept_), TEV_OK);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.steps();
    EXPECT_TRUE(sim::OwnedMutexes().empty()) << "owned: " << sim::OwnedMutexes().front();
    EXPECT_EQ(LockFromOtherThread(), TEV_OK) << "the kept context, from another thread";
    EXPECT_EQ(StoreDword(kPrinter, "OpenCount"), 1u);
  }
}

// A thread that ends while it holds the mutex (killed inside a driver
// library, say) leaves it abandoned: the next call takes it and goes on.
TEST_F(PrinterMutex, AnAbandonedMutexServesTheNextCall) {
  const std::string name = tev::contract::PrinterMutexName(kPrinter.c_str());
  tev::os::Handle mutex = tev::os::MutexCreate(name.c_str());
  sim::SwitchThread(kOtherThread);
  ASSERT_TRUE(tev::os::MutexAcquire(mutex, 0));
  tev::os::HandleClose(mutex);
  sim::EndThread(kOtherThread);
  sim::SwitchThread(1);
  EXPECT_EQ(TevLock(kept_), TEV_OK);
  EXPECT_EQ(TevUnlock(kept_), TEV_OK);
  EXPECT_TRUE(sim::OwnedMutexes().empty());
}

// Every session of the user shares the printer's store, so it shares the
// printer's mutex too: a program in another session (a scheduled task, a
// second remote desktop) that locks while this one is between finding the
// printer free and marking it is kept out, not let in beside it.
TEST_F(PrinterMutex, TwoSessionsOfOneUserNeverBothHoldThePrinter) {
  sim::SwitchSession(2);
  TevHandle other = TevOpenEx(kPrinter.c_str());
  ASSERT_NE(other, nullptr);
  opened_.push_back(other);
  sim::SwitchSession(1);

  int32_t other_rc = -100;
  uint32_t other_reason = 0;
  sim::BeforeNextCall(sim::Op::MappingCreate, [&] {  // inside this lock's commit
    sim::SwitchSession(2);
    sim::SwitchThread(kOtherThread);
    other_rc = TevLock(other);
    other_reason = tev::os::LastError();
    sim::SwitchThread(1);
    sim::SwitchSession(1);
  });
  EXPECT_EQ(TevLock(kept_), TEV_OK);
  EXPECT_EQ(other_rc, TEV_ERR_LOCK_FAILED) << "the other session's lock, made meanwhile";
  EXPECT_EQ(other_reason, TEV_LOCK_MUTEX_BUSY);
  EXPECT_EQ(StoreDword(kPrinter, "Lock"), tev::base::LowHalf(kept_));
  EXPECT_EQ(TevUnlock(kept_), TEV_OK);

  sim::SwitchSession(2);
  EXPECT_EQ(TevLock(other), TEV_OK) << "once the printer is free";
  EXPECT_EQ(TevUnlock(other), TEV_OK);
  sim::SwitchSession(1);
}

// A mutex of that name that another account made cannot be trusted to be
// released, nor ours to release: the call is refused at once, with the
// reason, instead of waiting on it.
TEST_F(PrinterMutex, AnotherAccountsObjectOfThatNameIsRefusedAtOnce) {
  const std::string other_user = "S-1-5-21-9-9-9-1002";
  for (tev::os::Reach reach : {tev::os::Reach::User, tev::os::Reach::Machine}) {
    const std::string printer = reach == tev::os::Reach::User ? "Fax Squatted" : "Fax Squatted Open";
    AddFaxPrinter(1, printer);
    sim::MakeForeignMutex(tev::contract::PrinterMutexName(printer.c_str()), other_user, reach);
    sim::ResetCallCount();
    EXPECT_EQ(TevOpenEx(printer.c_str()), nullptr) << printer;
    EXPECT_EQ(tev::os::LastError(), tev::os::kErrorAccessDenied) << printer;
    EXPECT_EQ(sim::CallCount(sim::Op::MutexAcquire), 0) << "no wait";
    EXPECT_EQ(StoreDword(printer, "OpenCount").value_or(0), 0u) << printer;
  }
}

}  // namespace
