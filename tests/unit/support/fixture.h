// Host-test fixture: a fresh simulated machine per test, with the test
// driver table installed beside the library, and printers of any family in
// one line.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "tevapi.h"

namespace tevtest {

// The made-up driver name of a table row.
std::string DriverNameOfRow(int row);
// The first table row whose family is `family`.
int RowOfFamily(uint16_t family);
// Every family code in use.
inline constexpr uint16_t kAllFamilies[] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 17,
                                            32, 64, 128, 256, 1024, 2048, 8192};

// Store values under a number's name that are no number: another type, or
// a REG_DWORD of another size.
struct MisfitNumber {
  const char* what;
  uint32_t type;
  std::vector<uint8_t> data;
};
const std::vector<MisfitNumber>& MisfitNumbers();

class SimTest : public ::testing::Test {
 protected:
  // Resets the sim, writes tevdrivers.txt into the library folder and sets
  // the command line to "C:\\Apps\\faxapp.exe -job".
  void SetUp() override;
  // Fails the test when a resource is still live after every context was closed
  // (call CheckNoLeaks() yourself where a test leaves contexts open on purpose).
  void TearDown() override;

  // Adds a printer with a supported driver of that family; the name defaults to "Fax <family>".
  std::string AddFaxPrinter(uint16_t family, std::string name = "");
  // AddFaxPrinter + TevOpenEx; the test fails when the open fails.
  TevHandle OpenFax(uint16_t family, std::string name = "");
  // Closes every handle OpenFax gave out that is still open (TearDown does it too).
  void CloseAll();
  // A fresh machine for the next case of a table: every context closed,
  // nothing leaked, the fixture set up again.
  void NewMachine();

  static std::string StorePath(const std::string& printer);
  static std::optional<uint32_t> StoreDword(const std::string& printer, const std::string& value);
  static std::optional<std::string> StoreString(const std::string& printer, const std::string& value);
  static void SetStoreDword(const std::string& printer, const std::string& value, uint32_t v);
  static void SetStoreString(const std::string& printer, const std::string& value, const std::string& v);

  // Expects no live block, key, printer, file, mapping, view, mutex or module.
  void CheckNoLeaks();

  bool check_leaks_ = true;
  std::vector<TevHandle> opened_;
};

}  // namespace tevtest
