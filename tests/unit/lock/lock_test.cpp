// The lock protocol: the printer's state table, the multi-job file, and what
// a context keeps between jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "base/context.h"
#include "base/store.h"
#include "contract/objects.h"
#include "job/lock.h"
#include "job/test_access.h"
#include "platform/os.h"
#include "tevapi_text.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"
#include "support/ticket_access.h"

namespace {

using namespace tevtest;
using tev::sim::Op;

const std::string kPrinter = "Fax 1";

class LockTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    a_ = OpenFax(1, kPrinter);
    b_ = TevOpenEx(kPrinter.c_str());
    ASSERT_NE(b_, nullptr);
    opened_.push_back(b_);
  }
  uint32_t Holder() { return StoreDword(kPrinter, "Lock").value_or(0); }
  // A ticket is out: "FaxSettings" names a live mapping.
  bool Published() {
    std::optional<std::string> title = StoreString(kPrinter, "FileTitle");
    uint32_t fax_settings = StoreDword(kPrinter, "FaxSettings").value_or(0);
    return fax_settings != 0 && title &&
           fax_settings == static_cast<uint32_t>(tev::sim::MappingHandleValue(*title));
  }
  // Lets go of whatever the contexts still hold, so they can close: a
  // context whose mark a forced unlock cleared gives its handles back at
  // its next unlock.
  void TearDown() override {
    Release();
    SimTest::TearDown();
  }
  void Release() {
    for (TevHandle h : opened_) TevUnlock(h);
    SetStoreDword(kPrinter, "OpenCount", static_cast<uint32_t>(opened_.size()));
  }
  static void MakeMultiJob(TevHandle h) {
    Pending pending(h);
    pending.ctx().MultiJob = tev::base::kMultiJob;
  }


 public:
  TevHandle a_ = nullptr;
  TevHandle b_ = nullptr;
};

TEST_F(LockTest, StateTable) {
  enum Who { kFree, kA, kB };
  enum Call { kLock, kUnlock, kForced };
  struct Row {
    const char* what;
    Who before;
    std::function<void(LockTest&)> arrange;
    Call call;
    int32_t result;
    Who after;
    bool published_after;
    uint32_t reason = 0;  // the last error left by a lock-protocol refusal (TEV_LOCK_...)
  };
  auto none = [](LockTest&) {};
  const Row rows[] = {
      {"lock a free printer", kFree, none, kLock, TEV_OK, kA, true},
      {"lock whose commit fails", kFree, [](LockTest&) { tev::sim::SetPrinterDword(kPrinter, "SecureFlag", 1); },
       kLock, TEV_ERR_LOCK_FAILED, kFree, false, TEV_LOCK_NO_AUTH_USER},  // no user, no settings library
      {"lock whose multi-job file fails",
       kFree, [](LockTest& t) { MakeMultiJob(t.a_); tev::sim::FailNth(Op::TempFileName, 2, 5); },
       kLock, TEV_ERR_LOCK_FAILED, kFree, false, TEV_LOCK_TICKET_NOT_MADE},
      {"lock whose mark is not written", kFree, [](LockTest&) { tev::sim::FailNth(Op::RegSetValue, 6, 5); },
       kLock, TEV_ERR_LOCK_FAILED, kFree, false, TEV_LOCK_STORE_UNWRITABLE},
      {"lock whose mark is unreadable", kFree, [](LockTest&) { SetStoreString(kPrinter, "Lock", "0"); },
       kLock, TEV_ERR_LOCK_FAILED, kFree, false, TEV_LOCK_STORE_UNREADABLE},
      {"lock again while holding", kA, none, kLock, TEV_ERR_LOCKED, kA, true, TEV_LOCK_HELD_BY_THIS},
      {"lock while another holds", kB, none, kLock, TEV_ERR_LOCKED, kB, true, TEV_LOCK_HELD_BY_OTHER},
      {"unlock by the holder", kA, none, kUnlock, TEV_OK, kFree, false},
      {"unlock whose mark is not cleared", kA, [](LockTest&) { tev::sim::FailNth(Op::RegSetValue, 1, 5); },
       kUnlock, TEV_ERR_LOCK_FAILED, kA, true, TEV_LOCK_STORE_UNWRITABLE},
      {"unlock while another holds", kB, none, kUnlock, TEV_ERR_HANDLE, kB, true},
      {"unlock a free printer", kFree, none, kUnlock, TEV_ERR_NOT_LOCKED, kFree, false},
      {"forced unlock from the same program", kB, none, kForced, TEV_OK, kFree, true},
      {"forced unlock of a free printer", kFree, none, kForced, TEV_OK, kFree, false},
      {"forced unlock from another program", kB,
       [](LockTest&) { SetStoreString(kPrinter, "TaskName", "C:\\Other\\app.exe"); }, kForced,
       TEV_ERR_UNAVAILABLE, kB, true},
      {"forced unlock without a stored task name", kFree,
       [](LockTest&) { tev::sim::DeleteRegValue(StorePath(kPrinter), "TaskName"); }, kForced,
       TEV_ERR_UNAVAILABLE, kFree, false},
      {"forced unlock with a task name too long to read", kFree,
       [](LockTest&) { SetStoreString(kPrinter, "TaskName", std::string(260, 'x')); }, kForced,
       TEV_ERR_UNAVAILABLE, kFree, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Release();
    NewMachine();
    SetStoreString(kPrinter, "TaskName", "C:\\Apps\\faxapp.exe");
    if (row.before != kFree) {
      ASSERT_EQ(TevLock(row.before == kA ? a_ : b_), TEV_OK);
    }
    SetStoreDword(kPrinter, "OpenCount", 7);
    row.arrange(*this);
    tev::os::SetLastError(0);
    int32_t result = row.call == kLock ? TevLock(a_) : row.call == kUnlock ? TevUnlock(a_) : TevForcedUnlock(a_);
    const uint32_t reason = tev::os::LastError();
    tev::sim::ClearFaults();
    EXPECT_EQ(result, row.result);
    if (row.reason) EXPECT_EQ(reason, row.reason);
    uint32_t expected_holder = row.after == kFree ? 0 : tev::base::LowHalf(row.after == kA ? a_ : b_);
    EXPECT_EQ(Holder(), expected_holder);
    EXPECT_EQ(Published(), row.published_after);
    EXPECT_EQ(StoreDword(kPrinter, "OpenCount"), row.call == kForced && result == TEV_OK ? 1u : 7u);
  }
}

TEST_F(LockTest, BadHandlesAreRefusedByAllThree) {
  int not_a_context = 0;
  for (TevHandle h : {static_cast<TevHandle>(nullptr), static_cast<TevHandle>(&not_a_context)}) {
    EXPECT_EQ(TevLock(h), TEV_ERR_HANDLE);
    EXPECT_EQ(TevUnlock(h), TEV_ERR_HANDLE);
    EXPECT_EQ(TevForcedUnlock(h), TEV_ERR_HANDLE);
  }
  EXPECT_EQ(Holder(), 0u);
}

TEST_F(LockTest, HolderCannotCloseUntilItUnlocks) {
  ASSERT_EQ(TevLock(a_), TEV_OK);
  EXPECT_EQ(TevClose(a_), TEV_ERR_LOCKED);
  EXPECT_EQ(TevClose(b_), TEV_OK);  // another context closes while the printer is held
  opened_.pop_back();
  ASSERT_EQ(TevUnlock(a_), TEV_OK);
  EXPECT_EQ(TevClose(a_), TEV_OK);
  opened_.clear();
  EXPECT_EQ(StoreDword(kPrinter, "OpenCount"), 0u);
}

TEST_F(LockTest, MarkWithTheHandlesLowerHalfCountsAsTheHolder) {
  ASSERT_EQ(TevLock(a_), TEV_OK);
  EXPECT_EQ(tev::job::ReadLockHolder(a_), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a_)));
  EXPECT_EQ(TevLock(b_), TEV_ERR_LOCKED);
  EXPECT_EQ(TevUnlock(b_), TEV_ERR_HANDLE);
  EXPECT_EQ(TevUnlock(a_), TEV_OK);
}

// A context of another process may have a handle with the same lower half;
// it must not be able to release a lock it never took.
TEST_F(LockTest, ContextWithTheMarkButNoTicketCannotUnlock) {
  SetStoreDword(kPrinter, "Lock", tev::base::LowHalf(a_));  // as another process's holder would leave it
  SetStoreDword(kPrinter, "FaxSettings", 0x1234);
  EXPECT_EQ(TevLock(a_), TEV_ERR_LOCKED);
  EXPECT_EQ(TevUnlock(a_), TEV_ERR_HANDLE);
  EXPECT_EQ(Holder(), tev::base::LowHalf(a_));
  EXPECT_EQ(StoreDword(kPrinter, "FaxSettings"), 0x1234u);
  EXPECT_EQ(TevForcedUnlock(a_), TEV_ERR_UNAVAILABLE);  // no task name stored yet
  SetStoreString(kPrinter, "TaskName", "C:\\Apps\\faxapp.exe");
  EXPECT_EQ(TevForcedUnlock(a_), TEV_OK);  // recovery stays possible
  EXPECT_EQ(Holder(), 0u);
}

TEST_F(LockTest, ReadAndWriteLockHolder) {
  EXPECT_EQ(tev::job::ReadLockHolder(a_), 0u);
  EXPECT_EQ(tev::job::WriteLockHolder(a_, 0x1234), 1);
  EXPECT_EQ(tev::job::ReadLockHolder(b_), 0x1234u);
  tev::sim::FailNth(Op::RegSetValue, 1, 5);
  EXPECT_EQ(tev::job::WriteLockHolder(a_, 0), 0);
  tev::sim::FailNth(Op::RegQueryValue, 1, 5);
  EXPECT_EQ(tev::job::ReadLockHolder(a_), 0u);  // unreadable reads as free for these callers
  EXPECT_EQ(tev::job::ReadLockHolder(nullptr), 0u);
  EXPECT_EQ(tev::job::WriteLockHolder(nullptr, 1), 0);
  SetStoreDword(kPrinter, "Lock", 0);
}

TEST_F(LockTest, UnreadableMarkIsNotTakenForAFreePrinter) {
  ASSERT_EQ(TevLock(b_), TEV_OK);
  tev::sim::FailNth(Op::RegQueryValue, 1, 5);
  EXPECT_EQ(TevLock(a_), TEV_ERR_LOCK_FAILED);
  EXPECT_EQ(Holder(), tev::base::LowHalf(b_));
  tev::sim::FailNth(Op::RegQueryValue, 1, 5);
  EXPECT_EQ(TevUnlock(b_), TEV_ERR_LOCK_FAILED);
  EXPECT_TRUE(Published());
  EXPECT_EQ(TevUnlock(b_), TEV_OK);
}

// Another process that holds the printer's mutex and is stopped (suspended,
// under a debugger) must not stop this one: each call gives the answer it
// gives when the mutex cannot be had, and writes nothing. When that process
// ends, the abandoned mutex serves again.
TEST_F(LockTest, StoppedMutexHolderMakesTheCallsFailWithoutWriting) {
  ASSERT_EQ(TevLock(b_), TEV_OK);
  SetStoreString(kPrinter, "TaskName", "C:\\Apps\\faxapp.exe");
  const std::string mutex = tev::contract::PrinterMutexName(kPrinter.c_str());
  tev::sim::StopMutexHolder(mutex);
  struct Row {
    const char* what;
    std::function<int32_t(LockTest&)> call;
    int32_t result;
  };
  const Row rows[] = {
      {"open", [](LockTest&) { return TevOpenEx(kPrinter.c_str()) == nullptr ? TEV_OK : TEV_ERR_PARAM; }, TEV_OK},
      {"lock", [](LockTest& t) { return TevLock(t.a_); }, TEV_ERR_LOCK_FAILED},
      {"unlock by the holder", [](LockTest& t) { return TevUnlock(t.b_); }, TEV_ERR_LOCK_FAILED},
      {"forced unlock", [](LockTest& t) { return TevForcedUnlock(t.a_); }, TEV_ERR_UNAVAILABLE},
      {"close", [](LockTest& t) { return TevClose(t.a_); }, TEV_ERR_HANDLE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.call(*this), row.result);
    EXPECT_EQ(Holder(), tev::base::LowHalf(b_));
    EXPECT_TRUE(Published());
    EXPECT_EQ(StoreDword(kPrinter, "OpenCount"), 2u);
    EXPECT_EQ(tev::sim::OpenPrinterHandles(kPrinter), 2);
  }

  tev::sim::EndMutexHolder(mutex);
  EXPECT_EQ(TevUnlock(b_), TEV_OK);
  EXPECT_FALSE(Published());
  EXPECT_EQ(TevClose(a_), TEV_OK);
  EXPECT_EQ(StoreDword(kPrinter, "OpenCount"), 1u);
  opened_.erase(opened_.begin());
}

// A mark that is no number may be anyone's: the printer is not taken over
// it and the mark stays. Unlock answers as for an unreadable mark; the
// multi-job calls neither choose the mode nor talk to the printer.
TEST_F(LockTest, MarkThatIsNoNumberIsNotTakenForAFreePrinter) {
  for (const MisfitNumber& m : MisfitNumbers()) {
    SCOPED_TRACE(m.what);
    tev::sim::SetRegValue(StorePath(kPrinter), "Lock", m.type, m.data);
    EXPECT_EQ(TevLock(a_), TEV_ERR_LOCK_FAILED);
    EXPECT_EQ(TevUnlock(a_), TEV_ERR_LOCK_FAILED);
    EXPECT_EQ(TevStartMultiJob(a_), TEV_ERR_HANDLE);
    EXPECT_EQ(TevEndMultiJob(a_, 0), TEV_ERR_HANDLE);
    EXPECT_EQ(Pending(a_).ctx().MultiJob, tev::base::kSingleJob);
    EXPECT_TRUE(tev::sim::DeviceContexts().empty());
    EXPECT_FALSE(Published());
    std::optional<tev::sim::RegValue> kept = tev::sim::GetRegValue(StorePath(kPrinter), "Lock");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->data, m.data);
  }
  SetStoreDword(kPrinter, "Lock", 0);
  EXPECT_EQ(TevLock(a_), TEV_OK);
}

TEST_F(LockTest, UnlockWithdrawsTheTicket) {
  ASSERT_EQ(TevLock(a_), TEV_OK);
  std::string title = StoreString(kPrinter, "FileTitle").value_or("");
  EXPECT_TRUE(tev::sim::MappingBytes(title));
  EXPECT_EQ(tev::sim::OpenDeleteOnCloseFiles(), 1);
  {
    Pending pending(a_);
    EXPECT_NE(pending.ctx().owned.MappingHandle, nullptr);
    EXPECT_NE(pending.ctx().owned.TicketFileHandle, nullptr);
  }
  ASSERT_EQ(TevUnlock(a_), TEV_OK);
  EXPECT_FALSE(tev::sim::MappingBytes(title));
  EXPECT_EQ(tev::sim::OpenDeleteOnCloseFiles(), 0);
  EXPECT_FALSE(std::filesystem::exists(tev::sim::TempDir() + "/" + title));
  EXPECT_EQ(StoreDword(kPrinter, "FaxSettings"), 0u);
  EXPECT_EQ(StoreString(kPrinter, "FileTitle"), title);  // left for the driver
  Pending pending(a_);
  EXPECT_EQ(pending.ctx().owned.MappingHandle, nullptr);
  EXPECT_EQ(pending.ctx().owned.TicketFileHandle, nullptr);
}

TEST_F(LockTest, MultiJobLockPublishesAnEmptyFileForTheDriver) {
  MakeMultiJob(a_);
  ASSERT_EQ(TevLock(a_), TEV_OK);
  EXPECT_EQ(StoreDword(kPrinter, "MultiJob"), 1u);
  std::string path = StoreString(kPrinter, "TevTempFileName").value_or("");
  std::string host_path = path;
  std::replace(host_path.begin(), host_path.end(), '\\', '/');
  EXPECT_EQ(std::filesystem::path(host_path).filename().string().rfind("tev", 0), 0u) << path;
  ASSERT_TRUE(std::filesystem::exists(host_path)) << path;
  EXPECT_EQ(std::filesystem::file_size(host_path), 0u);

  ASSERT_EQ(TevUnlock(a_), TEV_OK);
  EXPECT_EQ(StoreString(kPrinter, "TevTempFileName"), "");
  EXPECT_TRUE(std::filesystem::exists(host_path));  // the driver's to remove
  Pending pending(a_);
  EXPECT_EQ(pending.ctx().MultiJob, tev::base::kMultiJob);  // unlock leaves the mode
}

TEST_F(LockTest, FailedLockOfAMultiJobLeavesNoFileNamed) {
  MakeMultiJob(a_);
  tev::sim::FailNth(Op::RegSetValue, 7, 5);  // after TevTempFileName: the mark
  EXPECT_EQ(TevLock(a_), TEV_ERR_LOCK_FAILED);
  EXPECT_EQ(StoreString(kPrinter, "TevTempFileName"), "");
  EXPECT_FALSE(Published());
  EXPECT_EQ(Holder(), 0u);
}

TEST_F(LockTest, ForcedUnlockOfTheHolderLetsItsHandlesGoAtTheNextUnlock) {
  ASSERT_EQ(TevLock(a_), TEV_OK);
  ASSERT_EQ(TevForcedUnlock(a_), TEV_OK);
  EXPECT_EQ(Holder(), 0u);
  EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Mapping), 1);  // a forced unlock closes nothing
  EXPECT_EQ(TevUnlock(a_), TEV_ERR_NOT_LOCKED);
  EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Mapping), 0);
  EXPECT_EQ(tev::sim::OpenDeleteOnCloseFiles(), 0);
}

// A context whose mark a forced unlock cleared may lock again at once: the
// ticket it still had open goes, and only the new one stays published.
TEST_F(LockTest, LockAfterAForcedUnlockLetsTheOldTicketGo) {
  ASSERT_EQ(TevLock(a_), TEV_OK);
  const std::string first = StoreString(kPrinter, "FileTitle").value_or("");
  ASSERT_EQ(TevForcedUnlock(a_), TEV_OK);
  ASSERT_EQ(TevLock(a_), TEV_OK);
  EXPECT_NE(StoreString(kPrinter, "FileTitle").value_or(""), first);
  EXPECT_FALSE(tev::sim::MappingBytes(first));
  EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Mapping), 1);
  EXPECT_EQ(tev::sim::OpenDeleteOnCloseFiles(), 1);
  EXPECT_TRUE(Published());
  ASSERT_EQ(TevUnlock(a_), TEV_OK);
  EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Mapping), 0);
  EXPECT_EQ(tev::sim::OpenDeleteOnCloseFiles(), 0);
}

}  // namespace

namespace {

class LockReasonTest : public tevtest::SimTest {};

// A cover page on a printer whose driver needs the page's file: the lock
// says which piece is missing through the last error, and takes the file
// once it is named.
TEST_F(LockReasonTest, ACoverPageWithoutItsFileNamesTheMissingFile) {
  TevHandle h = OpenFax(4, "Fax 4");
  ASSERT_EQ(TevCoverPage(h, 1, 1), TEV_OK);
  tev::os::SetLastError(0);
  EXPECT_EQ(TevLock(h), TEV_ERR_LOCK_FAILED);
  EXPECT_EQ(tev::os::LastError(), TEV_LOCK_NO_COVER_FILE);
  EXPECT_STREQ(TevLockFailureText(TEV_LOCK_NO_COVER_FILE),
               "a cover page is asked for and no cover-page file is named (TevSpecifyCoverPage, or "
               "\"CoverPageName0\" in the printer's store or printer data)");
  ASSERT_EQ(TevSpecifyCoverPage(h, "C:\\covers\\orders.fcp"), TEV_OK);
  EXPECT_EQ(TevLock(h), TEV_OK);
  EXPECT_EQ(TevUnlock(h), TEV_OK);
}

}  // namespace
