// The simulated machine every unit test starts from, and its leak check.
#include "support/fixture.h"

#include <cstdio>
#include <fstream>

#include "base/driver_table.h"
#include "contract/store_contract.h"
#include "trace/trace_testing.h"

namespace tevtest {

// Generated row names tie the fixture together: SetUp writes them all into the driver table, and
// AddFaxPrinter gives a printer the name from the first row of its family. OpenFax notes each
// handle in opened_, and CloseAll works through that list. TearDown depends on this order: close,
// count what is still live, then reset the machine.
std::string DriverNameOfRow(int row) {
  char name[64];
  std::snprintf(name, sizeof name, "KOVRA Test Fax Driver %02d", row);
  return name;
}

int RowOfFamily(uint16_t family) {
  for (int row = 0; row < tev::contract::kSupportedDriverRows; ++row)
    if (tev::contract::FamilyOfRow(row) == family) return row;
  ADD_FAILURE() << "no row of family " << family;
  return 0;
}

const std::vector<MisfitNumber>& MisfitNumbers() {
  constexpr uint32_t kRegSz = 1, kRegBinary = 3, kRegDword = 4, kRegQword = 11;
  // The 8-byte number starts with the bytes 1, 0, 0, 0, so code that ignored the size would read a
  // believable 1 from it.
  static const std::vector<MisfitNumber> misfits = {
      {"the text \"7\"", kRegSz, {'7', 0}},
      {"a text of 9 bytes", kRegSz, {'1', '2', '3', '4', '5', '6', '7', '8', 0}},
      {"a number of 8 bytes", kRegQword, {1, 0, 0, 0, 1, 0, 0, 0}},
      {"4 bytes of binary", kRegBinary, {1, 0, 0, 0}},
      {"a REG_DWORD of 2 bytes", kRegDword, {1, 0}},
      {"an empty REG_DWORD", kRegDword, {}},
  };
  return misfits;
}

void SimTest::SetUp() {
  tev::sim::Reset();
  // The trace looks at the fresh machine's setting (none) on the next call.
  tev::trace::testing::RecheckNow();
  std::ofstream table(tev::sim::LibraryDir() + "/tevdrivers.txt", std::ios::binary);
  for (int row = 0; row < tev::contract::kSupportedDriverRows; ++row) table << DriverNameOfRow(row) << "\r\n";
  tev::sim::SetCommandLine("\"C:\\Apps\\faxapp.exe\" -job");
}

void SimTest::TearDown() {
  // No call returns with a mutex still owned, whatever the test did.
  for (const std::string& name : tev::sim::OwnedMutexes()) ADD_FAILURE() << "mutex still owned: " << name;
  CloseAll();
  if (check_leaks_ && !HasFatalFailure()) CheckNoLeaks();
  tev::sim::Reset();
}

std::string SimTest::AddFaxPrinter(uint16_t family, std::string name) {
  // Two calls for family 4 without a name both use "Fax 4". Pass names when a test needs two
  // printers of one family.
  if (name.empty()) name = "Fax " + std::to_string(family);
  tev::sim::AddPrinter(name, DriverNameOfRow(RowOfFamily(family)));
  return name;
}

TevHandle SimTest::OpenFax(uint16_t family, std::string name) {
  std::string printer = AddFaxPrinter(family, std::move(name));
  TevHandle h = TevOpenEx(printer.c_str());
  EXPECT_NE(h, nullptr) << "open of " << printer;
  if (h) opened_.push_back(h);
  return h;
}

void SimTest::CloseAll() {
  // Faults a test injected are removed first, so that they cannot disturb the closing calls.
  tev::sim::ClearFaults();
  for (TevHandle h : opened_) {
    if (TevClose(h) == 10) {  // still locked: release first
      TevUnlock(h);
      TevClose(h);
    }
  }
  opened_.clear();
}

std::string SimTest::StorePath(const std::string& printer) { return tev::contract::PrinterStoreKey(printer); }

std::optional<uint32_t> SimTest::StoreDword(const std::string& printer, const std::string& value) {
  return tev::sim::RegDword(StorePath(printer), value);
}

std::optional<std::string> SimTest::StoreString(const std::string& printer, const std::string& value) {
  return tev::sim::RegString(StorePath(printer), value);
}

void SimTest::SetStoreDword(const std::string& printer, const std::string& value, uint32_t v) {
  tev::sim::SetRegDword(StorePath(printer), value, v);
}

void SimTest::SetStoreString(const std::string& printer, const std::string& value, const std::string& v) {
  tev::sim::SetRegString(StorePath(printer), value, v);
}

void SimTest::NewMachine() {
  CloseAll();
  // The check runs before SetUp resets the machine and, unlike in TearDown, regardless of
  // check_leaks_.
  CheckNoLeaks();
  SetUp();
}

void SimTest::CheckNoLeaks() {
  using tev::sim::Resource;
  for (int r = 0; r < static_cast<int>(Resource::Count); ++r)
    EXPECT_EQ(tev::sim::Live(static_cast<Resource>(r)), 0) << tev::sim::LiveSummary();
}

}  // namespace tevtest
