// Opening and closing printer contexts, the open count, handle validation.
// The entry callback is declared for the library's own tests only.
#define TEVAPI_DECLARE_ENTRY
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/driver_table.h"
#include "base/handles.h"
#include "job/test_access.h"
#include "platform/os.h"
#include "support/fixture.h"
#include "tevapi.h"

namespace sim = tev::sim;
using tevtest::SimTest;

namespace {

// Goes through uintptr_t because a 64-bit pointer cannot be cast straight to a 32-bit integer,
// then drops the upper half: 0x100000010 becomes 0x10. The "Lock" value in the store is a 32-bit
// number, so this half is what the tests write there and compare with.
uint32_t Low32(TevHandle h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }

class OpenClose : public SimTest {};

TEST_F(OpenClose, OpenCreatesTheStoreAndCloseLowersTheCount) {
  std::string printer = AddFaxPrinter(3);
  // Guards the checks below: if the key were there already, finding it after the open would not
  // show that the open had made it.
  ASSERT_FALSE(sim::KeyExists(StorePath(printer)));

  TevHandle h = TevOpenEx(printer.c_str());
  ASSERT_NE(h, nullptr);
  // 0xFFFFFFFF is the largest 32-bit number, so code that squeezed a handle into 32 bits would
  // lose part of it and fail in these tests.
  EXPECT_GT(reinterpret_cast<uintptr_t>(h), 0xFFFFFFFFull) << "sim handles sit above 32 bits";
  EXPECT_EQ(StoreString(printer, "Version"), "2.5");
  // Three characters and their terminator make 4 bytes, so this pins down that the terminator is
  // stored with the text, which the string comparison alone would not show.
  EXPECT_EQ(sim::GetRegValue(StorePath(printer), "Version")->data.size(), 4u);
  EXPECT_EQ(StoreDword(printer, "OpenCount"), 1u);

  TevHandle second = TevOpenEx(printer.c_str());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(StoreDword(printer, "OpenCount"), 2u);

  // The two contexts share one count. The first one opened goes first here, and the count still
  // reaches 0 by way of 1, so the order of closing does not matter.
  EXPECT_EQ(TevClose(h), TEV_OK);
  EXPECT_EQ(TevClose(second), TEV_OK);
  EXPECT_EQ(StoreDword(printer, "OpenCount"), 0u);
  // The last close lowers the count but leaves the key, with its other values, in the store.
  EXPECT_TRUE(sim::KeyExists(StorePath(printer)));
  EXPECT_EQ(sim::OpenPrinterHandles(printer), 0);
  EXPECT_EQ(TevClose(h), TEV_ERR_HANDLE) << "a closed handle designates nothing";
}

TEST_F(OpenClose, ContextStartsWithTheDefaults) {
  TevHandle h = OpenFax(5);
  tev::base::ContextLock ctx(h);
  // Has to hold before the fields are read: the lock gives access to the context only if the
  // handle was accepted, and ASSERT ends the test otherwise.
  ASSERT_TRUE(ctx);
  EXPECT_STREQ(ctx->TaskName, "C:\\Apps\\faxapp.exe");
  EXPECT_EQ(ctx->HowToSend, 1);
  EXPECT_EQ(ctx->Resolution, 2);
  EXPECT_EQ(ctx->Duplicate, 1);
  EXPECT_EQ(ctx->StartTime, -1);
  EXPECT_EQ(ctx->TTI, 1);
  EXPECT_EQ(ctx->Compress, 3);
  EXPECT_EQ(ctx->LineType, 1);
  EXPECT_EQ(ctx->Send, 0);
  EXPECT_EQ(ctx->MultiJob, 2);
  EXPECT_EQ(ctx->Kind, TEV_KIND_PRINTER);
  // The 5 given to OpenFax shows up twice, as the family here and in the printer name "Fax 5"
  // below.
  EXPECT_EQ(ctx->Family, 5);
  EXPECT_EQ(ctx->SelfHandle, h);
  EXPECT_STREQ(ctx->PrinterName, "Fax 5");
  // A fresh context owns no buffers. All four owned pointers start as null, so whatever frees them
  // can tell an unused one from one that was filled.
  EXPECT_EQ(ctx->owned.HeaderBuffer, nullptr);
  EXPECT_EQ(ctx->owned.OptionsBuffer, nullptr);
  EXPECT_EQ(ctx->owned.RecordsBuffer, nullptr);
  EXPECT_EQ(ctx->owned.AssembledTicket, nullptr);
}

TEST_F(OpenClose, RefusedOpensLeaveNothingOpen) {
  sim::AddPrinter("Plain Printer", "Some Laser Driver");
  // The two lengths sit on either side of the limit. Both printers exist with a supported driver,
  // so only the length of the name can make the second open fail.
  AddFaxPrinter(1, std::string(237, 'p'));
  AddFaxPrinter(1, std::string(238, 'q'));
  struct Case {
    const char* what;
    const char* name;
    bool opens;
  } cases[] = {
      {"null name", nullptr, false},
      {"no such printer", "Nobody", false},
      {"driver not in the table", "Plain Printer", false},
      {"237 characters fit the store path", std::string(237, 'p').c_str(), true},
      {"238 characters do not", std::string(238, 'q').c_str(), false},
  };
  std::string long_ok(237, 'p'), long_bad(238, 'q');
  // The pointers that the last two rows took from temporaries ended with the declaration above.
  // They are replaced by strings that live to the end of the test, and this must happen before the
  // loop reads any name.
  cases[3].name = long_ok.c_str();
  cases[4].name = long_bad.c_str();
  for (const Case& c : cases) {
    TevHandle h = TevOpenEx(c.name);
    EXPECT_EQ(h != nullptr, c.opens) << c.what;
    if (h) {
      EXPECT_EQ(TevClose(h), TEV_OK);
    }
    // Runs after each case rather than once at the end, so that a handle or block left over is
    // reported together with the case that left it.
    CheckNoLeaks();
  }
  // A refusal must come before the store is touched: neither the unsupported printer nor the
  // overlong name may get a key.
  EXPECT_FALSE(sim::KeyExists(StorePath("Plain Printer")));
  EXPECT_FALSE(sim::KeyExists(StorePath(long_bad)));
  EXPECT_EQ(sim::OpenPrinterHandles("Plain Printer"), 0);
  EXPECT_EQ(TevCheckPrinterDriver("Plain Printer"), 0);
  EXPECT_EQ(TevCheckPrinterDriver(long_ok.c_str()), 1);
  // The queries take the names the open takes, and measure no further.
  EXPECT_EQ(TevCheckPrinterDriver(long_bad.c_str()), 0);
  EXPECT_EQ(sim::OpenPrinterHandles(long_bad), 0);
  EXPECT_EQ(TevCheckPrinterDriver(nullptr), 0);
  EXPECT_EQ(sim::OpenPrinterHandles(long_ok), 0) << "the driver check closes its printer";
}

TEST_F(OpenClose, DriverNamesMatchWholeAndCaseSensitive) {
  // The row's name needs at least one capital letter. Without one, "Lower" would carry the very
  // same driver name and be accepted.
  std::string exact = tevtest::DriverNameOfRow(21);
  std::string lower = exact;
  // The cast to unsigned char keeps std::tolower defined, since a negative char other than EOF is
  // not a valid argument.
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  sim::AddPrinter("Exact", exact);
  sim::AddPrinter("Lower", lower);
  // Trailing blanks are cut from the rows of the table, not from the printer's driver name, so one
  // extra blank here is enough to make the names differ.
  sim::AddPrinter("Longer", exact + " ");
  EXPECT_EQ(TevCheckPrinterDriver("Exact"), 1);
  EXPECT_EQ(TevCheckPrinterDriver("Lower"), 0);
  EXPECT_EQ(TevCheckPrinterDriver("Longer"), 0);
}

TEST_F(OpenClose, MissingDriverTableSupportsNothing) {
  std::string printer = AddFaxPrinter(1);
  // Deleted after the printer was added, so its driver name is one the table did contain. The
  // missing file alone makes both calls below refuse.
  std::remove((sim::LibraryDir() + "/tevdrivers.txt").c_str());
  EXPECT_EQ(TevOpenEx(printer.c_str()), nullptr);
  EXPECT_EQ(TevCheckPrinterDriver(printer.c_str()), 0);
}

TEST(DriverTable, RowsAsEditorsWriteThem) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> rows;
  };
  // Three rows more than the 37 that are kept, which shows that the surplus is dropped and does
  // not make the whole table fail.
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "row\n";
  // Literals are split after \xBF because a hex escape swallows every hex digit that follows, and
  // "a" and "b" are hex digits. Note the pair of CR cases: in "a\r\r\nb" the CRs belong to the LF
  // and form one line end, while in "a\r\rc" no LF follows, so each CR ends a row and an empty one
  // lies between.
  const Case cases[] = {
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"CR alone", "a\rb\r", {"a", "b"}},
      {"CR CR LF is one line end", "a\r\r\nb\r\r\n", {"a", "b"}},
      {"line ends mixed", "a\nb\r\nc\rd\r\r\ne", {"a", "b", "c", "d", "e"}},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF" "a\r\nb\r\n", {"a", "b"}},
      {"a mark later on is part of the row", "a\n\xEF\xBB\xBF" "b\n", {"a", "\xEF\xBB\xBF" "b"}},
      {"trailing blanks and tabs", "a \t \r\nb\t\nc  ", {"a", "b", "c"}},
      {"leading blanks are part of the name", " a\n", {" a"}},
      {"empty rows keep their place", "a\n\nc\n", {"a", "", "c"}},
      {"empty rows between lone CRs too", "a\r\rc\r", {"a", "", "c"}},
      {"no line end after the last row", "a\nb", {"a", "b"}},
      {"empty file", "", {}},
      {"at most 37 rows", forty, std::vector<std::string>(37, "row")},
  };
  for (const Case& c : cases) EXPECT_EQ(tev::contract::ParseDriverTable(c.bytes), c.rows) << c.what;
}

// The fixture's table as a Windows editor may save it: the row numbers, and
// so the families, stay those of the plain table.
TEST_F(OpenClose, TableSavedByAnEditorKeepsItsRows) {
  // Binary mode writes the mark and the lone CRs byte for byte, and trunc discards the fixture's
  // own table.
  std::ofstream table(sim::LibraryDir() + "/tevdrivers.txt", std::ios::binary | std::ios::trunc);
  table << "\xEF\xBB\xBF";
  // Every row gets a trailing blank, a tab and a lone CR, so the parser has to strip the first two
  // and split at the third for the names to match.
  for (int row = 0; row < tev::contract::kSupportedDriverRows; ++row) table << tevtest::DriverNameOfRow(row) << " \t\r";
  // Closing flushes the stream. Until then the library could read a table that is only partly on
  // disk.
  table.close();
  // Row 0 would be spoiled by a byte-order mark left in place, and row 36, the last of the 37,
  // would move if any line end counted twice.
  for (int row : {0, 21, 36}) {
    sim::AddPrinter("Row " + std::to_string(row), tevtest::DriverNameOfRow(row));
    tev::base::DriverMatch match = tev::base::MatchFaxDriver(("Row " + std::to_string(row)).c_str());
    EXPECT_EQ(match.row, row);
    // The match hands over an open printer along with the row number, and the caller has to close
    // it.
    if (match.printer) tev::os::PrinterClose(match.printer);
  }
}

TEST_F(OpenClose, TableIsReadAgainOnlyWhenItsTimeOrSizeChanges) {
  const std::string path = sim::LibraryDir() + "/tevdrivers.txt";
  std::string printer = AddFaxPrinter(1);
  // Makes the library read the table once. The steps below depend on that reading being
  // remembered.
  ASSERT_EQ(TevCheckPrinterDriver(printer.c_str()), 1);
  const auto written = std::filesystem::last_write_time(path);
  // Replaces row 0 and keeps rows 1 to 36 as they were. The printer's driver is the one in row 0,
  // so the answer of the check tells which version of the table was used.
  auto rewrite = [&](const std::string& row0) {
    std::ofstream table(path, std::ios::binary | std::ios::trunc);
    table << row0 << "\r\n";
    for (int row = 1; row < tev::contract::kSupportedDriverRows; ++row) table << tevtest::DriverNameOfRow(row) << "\r\n";
  };

  // Another name of the same length, the time set back: the table read before still serves.
  std::string other = tevtest::DriverNameOfRow(0);
  // Changes one character and keeps the length, so the file size stays the same and cannot give
  // the change away.
  other.back() = 'X';
  rewrite(other);
  // Has to come after the rewrite, because writing the file gives it a new time.
  std::filesystem::last_write_time(path, written);
  EXPECT_EQ(TevCheckPrinterDriver(printer.c_str()), 1);
  std::filesystem::last_write_time(path, written + std::chrono::seconds(1));
  EXPECT_EQ(TevCheckPrinterDriver(printer.c_str()), 0) << "a new time";
  // Two blanks add two bytes, but the parser cuts them off, so the driver is supported again as
  // soon as the new size is noticed. The time is put back to the one seen at the previous check,
  // leaving the size as the only difference.
  rewrite(tevtest::DriverNameOfRow(0) + "  ");  // a new size, the old time
  std::filesystem::last_write_time(path, written + std::chrono::seconds(1));
  EXPECT_EQ(TevCheckPrinterDriver(printer.c_str()), 1) << "a new size";

  // One look at the file fails. The check after it succeeds, so a passing failure is not
  // remembered as an empty table.
  sim::FailNth(sim::Op::FileTimeAndSize, 1, 5);
  EXPECT_EQ(TevCheckPrinterDriver(printer.c_str()), 0) << "a table that cannot be looked at is no table";
  EXPECT_EQ(TevCheckPrinterDriver(printer.c_str()), 1);
}

TEST_F(OpenClose, FamilyFollowsTheTableRow) {
  // Row ranges to families, written out the way the driver table documents them.
  const std::pair<std::vector<int>, uint16_t> rows[] = {
      {{0, 1}, 1},          {{2, 3}, 2},        {{4, 13}, 8},     {{5, 6}, 32},     {{7, 8}, 4},
      {{9}, 128},           {{10}, 256},        {{11, 12, 14, 18}, 64},             {{15, 16}, 1024},
      {{17}, 2048},         {{19, 20}, 8192},   {{21, 22}, 3},    {{23, 24}, 5},    {{25, 26}, 6},
      {{27, 31}, 9},        {{28}, 10},         {{29, 30}, 11},   {{32}, 13},       {{33}, 14},
      {{34}, 15},           {{35, 36}, 17},     {{-1, 37, 1000}, 1}};
  // The lists hold single rows, not the ends of ranges: {4, 13} stands for rows 4 and 13, while
  // row 10 between them belongs to family 256. Together they cover all rows from 0 to 36. The last
  // list lies outside the table, and -1, 37 and 1000 fall back to family 1.
  for (const auto& [list, family] : rows)
    for (int row : list) EXPECT_EQ(tev::contract::FamilyOfRow(row), family) << "row " << row;
}

TEST_F(OpenClose, OpenCountLimit) {
  std::string printer = AddFaxPrinter(1);
  // One below the limit: this open takes the count to 32768, the highest value allowed, and the
  // next one is refused without changing it.
  SetStoreDword(printer, "OpenCount", 32767);
  TevHandle h = TevOpenEx(printer.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(StoreDword(printer, "OpenCount"), 32768u);
  EXPECT_EQ(TevOpenEx(printer.c_str()), nullptr);
  EXPECT_EQ(StoreDword(printer, "OpenCount"), 32768u);
  EXPECT_EQ(TevClose(h), TEV_OK);
  EXPECT_EQ(StoreDword(printer, "OpenCount"), 32767u);
}

TEST_F(OpenClose, CloseRefusals) {
  TevHandle h = OpenFax(1);
  const std::string printer = "Fax 1";

  ASSERT_EQ(TevLock(h), TEV_OK);
  EXPECT_EQ(TevClose(h), TEV_ERR_LOCKED) << "the lock holder cannot close";
  ASSERT_EQ(TevUnlock(h), TEV_OK);
  // Puts a mark in "Lock" that differs from this context's own. The close is then not refused as
  // locked but goes on to the count, which is why the answer becomes TEV_ERR_HANDLE.
  SetStoreDword(printer, "Lock", Low32(h) + 1);
  SetStoreDword(printer, "OpenCount", 0);
  EXPECT_EQ(TevClose(h), TEV_ERR_HANDLE) << "a count of 0 cannot be lowered";
  EXPECT_EQ(tev::job::ValidateHandle(h), TEV_OK) << "the context stays open";

  SetStoreDword(printer, "OpenCount", 1);
  // The first registry write of the close is the one that lowers the count. When it fails, the
  // count stays at 1 and the printer handle stays open, so the caller can try again.
  sim::FailNth(sim::Op::RegSetValue, 1, 5);
  EXPECT_EQ(TevClose(h), TEV_ERR_HANDLE) << "a failed count write keeps the context";
  EXPECT_EQ(StoreDword(printer, "OpenCount"), 1u);
  EXPECT_EQ(sim::OpenPrinterHandles(printer), 1);

  SetStoreDword(printer, "Lock", 0);
  // The same context, refused three times by now, still closes normally once nothing stands in the
  // way.
  EXPECT_EQ(TevClose(h), TEV_OK);
  EXPECT_EQ(sim::OpenPrinterHandles(printer), 0);
}

// Handle values repeat across processes, so the mark in "Lock" may be that of
// another process's context with the same value: only the context that
// published the ticket is the holder.
TEST_F(OpenClose, MarkWithoutTicketIsNotTheHolder) {
  TevHandle h = OpenFax(5);
  // Writes the context's own mark without TevLock, so no ticket is published. That imitates a
  // holder in another process whose handle happens to have the same low half.
  SetStoreDword("Fax 5", "Lock", Low32(h));
  EXPECT_EQ(TevEndMultiJob(h, 0), TEV_ERR_HANDLE);
  EXPECT_EQ(TevUnlock(h), TEV_ERR_HANDLE);
  EXPECT_EQ(TevLock(h), TEV_ERR_LOCKED) << "the printer is held all the same";
  // The refused TevLock must not have created a device context before it noticed that the printer
  // was held.
  EXPECT_TRUE(sim::DeviceContexts().empty());
  EXPECT_EQ(StoreDword("Fax 5", "Lock"), Low32(h)) << "the other holder keeps its lock";
  // Unlike a real holder, which gets TEV_ERR_LOCKED, this context may close, because the lock is
  // not its own.
  EXPECT_EQ(TevClose(h), TEV_OK);
}

TEST_F(OpenClose, CloseAfterForcedUnlockWithdrawsTheTicket) {
  TevHandle h = OpenFax(3);
  ASSERT_EQ(TevLock(h), TEV_OK);
  ASSERT_EQ(sim::Live(sim::Resource::Mapping), 1);
  // Takes the lock away from its holder, so the close below is no longer refused. When it returns,
  // the mapping counted above and the delete-on-close files must be gone.
  ASSERT_EQ(TevForcedUnlock(h), TEV_OK);
  EXPECT_EQ(TevClose(h), TEV_OK);
  EXPECT_EQ(sim::Live(sim::Resource::Mapping), 0);
  EXPECT_EQ(sim::OpenDeleteOnCloseFiles(), 0);
}

// Every failable platform call of an open is made to fail in turn: the open
// either fails cleanly (nothing left open, no count) or succeeds.
TEST_F(OpenClose, EveryFailureDuringOpenIsClean) {
  std::string printer = AddFaxPrinter(3);
  // Set to zero directly before the open, so that the calls made while adding the printer are not
  // counted.
  sim::ResetCallCount();
  TevHandle probe = TevOpenEx(printer.c_str());
  ASSERT_NE(probe, nullptr);
  // Read before the probe is closed, because the close makes calls of its own that would be added.
  const int calls = sim::CallCount();
  // A floor for the loop below: if the count were wrongly near 0, the test would pass with hardly
  // any failure tried.
  ASSERT_GT(calls, 8) << "an open makes its spooler, memory, mutex and registry calls";
  ASSERT_EQ(TevClose(probe), TEV_OK);

  for (int k = 1; k <= calls; ++k) {
    // Gives each round the same start, so a count left wrong by one round does not spoil the next.
    SetStoreDword(printer, "OpenCount", 0);
    sim::FailCall(k, 31);
    TevHandle h = TevOpenEx(printer.c_str());
    // Has to be read straight after the open, since any later platform call would replace it in
    // the messages.
    sim::Op op = sim::LastOp();
    // Lifts the fault before the checks and the close. An open may end with fewer than k calls,
    // and the fault would then strike the close instead.
    sim::ClearFaults();
    if (h) {
      EXPECT_EQ(StoreDword(printer, "OpenCount"), 1u) << "call " << k << " " << sim::OpName(op);
      EXPECT_EQ(TevClose(h), TEV_OK);
    } else {
      EXPECT_EQ(StoreDword(printer, "OpenCount").value_or(0), 0u) << "call " << k << " " << sim::OpName(op);
    }
    EXPECT_EQ(sim::Live(sim::Resource::Block), 0) << "call " << k << " " << sim::LiveSummary();
    EXPECT_EQ(sim::OpenPrinterHandles(printer), 0) << "call " << k << " " << sim::OpName(op);
    CheckNoLeaks();
  }
}

TEST_F(OpenClose, FailedCountWriteGivesNull) {
  std::string printer = AddFaxPrinter(1);
  sim::FailNth(sim::Op::RegSetValue, 2, 5);  // "Version" first, then "OpenCount"
  EXPECT_EQ(TevOpenEx(printer.c_str()), nullptr);
  EXPECT_EQ(StoreString(printer, "Version"), "2.5") << "the version stays written";
  // Checks for absence rather than for 0: a count of 0 would mean that something had been written
  // after all.
  EXPECT_FALSE(StoreDword(printer, "OpenCount").has_value());
  // Now the first allocation fails, and the printer opened on the way must be closed again.
  sim::FailNth(sim::Op::MemAlloc, 1, 8);
  EXPECT_EQ(TevOpenEx(printer.c_str()), nullptr);
  EXPECT_EQ(sim::OpenPrinterHandles(printer), 0);
}

// A count that is there but cannot be read is not a missing one: taking it
// for 0 would write 1 over the contexts still open.
TEST_F(OpenClose, UnreadableCountRefusesTheOpen) {
  std::string printer = AddFaxPrinter(1);
  SetStoreDword(printer, "OpenCount", 5);
  sim::FailNth(sim::Op::RegQueryValue, 1, 31);
  EXPECT_EQ(TevOpenEx(printer.c_str()), nullptr);
  EXPECT_EQ(StoreDword(printer, "OpenCount"), 5u);
  EXPECT_EQ(sim::OpenPrinterHandles(printer), 0);

  // Missing: counts as 0.
  sim::DeleteRegValue(StorePath(printer), "OpenCount");
  TevHandle h = TevOpenEx(printer.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(StoreDword(printer, "OpenCount"), 1u);
  EXPECT_EQ(TevClose(h), TEV_OK);
}

// A count that is no number is not a count at all: neither the open nor the
// close may go on from it, and it stays as it was for whoever can read it.
TEST_F(OpenClose, CountThatIsNoNumberRefusesOpenAndClose) {
  std::string printer = AddFaxPrinter(1);
  // Opened while the count is still sound, because the loop needs a live context whose close can
  // be refused.
  TevHandle h = TevOpenEx(printer.c_str());
  ASSERT_NE(h, nullptr);
  for (const tevtest::MisfitNumber& m : tevtest::MisfitNumbers()) {
    SCOPED_TRACE(m.what);
    sim::SetRegValue(StorePath(printer), "OpenCount", m.type, m.data);
    EXPECT_EQ(TevOpenEx(printer.c_str()), nullptr);
    EXPECT_EQ(TevClose(h), TEV_ERR_HANDLE);
    std::optional<sim::RegValue> kept = sim::GetRegValue(StorePath(printer), "OpenCount");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->type, m.type);
    EXPECT_EQ(kept->data, m.data);
    // The one handle left is that of h: the refused open has closed its own, and the refused close
    // has kept this one.
    EXPECT_EQ(sim::OpenPrinterHandles(printer), 1);
  }
  // Puts a readable count back. With the last misfit still in place, the close would be refused
  // again and the context would stay open.
  SetStoreDword(printer, "OpenCount", 1);
  EXPECT_EQ(TevClose(h), TEV_OK);
}

TEST_F(OpenClose, GarbageHandlesGiveOne) {
  TevHandle live = OpenFax(1);
  // A fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 1000000; ++i) {
    auto h = reinterpret_cast<TevHandle>(rng());
    // A random value could hit the one valid handle, which is rightly accepted.
    if (h == live) continue;
    ASSERT_EQ(tev::job::ValidateHandle(h), TEV_ERR_HANDLE);
  }
  EXPECT_EQ(TevClose(nullptr), TEV_ERR_HANDLE);
  EXPECT_EQ(TevHowToSend(reinterpret_cast<TevHandle>(0x1234), 1), TEV_ERR_HANDLE);
  EXPECT_EQ(TevSenderIndiv(reinterpret_cast<TevHandle>(0x1234), nullptr, nullptr), TEV_ERR_HANDLE);

  // A live block that does not carry its own handle is no context either.
  tev::os::Handle block = tev::os::MemAlloc(sizeof(tev::base::TevContext));
  // Registering makes the block known as a handle, so that the missing handle inside it is left as
  // the reason to refuse. A proper context carries its own value in SelfHandle.
  tev::base::RegisterHandle(block);
  EXPECT_EQ(tev::job::ValidateHandle(block), TEV_ERR_HANDLE);
  EXPECT_EQ(TevClose(block), TEV_ERR_HANDLE);
  // Unregister before freeing, otherwise the table of handles would for a moment name memory that
  // is gone.
  tev::base::UnregisterHandle(block);
  tev::os::MemFree(block);
}

TEST_F(OpenClose, LegacyKindGetsMinusOneFromPrinterOnlyFunctions) {
  TevHandle h = OpenFax(5);
  // SetKind answers 1 for success and 0 for failure, as the null handle below shows, and not with
  // a TEV_ code.
  ASSERT_EQ(tev::job::SetKind(h, TEV_KIND_LEGACY), 1);
  int32_t option = 0;
  // The null arguments play no part in the result: the answer is the one for the wrong kind.
  EXPECT_EQ(TevSenderIndiv(h, nullptr, nullptr), TEV_ERR_UNAVAILABLE);
  EXPECT_EQ(TevGetPincodeOption(h, &option), TEV_ERR_UNAVAILABLE);
  EXPECT_EQ(TevShowFAXUI(h), TEV_ERR_UNAVAILABLE);
  EXPECT_EQ(TevForcedUnlock(h), TEV_ERR_UNAVAILABLE);
  ASSERT_EQ(tev::job::SetKind(h, TEV_KIND_PRINTER), 1);
  EXPECT_EQ(tev::job::SetKind(nullptr, TEV_KIND_PRINTER), 0);
}

TEST_F(OpenClose, DefaultPrinterEntry) {
  std::string printer = AddFaxPrinter(3);
  struct Case {
    const char* what;
    std::optional<std::string> entry;
    bool opens;
  } cases[] = {
      {"name, comma and port data", printer + ",winspool,Ne00:", true},
      {"name without comma", printer, true},
      {"no entry", std::nullopt, false},
      {"empty name before the comma", std::string(",winspool,Ne00:"), false},
      {"unknown printer", std::string("Elsewhere,winspool,Ne00:"), false},
  };
  for (const Case& c : cases) {
    sim::SetUserProfileString("windows", "device", c.entry);
    // The address 42 cannot be read, so an open that looked behind this pointer would crash
    // instead of succeeding.
    TevHandle h = TevOpen(nullptr, reinterpret_cast<void*>(uintptr_t{42}));
    EXPECT_EQ(h != nullptr, c.opens) << c.what;
    if (h) {
      int32_t kind = 0;
      EXPECT_EQ(tev::job::GetKind(h, &kind), TEV_OK);
      EXPECT_EQ(kind, TEV_KIND_PRINTER);
      EXPECT_EQ(TevClose(h), TEV_OK);
    }
  }
}

TEST_F(OpenClose, TaskNameFromTheCommandLine) {
  struct Case {
    std::string line;
    std::optional<std::string> task;  // nullopt: the open is refused
  } cases[] = {
      {"\"C:\\Program Files\\Fax App\\fax.exe\" /send", "C:\\Program Files\\Fax App\\fax.exe"},
      {"faxapp.exe -job 1", "faxapp.exe"},
      {"faxapp.exe", "faxapp.exe"},
      {"\"unterminated quote here", "unterminated quote here"},
      {"", ""},
      {std::string(259, 'a') + " x", std::string(259, 'a')},
      {std::string(260, 'a') + " x", std::nullopt},
  };
  std::string printer = AddFaxPrinter(3);
  for (const Case& c : cases) {
    // The name is taken from the command line during the open. A quoted program ends at the
    // closing quote, or at the end of the line if there is none, and an unquoted one ends at the
    // first blank. With 259 characters it still fits; with 260 the open is refused instead of
    // cutting it.
    sim::SetCommandLine(c.line);
    TevHandle h = TevOpenEx(printer.c_str());
    ASSERT_EQ(h != nullptr, c.task.has_value()) << c.line;
    if (!h) continue;
    {
      // Held in a block of its own, so the context is released before TevClose works on it.
      tev::base::ContextLock ctx(h);
      EXPECT_EQ(std::string(ctx->TaskName), *c.task);
    }
    EXPECT_EQ(TevClose(h), TEV_OK);
  }
}

TEST(Exports, ApiStatusAndEntry) {
  int16_t major = 0, minor = 0;
  TevAPIStatus(&major, &minor);
  // Together with the minor number this is the "2.5" that an open writes to the store as
  // "Version".
  EXPECT_EQ(major, 2);
  EXPECT_EQ(minor, 5);
  EXPECT_EQ(LibMain(nullptr, 1, nullptr), 1);
  EXPECT_EQ(LibMain(nullptr, 0, nullptr), 1);
}

}  // namespace
