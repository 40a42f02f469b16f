// Why an open or a driver check failed: the reason each leaves as the last
// error, and TevOpen's choice between the legacy road's reason and the
// printer road's.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "contract/objects.h"
#include "legacy/legacy.h"
#include "platform/os.h"
#include "support/fixture.h"
#include "tevapi.h"
#include "tevapi_text.h"

namespace sim = tev::sim;
using tevtest::SimTest;

namespace {

class OpenReasons : public SimTest {};

constexpr char kPrinter[] = "Office Fax";

TEST_F(OpenReasons, EachRefusedOpenLeavesItsReason) {
  const std::string too_long(238, 'q');
  // 3 + 300 + 4 characters make 307, well over the 259 that a task name can take.
  const std::string long_program = "C:\\" + std::string(300, 'p') + ".exe";
  struct Case {
    const char* what;
    // Runs on a fresh machine that already has the supported printer, so it only has to describe
    // what is wrong.
    std::function<void()> arrange;
    const char* name;
    unsigned long reason;
    bool driver_check_fails;  // TevCheckPrinterDriver answers 0 with the same reason
  } cases[] = {
      {"no name", [] {}, nullptr, TEV_OPEN_BAD_NAME, true},
      {"an empty name", [] {}, "", TEV_OPEN_BAD_NAME, true},
      {"a name longer than the store path takes", [] {}, too_long.c_str(), TEV_OPEN_BAD_NAME, true},
      {"no such printer", [] {}, "Office Fxa", TEV_OPEN_NO_PRINTER, true},
      {"a driver that no row names", [] { sim::AddPrinter("Laser", "Some Laser Driver"); }, "Laser",
       TEV_OPEN_NOT_FAX_DRIVER, true},
      {"no table beside the library", [] { std::remove((sim::LibraryDir() + "/tevdrivers.txt").c_str()); },
       kPrinter, TEV_OPEN_NO_DRIVER_TABLE, true},
      {"a table that cannot be read", [] { sim::FailFrom(sim::Op::FileTimeAndSize, 1, 5); }, kPrinter,
       TEV_OPEN_TABLE_UNREADABLE, true},
      {"the printer's information cannot be read", [] { sim::FailFrom(sim::Op::PrinterGetInfo2, 1, 5); }, kPrinter,
       TEV_OPEN_PRINTER_UNREADABLE, true},
      {"no memory for it", [] { sim::FailFrom(sim::Op::MemAlloc, 1, 8); }, kPrinter, TEV_OPEN_NO_MEMORY, true},
      {"32768 contexts open", [] { SetStoreDword(kPrinter, "OpenCount", 0x8000); }, kPrinter, TEV_OPEN_TOO_MANY,
       false},
      {"a count that is no number", [] { SetStoreString(kPrinter, "OpenCount", "3"); }, kPrinter,
       TEV_OPEN_STORE_UNREADABLE, false},
      // The first write is "Version", whose failure the open does not look at.
      {"a count that cannot be written", [] { sim::FailFrom(sim::Op::RegSetValue, 2, 5); }, kPrinter,
       TEV_OPEN_STORE_UNWRITABLE, false},
      {"a program path too long for the task name", [&] { sim::SetCommandLine(long_program + " -job"); }, kPrinter,
       TEV_OPEN_TASK_NAME_TOO_LONG, false},
      {"another account's mutex of the printer's name",
       [] { sim::MakeForeignMutex(tev::contract::PrinterMutexName(kPrinter), "S-1-5-21-9-9-9-1002", tev::os::Reach::User); },
       kPrinter, TEV_OPEN_MUTEX_REFUSED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a new machine, because stores, tables and printers changed by one
    // case would give the next a different reason.
    NewMachine();
    AddFaxPrinter(1, kPrinter);
    c.arrange();
    // Clears the last error, so that the reason found below must have been set by this open and
    // cannot be left over from an earlier call.
    tev::os::SetLastError(0);
    EXPECT_EQ(TevOpenEx(c.name), nullptr);
    EXPECT_EQ(tev::os::LastError(), c.reason);
    EXPECT_NE(TevOpenFailureText(c.reason), nullptr) << "every reason has its words";
    // Cleared again, since the driver check would otherwise seem to give the reason that the open
    // left behind.
    tev::os::SetLastError(0);
    // The check looks at the name, the table and the printer's information. The count, the command
    // line and the mutex matter to an open alone, so in those cases it still answers 1.
    EXPECT_EQ(TevCheckPrinterDriver(c.name), c.driver_check_fails ? 0 : 1);
    if (c.driver_check_fails) EXPECT_EQ(tev::os::LastError(), c.reason);
    // FailFrom goes on failing from the given call onwards, so it has to be lifted before anything
    // else is asked of the machine.
    sim::ClearFaults();
    EXPECT_EQ(sim::OpenPrinterHandles(kPrinter), 0) << "nothing left open";
  }
}

TEST_F(OpenReasons, AStoppedHolderOfThePrintersMutexIsTold) {
  AddFaxPrinter(1, kPrinter);
  const std::string mutex = tev::contract::PrinterMutexName(kPrinter);
  // The holder neither releases the mutex nor ends, so the open has to give up waiting and say
  // that the mutex is busy.
  sim::StopMutexHolder(mutex);
  EXPECT_EQ(TevOpenEx(kPrinter), nullptr);
  EXPECT_EQ(tev::os::LastError(), TEV_OPEN_MUTEX_BUSY);
  // Once the holder has ended, the mutex counts as abandoned. The next open must take it over and
  // not treat that as an error.
  sim::EndMutexHolder(mutex);
  TevHandle h = TevOpenEx(kPrinter);
  ASSERT_NE(h, nullptr) << "the abandoned mutex serves again";
  EXPECT_EQ(TevClose(h), TEV_OK);
}

// The one TEV_ERR_LOCKED of a close is the context's own lock, and it says so.
TEST_F(OpenReasons, ACloseRefusedForItsOwnLockSaysWhose) {
  TevHandle h = OpenFax(1, kPrinter);
  ASSERT_EQ(TevLock(h), TEV_OK);
  // The successful TevLock may have left any value here, so it is cleared before the refusal under
  // test.
  tev::os::SetLastError(0);
  EXPECT_EQ(TevClose(h), TEV_ERR_LOCKED);
  EXPECT_EQ(tev::os::LastError(), TEV_LOCK_HELD_BY_THIS);
  EXPECT_EQ(TevUnlock(h), TEV_OK);
}

// TevOpen tries the legacy road first. A legacy printer that road refuses
// is no printer of the table either, so the legacy road's reason is kept;
// any other default printer tells the printer road's.
TEST_F(OpenReasons, TevOpenTellsTheReasonOfTheRoadThatFits) {
  constexpr char kLegacy[] = "Legacy Fax";
  struct Case {
    const char* what;
    std::function<void()> arrange;
    unsigned long reason;
  } cases[] = {
      {"no default printer", [] { sim::SetUserProfileString("windows", "device", std::nullopt); },
       TEV_OPEN_NO_DEFAULT_PRINTER},
      {"a default printer that is no fax printer",
       [] {
         // Both steps are needed: the printer must exist and must also replace the legacy printer
         // as the default, so that TevOpen gets past the name and fails on the driver.
         sim::AddPrinter("Laser", "Some Laser Driver");
         sim::SetUserProfileString("windows", "device", "Laser,winspool,Ne00:");
       },
       TEV_OPEN_NOT_FAX_DRIVER},
      {"a legacy printer whose profile counts 32768 contexts",
       [&] { tev::os::PrivateProfileWriteString("STATUS", "OpenCount", "32768", tev::legacy::IniPath().c_str()); },
       TEV_OPEN_TOO_MANY},
      {"a legacy printer whose driver gives no device settings", [&] { sim::SetDevModeSize(kLegacy, -1); },
       TEV_OPEN_PRINTER_UNREADABLE},
      {"another process stopped holding the profile's mutex",
       [] { sim::StopMutexHolder(tev::legacy::kProfileMutexName); }, TEV_OPEN_MUTEX_BUSY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine();
    // The legacy code keeps state for the whole process, which a new machine does not clear.
    // Without this call a case would go on with what the case before it had set up.
    tev::legacy::ForgetProcessState();
    sim::AddPrinter(kLegacy, "KOVRA LF-7 (FAX) Driver");
    sim::SetUserProfileString("windows", "device", std::string(kLegacy) + ",winspool,Ne00:");
    // Comes before arrange, because one case writes its count of 32768 to the file that IniPath
    // names.
    tev::legacy::ComputeIniPath();
    c.arrange();
    tev::os::SetLastError(0);
    // The printer comes from the profile entry set above and not from an argument, so a case
    // changes that entry if it wants another printer.
    EXPECT_EQ(TevOpen(nullptr, nullptr), nullptr);
    EXPECT_EQ(tev::os::LastError(), c.reason);
    // Called for every case, including those that stopped no holder, so that no later case waits
    // for this mutex.
    sim::EndMutexHolder(tev::legacy::kProfileMutexName);
  }
  // Leaves no legacy state behind for tests that run later in the same process.
  tev::legacy::ForgetProcessState();
}

}  // namespace
