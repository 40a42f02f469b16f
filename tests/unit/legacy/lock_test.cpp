// The legacy lock: what it writes into the profile, who may do what while it
// is held, the driver's check, failed writes, and the reset.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "legacy/legacy.h"
#include "legacy_fixture.h"
#include "platform/os.h"
#include "platform/sim/sim.h"
#include "support/trace_file.h"

namespace sim = tev::sim;
using namespace legacytest;

namespace {

using LegacyLock = LegacyTest;

// The four keys here plus the seven lines passed in options make up the eleven keys a lock writes.
// The order matters, since the tests compare the whole profile text.
std::string InfoSection(const std::string& send, const std::string& list, const std::string& options) {
  return std::string("[TEVINFO]\nPrintName=") + kDriver + "\nTaskName=" + kTaskName + "\nSend=" + send +
         "\nSendList=" + list + "\n" + options;
}

TEST_F(LegacyLock, LockWritesTheOptionsAndUnlockWaitsForTheDriver) {
  TevHandle h = Open();
  ASSERT_NE(h, nullptr);
  // Each option gets a value other than its default, so a key written from the default instead of
  // the context would show in the comparison below.
  ASSERT_EQ(TevHowToSend(h, 2), TEV_OK);
  ASSERT_EQ(TevResolution(h, 3), TEV_OK);
  ASSERT_EQ(TevDuplicate(h, 2), TEV_OK);
  // The time is a number, hour times 100 plus minutes, and the profile holds it padded to four
  // digits: 930 becomes "0930".
  ASSERT_EQ(TevStartTime(h, 1, 930), TEV_OK);
  ASSERT_EQ(TevTTI(h, 2), TEV_OK);
  ASSERT_EQ(TevCompress(h, 4), TEV_OK);
  ASSERT_EQ(TevLineType(h, 4), TEV_OK);
  ASSERT_EQ(TevSender(h, 2, "0123456789 9876543210"), TEV_OK);

  ASSERT_EQ(TevLock(h), TEV_OK);
  // Lock adds its two keys after the count that the open had already written, so "Lock" and
  // "Operation" come last in the section.
  const std::string locked = "[STATUS]\nVersion=2.5\nOpenCount=1\nLock=" + LockText(h) + "\nOperation=1\n";
  EXPECT_EQ(Profile(), locked + InfoSection("2", "0123456789 9876543210",
                                            "HowToSend=2\nResolution=3\nDuplicate=2\nStartTime=0930\n"
                                            "TTI=2\nCompress=4\nLineType=4\n"));

  EXPECT_EQ(TevUnlock(h), TEV_ERR_LOCKED) << "the driver has not taken the options yet";
  // The last error tells apart refusals that share one return code: TEV_ERR_LOCKED means the
  // driver is pending here, and that this context already holds the lock two lines on.
  EXPECT_EQ(tev::os::LastError(), TEV_LOCK_DRIVER_PENDING);
  EXPECT_EQ(TevLock(h), TEV_ERR_LOCKED);
  EXPECT_EQ(tev::os::LastError(), TEV_LOCK_HELD_BY_THIS);
  EXPECT_EQ(TevUnlock(h), TEV_ERR_LOCKED);
  SetValue("STATUS", "Operation", "0");
  EXPECT_EQ(TevUnlock(h), TEV_OK);
  // The unlock removes the whole TEVINFO section but keeps STATUS, with "Lock" set to 0 instead of
  // deleted; the open count is untouched.
  EXPECT_EQ(Profile(), "[STATUS]\nVersion=2.5\nOpenCount=1\nLock=0\nOperation=0\n");
  EXPECT_EQ(TevUnlock(h), TEV_ERR_NOT_LOCKED);

  // The defaults of a fresh context, and the form of "no start time".
  TevHandle fresh = Open();
  ASSERT_NE(fresh, nullptr);
  ASSERT_EQ(TevLock(fresh), TEV_OK);
  // The first context is still open, so the count reads 2, and none of its options leak into what
  // the second one writes.
  EXPECT_EQ(Profile(), "[STATUS]\nVersion=2.5\nOpenCount=2\nLock=" + LockText(fresh) + "\nOperation=1\n" +
                           InfoSection("0", "",
                                       "HowToSend=1\nResolution=1\nDuplicate=1\nStartTime=-1\n"
                                       "TTI=1\nCompress=3\nLineType=1\n"));
}

TEST_F(LegacyLock, WhatEachContextMayDoWhileOneHoldsTheLock) {
  TevHandle holder = Open();
  TevHandle other = Open();
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(TevLock(holder), TEV_OK);
  // This snapshot is compared after all the refused calls and the setters of the other context.
  // Setters change only their own context, so even the accepted ones must leave the text as it is.
  const std::string profile = Profile();

  const std::pair<const char*, std::function<int32_t(TevHandle)>> setters[] = {
      {"TevHowToSend", [](TevHandle x) { return TevHowToSend(x, 2); }},
      {"TevCompress", [](TevHandle x) { return TevCompress(x, 1); }},
      {"TevResolution", [](TevHandle x) { return TevResolution(x, 2); }},
      {"TevTTI", [](TevHandle x) { return TevTTI(x, 2); }},
      {"TevLineType", [](TevHandle x) { return TevLineType(x, 3); }},
      {"TevDuplicate", [](TevHandle x) { return TevDuplicate(x, 2); }},
      {"TevStartTime", [](TevHandle x) { return TevStartTime(x, 1, 1200); }},
      {"TevSender", [](TevHandle x) { return TevSender(x, 1, "5550100"); }},
  };
  for (const auto& [name, set] : setters) {
    // The options were copied into the profile when the lock was taken, so the holder may not
    // change its own until it unlocks. The other context has nothing published and stays free to
    // change.
    EXPECT_EQ(set(holder), TEV_ERR_LOCKED) << name << " on the holder";
    EXPECT_EQ(set(other), TEV_OK) << name << " on another context of the process";
  }
  // Refused before the value is looked at.
  EXPECT_EQ(TevHowToSend(holder, 99), TEV_ERR_LOCKED);
  EXPECT_EQ(TevSender(holder, 999, nullptr), TEV_ERR_LOCKED);

  // There is one lock for the whole profile, so a second context of the same process is refused
  // just like the holder itself.
  EXPECT_EQ(TevLock(other), TEV_ERR_LOCKED);
  EXPECT_EQ(TevLock(holder), TEV_ERR_LOCKED) << "the holder cannot lock twice";
  // The code differs from that of an unlock when nobody holds the lock, which is
  // TEV_ERR_NOT_LOCKED.
  EXPECT_EQ(TevUnlock(other), TEV_ERR_HANDLE) << "not the holder";
  EXPECT_EQ(TevClose(holder), TEV_ERR_LOCKED);
  EXPECT_EQ(Profile(), profile) << "nothing refused touched the profile";

  EXPECT_EQ(TevClose(other), TEV_OK) << "closing a context that does not hold the lock";
  SetValue("STATUS", "Operation", "0");
  EXPECT_EQ(TevUnlock(holder), TEV_OK);
  EXPECT_EQ(TevClose(holder), TEV_OK);
  // Both handles are closed already, so TearDown must not try them again.
  legacy_.clear();
}

TEST_F(LegacyLock, ALockHeldElsewhereOnlyBlocksLocking) {
  TevHandle h = Open();
  ASSERT_NE(h, nullptr);
  SetValue("STATUS", "Lock", "-123456");  // another process's context
  // Any nonzero mark counts as taken, even one that matches no context here. The refusal comes
  // before any option is written, which the absent "PrintName" shows.
  EXPECT_EQ(TevLock(h), TEV_ERR_LOCKED);
  EXPECT_EQ(Value("TEVINFO", "PrintName"), "<absent>");
  EXPECT_EQ(TevCompress(h, 2), TEV_OK);
  EXPECT_EQ(TevUnlock(h), TEV_ERR_HANDLE);
  EXPECT_EQ(TevClose(h), TEV_OK);
  legacy_.clear();
  // Closing lowers the count and must leave a mark that belongs to someone else in place.
  EXPECT_EQ(Value("STATUS", "Lock"), "-123456");
}

// Handle values repeat across processes (the first block of a program gets
// the same value in every run), so "Lock" naming our value is not enough.
TEST_F(LegacyLock, AContextOfAnotherProcessWithTheSameHandleValueIsNotTheHolder) {
  TevHandle h = Open();
  ASSERT_NE(h, nullptr);
  SetValue("STATUS", "Lock", LockText(h).c_str());
  // With the driver's marker at 0, a pending driver cannot be what refuses the unlock below; only
  // the missing hold of this context can.
  SetValue("STATUS", "Operation", "0");
  // A setter asks whether this context took the lock, not just whether "Lock" holds its value, so
  // the matching number does not block it.
  EXPECT_EQ(TevResolution(h, 2), TEV_OK);
  EXPECT_EQ(TevSender(h, 1, "5550100"), TEV_OK);
  EXPECT_EQ(TevLock(h), TEV_ERR_LOCKED);
  EXPECT_EQ(TevUnlock(h), TEV_ERR_HANDLE) << "the other process's lock is not ours to release";
  EXPECT_EQ(Value("STATUS", "Lock"), LockText(h));
  EXPECT_EQ(TevClose(h), TEV_OK);
  legacy_.clear();

  // Our lock, released by a reset elsewhere.
  h = Open();
  ASSERT_NE(h, nullptr);
  // The foreign mark outlives the context closed above, so it has to be cleared before this
  // context can lock.
  SetValue("STATUS", "Lock", "0");
  ASSERT_EQ(TevLock(h), TEV_OK);
  // Deleting both sections leaves the profile as TevInitialize in another process would, while
  // this process still remembers taking the lock. The hold therefore needs both that memory and
  // the mark in the profile.
  DeleteSection("STATUS");
  DeleteSection("TEVINFO");
  EXPECT_EQ(TevResolution(h, 3), TEV_OK) << "the reset released the lock";
  EXPECT_EQ(TevUnlock(h), TEV_ERR_NOT_LOCKED);
  EXPECT_EQ(TevLock(h), TEV_OK);
  SetValue("STATUS", "Operation", "0");
  EXPECT_EQ(TevUnlock(h), TEV_OK);
  // The open count was deleted along with STATUS, and a close is refused when there is no count to
  // lower. Writing 1 lets this one bring it to 0.
  SetValue("STATUS", "OpenCount", "1");
  EXPECT_EQ(TevClose(h), TEV_OK);
  legacy_.clear();
}

TEST_F(LegacyLock, TheDriversCheckMatchesTaskAndDriverExactly) {
  // Before any open or reset in the process there is no profile to read.
  EXPECT_EQ(TevCheckLockProc(kDriver), 0);

  TevHandle h = Open();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(TevCheckLockProc(kDriver), 0) << "nothing locked yet";
  ASSERT_EQ(TevLock(h), TEV_OK);

  // The lock stays as it was taken, with the fixture's command line, while each case changes the
  // command line of the asking process or the driver name. An answer of 1 needs both to match.
  struct Case {
    const char* what;
    const char* command_line;
    const char* driver;
    int32_t answer;
  } cases[] = {
      {"the locking application and its driver", "\"C:\\Apps\\faxapp.exe\" -other", kDriver, 1},
      {"another driver", "\"C:\\Apps\\faxapp.exe\"", "KOVRA LF-8 (FAX) Driver", 0},
      {"driver name in other case", "\"C:\\Apps\\faxapp.exe\"", "kovra lf-7 (fax) driver", 0},
      {"driver name cut short", "\"C:\\Apps\\faxapp.exe\"", "KOVRA LF-7 (FAX)", 0},
      {"no driver name", "\"C:\\Apps\\faxapp.exe\"", nullptr, 0},
      {"another application", "C:\\Apps\\other.exe", kDriver, 0},
      // The profile gives the value back without its quotes, so both forms name one program.
      {"the same program without its quotes", "C:\\Apps\\faxapp.exe", kDriver, 1},
      {"only an opening quote", "\"C:\\Apps\\faxapp.exe", kDriver, 0},
      {"program name in other case", "\"C:\\APPS\\FAXAPP.EXE\"", kDriver, 0},
  };
  for (const Case& c : cases) {
    // The check looks at the command line anew on each call, so changing it here stands in for
    // another process asking.
    sim::SetCommandLine(c.command_line);
    EXPECT_EQ(TevCheckLockProc(c.driver), c.answer) << c.what;
  }

  // The last case left a program name in capitals, which would give 0 by itself; the original
  // command line makes the long task name the only reason for the next answer.
  sim::SetCommandLine("\"C:\\Apps\\faxapp.exe\" -job");
  // The stored text is 320 characters long: the 20 of the quoted program name and 300 more.
  SetValue("TEVINFO", "TaskName", (std::string(kTaskName) + std::string(300, 'x')).c_str());
  EXPECT_EQ(TevCheckLockProc(kDriver), 0) << "a task name too long to read whole never matches";
  SetValue("TEVINFO", "TaskName", kTaskName);
  EXPECT_EQ(TevCheckLockProc(kDriver), 1);

  SetValue("STATUS", "Operation", "0");
  ASSERT_EQ(TevUnlock(h), TEV_OK);
  EXPECT_EQ(TevCheckLockProc(kDriver), 0) << "the unlock took the options away";
}

// Each profile write of a lock, failed in turn.
TEST_F(LegacyLock, AFailedWriteDuringLockGives12) {
  TevHandle h = Open();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(TevSender(h, 1, "5550100"), TEV_OK);
  // A lock writes these keys first, then "Lock" as write 12 and "Operation" as write 13. The
  // options are thus in place before the mark that announces them.
  constexpr int kInfoKeys = 11;
  for (int n = 1; n <= kInfoKeys + 2; ++n) {
    SCOPED_TRACE("failing write " + std::to_string(n));
    // A failed lock leaves the keys it did write, so the section is cleared each round; otherwise
    // an old "LineType" would hide that its own write failed.
    DeleteSection("TEVINFO");
    sim::FailNth(sim::Op::PrivateProfileWriteString, n, 5);
    EXPECT_EQ(TevLock(h), TEV_ERR_LOCK_FAILED);
    EXPECT_EQ(tev::os::LastError(), TEV_LOCK_STORE_UNWRITABLE);
    sim::ClearFaults();
    // At write 13 the mark is already stored, so the call reports failure and yet the context
    // holds the lock. This round has to come last: its unlock leaves "Lock" at 0, where the other
    // rounds expect no key at all.
    const bool held = n == kInfoKeys + 2;  // only "Operation" failed
    EXPECT_EQ(Value("STATUS", "Lock"), held ? LockText(h) : "<absent>");
    // A failed key does not stop the ones after it. "LineType" is the eleventh and last, so it is
    // missing only when n is 11.
    EXPECT_EQ(Value("TEVINFO", "LineType"), n == kInfoKeys ? "<absent>" : "1") << "later keys are still written";
    EXPECT_EQ(TevTTI(h, 2), held ? TEV_ERR_LOCKED : TEV_OK);
    if (held) {
      EXPECT_EQ(TevUnlock(h), TEV_OK) << "no operation marker was set";
    }
    // The probe above set TTI to 2 in the rounds without a hold. In the held round this call works
    // only because the unlock came before it.
    ASSERT_EQ(TevTTI(h, 1), TEV_OK);
  }
  // The next lock rewrites the section whole.
  ASSERT_EQ(TevLock(h), TEV_OK);
  EXPECT_EQ(Value("TEVINFO", "SendList"), "5550100");
  EXPECT_EQ(Value("TEVINFO", "LineType"), "1");
  EXPECT_EQ(Value("STATUS", "Operation"), "1");
}

TEST_F(LegacyLock, WithoutTheProfileMutexNothingIsCountedOrLocked) {
  TevHandle h = Open();
  ASSERT_NE(h, nullptr);
  const std::string before = Profile();
  // Lock, close, open and reset each need the mutex to change the profile. Failing every creation
  // from the first on shows that none of them goes ahead without it.
  sim::FailFrom(sim::Op::MutexCreate, 1, 5);
  EXPECT_EQ(TevLock(h), TEV_ERR_LOCK_FAILED);
  EXPECT_EQ(TevClose(h), TEV_ERR_HANDLE) << "the count cannot be lowered safely";
  EXPECT_EQ(TevOpen(nullptr, nullptr), nullptr);
  EXPECT_EQ(TevInitialize(), 0);
  EXPECT_EQ(Profile(), before);
  sim::ClearFaults();

  // The lock is taken with the faults cleared, so that the failure below strikes the unlock alone.
  ASSERT_EQ(TevLock(h), TEV_OK);
  SetValue("STATUS", "Operation", "0");
  sim::FailFrom(sim::Op::MutexAcquire, 1, 5);
  EXPECT_EQ(TevUnlock(h), TEV_ERR_LOCK_FAILED);
  EXPECT_EQ(Value("STATUS", "Lock"), LockText(h));
  sim::ClearFaults();
  // The failed unlock changed nothing, so the same call succeeds once the mutex can be acquired
  // again, with the driver's marker still at 0.
  EXPECT_EQ(TevUnlock(h), TEV_OK);
}

// The profile's mutex is every user's; one of its name that another account
// made for itself alone is refused at once, with the reason, never waited for.
TEST_F(LegacyLock, AnotherAccountsProfileMutexIsRefusedWithItsReason) {
  TevHandle h = Open();
  ASSERT_NE(h, nullptr);
  const std::string before = Profile();
  sim::MakeForeignMutex(tev::legacy::kProfileMutexName, "S-1-5-21-9-9-9-1002", tev::os::Reach::User);
  // The open above acquired the mutex too, so the count starts over here to cover only the refused
  // calls.
  sim::ResetCallCount();
  EXPECT_EQ(TevLock(h), TEV_ERR_LOCK_FAILED);
  EXPECT_EQ(tev::os::LastError(), TEV_LOCK_MUTEX_REFUSED);
  EXPECT_EQ(TevOpen(nullptr, nullptr), nullptr);
  EXPECT_EQ(sim::CallCount(sim::Op::MutexAcquire), 0) << "no wait";
  EXPECT_EQ(Profile(), before);
  check_leaks_ = false;  // the context cannot be closed while the name is taken
}

// A lock that has to wait for another process's profile mutex is in the
// trace before its answer comes.
TEST_F(LegacyLock, ALockThatWaitsForTheProfileIsTracedAsStartedFirst) {
  TevHandle h = Open();
  ASSERT_NE(h, nullptr);
  const std::string path = tevtest::TraceToFile();
  sim::StopMutexHolder(tev::legacy::kProfileMutexName);
  EXPECT_EQ(TevLock(h), TEV_ERR_LOCK_FAILED);
  const std::string text = tevtest::ReadFile(path);
  // Tracing ends before the assertions, because a failed ASSERT leaves the test at once and would
  // skip it.
  tevtest::TraceOff();
  const size_t started = text.find(") started\n"), answer = text.find("! TevLock(");
  ASSERT_NE(started, std::string::npos) << text;
  EXPECT_LT(started, answer) << text;
  // Searching backward from the marker finds the call on the started line. It must also be the
  // first mention of the lock in the trace, so no earlier line speaks of it.
  EXPECT_EQ(text.rfind("TevLock(", started), text.find("TevLock(")) << "the lock's own line:\n" << text;
  check_leaks_ = false;  // the stopped holder keeps the context from closing
}

// What the lock cannot trust refuses the lock and the unlock (12) and leaves
// the profile alone, while the setters still answer: a process stopped while
// it holds the profile mutex (its end abandons the mutex to us), and a "Lock"
// beyond 32 bits (cut, "4294967296" would read as 0, a free lock).
TEST_F(LegacyLock, WhatTheLockCannotTrustRefusesLockAndUnlock) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    // These are the further calls that the same state must refuse; they run while it still lasts.
    // The bad mark has none, since it spoils only the lock and not the count.
    std::function<void(TevHandle)> also_refused;
    std::function<void()> recover;
    uint32_t reason;  // the refusals' last error
  };
  const Case cases[] = {
      {"a stopped holder of the profile mutex", [] { sim::StopMutexHolder(tev::legacy::kProfileMutexName); },
       [](TevHandle h) {
         // The refused close leaves the handle valid, which the rest of this round and the next
         // one rely on.
         EXPECT_EQ(TevClose(h), TEV_ERR_HANDLE);
         EXPECT_EQ(TevOpen(nullptr, nullptr), nullptr);
         EXPECT_EQ(TevInitialize(), 0);
       },
       [] { sim::EndMutexHolder(tev::legacy::kProfileMutexName); }, TEV_LOCK_MUTEX_BUSY},
      {"a mark beyond 32 bits", [] { SetValue("STATUS", "Lock", "4294967296"); }, [](TevHandle) {},
       [] { SetValue("STATUS", "Lock", "0"); }, TEV_LOCK_STORE_UNREADABLE},
  };
  TevHandle h = Open();
  ASSERT_NE(h, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    // The snapshot comes after the arrangement, because one case writes the profile itself.
    const std::string before = Profile();
    EXPECT_EQ(TevLock(h), TEV_ERR_LOCK_FAILED);
    EXPECT_EQ(tev::os::LastError(), c.reason);
    EXPECT_EQ(TevUnlock(h), TEV_ERR_LOCK_FAILED);
    EXPECT_EQ(tev::os::LastError(), c.reason);
    c.also_refused(h);
    EXPECT_EQ(TevResolution(h, 2), TEV_OK);
    EXPECT_EQ(Profile(), before);

    c.recover();
    // A full lock and unlock proves the recovery and leaves "Lock" at 0 for the next case.
    EXPECT_EQ(TevLock(h), TEV_OK);
    SetValue("STATUS", "Operation", "0");
    EXPECT_EQ(TevUnlock(h), TEV_OK);
  }
}

TEST_F(LegacyLock, AFailedReleaseKeepsTheLock) {
  TevHandle h = Open();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(TevLock(h), TEV_OK);
  SetValue("STATUS", "Operation", "0");
  // The fault hits the first write of the unlock and is then spent, so the retry at the end works
  // without clearing it.
  sim::FailNth(sim::Op::PrivateProfileWriteString, 1, 5);
  EXPECT_EQ(TevUnlock(h), TEV_ERR_LOCK_FAILED);
  EXPECT_EQ(tev::os::LastError(), TEV_LOCK_STORE_UNWRITABLE);
  EXPECT_EQ(Value("STATUS", "Lock"), LockText(h));
  // A context that failed to release still counts as the holder, so it cannot be closed and leave
  // the mark behind with no owner.
  EXPECT_EQ(TevClose(h), TEV_ERR_LOCKED);
  EXPECT_EQ(TevUnlock(h), TEV_OK);
}

TEST_F(LegacyLock, InitializeFreesTheProfileFromAnyState) {
  TevHandle h = Open();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(TevLock(h), TEV_OK);

  // The reset asks neither for the holder nor for the driver: it succeeds although this context
  // holds the lock and "Operation" is still 1.
  EXPECT_NE(TevInitialize(), 0);
  EXPECT_EQ(Profile(), "") << "lock, count, marker and options all gone";
  EXPECT_EQ(TevCheckLockProc(kDriver), 0);
  EXPECT_EQ(TevUnlock(h), TEV_ERR_NOT_LOCKED);
  // Had the process kept its memory of the hold, this mark would make the context look like the
  // holder again, and the setter would answer TEV_ERR_LOCKED.
  SetValue("STATUS", "Lock", LockText(h).c_str());  // a same-valued context of another process locks
  EXPECT_EQ(TevResolution(h, 2), TEV_OK) << "the reset ended this context's hold";
  EXPECT_EQ(TevUnlock(h), TEV_ERR_HANDLE);
  DeleteSection("STATUS");
  EXPECT_EQ(TevLock(h), TEV_OK) << "the profile is free again";
  SetValue("STATUS", "Operation", "0");
  EXPECT_EQ(TevUnlock(h), TEV_OK);

  // The count went with the reset, so this context can no longer be counted out.
  EXPECT_EQ(TevClose(h), TEV_ERR_HANDLE);
  // A count of 1 is put back by hand so that the close has something to lower.
  SetValue("STATUS", "OpenCount", "1");
  EXPECT_EQ(TevClose(h), TEV_OK);
  legacy_.clear();
}

TEST_F(LegacyLock, InitializeReportsAFailedDeletion) {
  TevHandle h = Open();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(TevLock(h), TEV_OK);
  // The reset deletes two sections, and n picks which deletion fails. Either failure makes the
  // answer 0, and a later call without faults finishes the job.
  for (int n : {1, 2}) {
    SCOPED_TRACE("failing deletion " + std::to_string(n));
    sim::FailNth(sim::Op::PrivateProfileDeleteSection, n, 5);
    EXPECT_EQ(TevInitialize(), 0);
    sim::ClearFaults();
  }
  EXPECT_NE(TevInitialize(), 0);
  EXPECT_EQ(Profile(), "");
  legacy_.clear();
  SetValue("STATUS", "OpenCount", "1");
  EXPECT_EQ(TevClose(h), TEV_OK);
}

TEST_F(LegacyLock, InitializeWorksBeforeAnyOpen) {
  // These values stand for what other processes left behind: a foreign mark, five counted opens
  // and a task name.
  SetValue("STATUS", "Lock", "77");
  SetValue("STATUS", "OpenCount", "5");
  SetValue("TEVINFO", "TaskName", kTaskName);
  EXPECT_NE(TevInitialize(), 0);
  EXPECT_EQ(Profile(), "");
  TevHandle h = Open();
  ASSERT_NE(h, nullptr);
  // The count starts over at 1; it would be 6 if the old 5 had survived the reset.
  EXPECT_EQ(Value("STATUS", "OpenCount"), "1");
  // The lock is still held when the test ends, and CloseLegacy releases it.
  EXPECT_EQ(TevLock(h), TEV_OK);
}

}  // namespace
