// The printer's network address: where the library is found, how its answer
// is cut to the caller's size, and every way it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "job/job.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"
#include "support/ui_libs.h"
#include "tevapi.h"

namespace {

using namespace tevtest;
using tev::sim::Op;

// Each test opens a fax context on a simulated machine, installs a fake address library there and
// asks for the printer's address, then compares the return code, the caller's bytes and what the
// simulator and the fake recorded. The table tests start a new machine for every row, because the
// list of module loads and the number of library calls are compared whole and must hold that row's
// work alone. Buffers filled with kUntouched beforehand show which bytes the call wrote.
constexpr uint8_t kUntouched = 0xCC;
const std::string kPrinter = "Address Fax";

class AddressTest : public SimTest {};

bool Untouched(const char* from, const char* to) {
  return std::all_of(from, to, [](char b) { return static_cast<uint8_t>(b) == kUntouched; });
}

// The loads are compared whole and in order. The first row has the library in both places yet
// expects one load, so a find in the Windows directory must end the search.
TEST_F(AddressTest, WindowsDirectoryCopyFirstThenTheSearchOrder) {
  struct Case {
    const char* what;
    std::vector<Where> present;
    int32_t expected;
    std::vector<Where> asked;
  };
  const Case cases[] = {
      {"copy in the Windows directory", {Where::WindowsDir, Where::Bare}, TEV_OK, {Where::WindowsDir}},
      {"only on the search path", {Where::Bare}, TEV_OK, {Where::WindowsDir, Where::Bare}},
      {"nowhere", {}, TEV_ERR_UNAVAILABLE, {Where::WindowsDir, Where::Bare}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine();
    TevHandle h = OpenFax(3, kPrinter);
    for (Where w : c.present) InstallAddressLibrary(w);
    char address[64];

    EXPECT_EQ(TevGetPrinterAddress(h, address, sizeof address), c.expected);
    std::vector<std::string> expected;
    for (Where w : c.asked) expected.push_back(AddressLibraryPath(w));
    EXPECT_EQ(tev::sim::ModuleLoads(), expected);
    // Holds for the row that finds no library too: whatever was loaded must be freed again.
    EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Module), 0);
  }
}

TEST_F(AddressTest, AddressIsCutAndPaddedToTheCallersSize) {
  struct Case {
    const char* what;
    std::string address;
    uint32_t size;
    std::string expected;  // exactly size bytes
  };
  // The explicit length 12 keeps the four zeros, since a string made from the bare literal would
  // stop at the first of them. In the third row six bytes of "fe80::1:2:3:4" leave "fe80::".
  const Case cases[] = {
      {"shorter: zeros to the end", "10.1.2.3", 12, std::string("10.1.2.3\0\0\0\0", 12)},
      {"as long as the size: no terminator", "10.1.2.3", 8, "10.1.2.3"},
      {"longer: cut without terminator", "fe80::1:2:3:4", 6, "fe80::"},
      {"size 1", "10.1.2.3", 1, "1"},
      {"empty address", "", 4, std::string(4, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine();
    TevHandle h = OpenFax(3, kPrinter);
    FakeAddressLibrary& lib = InstallAddressLibrary();
    lib.address = c.address;
    char buffer[32];
    std::memset(buffer, kUntouched, sizeof buffer);

    ASSERT_EQ(TevGetPrinterAddress(h, buffer, c.size), TEV_OK);
    EXPECT_EQ(std::string(buffer, c.size), c.expected);
    // For size 12 this covers bytes 12 to 31 of the buffer.
    EXPECT_TRUE(Untouched(buffer + c.size, buffer + sizeof buffer)) << "written beyond the size";
    ASSERT_EQ(lib.calls.size(), 1u);
    EXPECT_EQ(lib.calls[0].printer, kPrinter);
    EXPECT_EQ(lib.calls[0].reserved, 0u);
    EXPECT_EQ(lib.calls[0].size, c.size);
    EXPECT_TRUE(lib.calls[0].null_last);
  }
}

TEST_F(AddressTest, FailuresLeaveTheCallersBufferAlone) {
  struct Case {
    const char* what;
    void (*arrange)(FakeAddressLibrary&);
    uint32_t size;
    bool null_buffer;
    int32_t expected;
  };
  // As unsigned, -16 is 4294967280, and 0x80000000 is one more than INT32_MAX; both must be
  // refused as parameters. A library without the function still gives TEV_OK, with the buffer left
  // as it was.
  const Case cases[] = {
      {"null buffer", [](FakeAddressLibrary&) {}, 16, true, TEV_ERR_PARAM},
      {"size 0", [](FakeAddressLibrary&) {}, 0, false, TEV_ERR_PARAM},
      {"negative size passed as unsigned", [](FakeAddressLibrary&) {}, static_cast<uint32_t>(-16), false,
       TEV_ERR_PARAM},
      {"size just above the signed range", [](FakeAddressLibrary&) {}, 0x80000000u, false, TEV_ERR_PARAM},
      {"library answers nonzero", [](FakeAddressLibrary& lib) { lib.result = 1722; }, 16, false,
       TEV_ERR_UNAVAILABLE},
      {"library without PlGetWinPrnAddr",
       [](FakeAddressLibrary&) { InstallAddressLibrary(Where::WindowsDir, false); }, 16, false, TEV_OK},
      {"Windows directory unreadable", [](FakeAddressLibrary&) { tev::sim::FailNth(Op::WindowsDirectory, 1, 5); },
       16, false, TEV_ERR_UNAVAILABLE},
      {"work buffer not allocated", [](FakeAddressLibrary&) { tev::sim::FailNth(Op::MemAlloc, 1, 8); }, 16, false,
       TEV_ERR_UNAVAILABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine();
    TevHandle h = OpenFax(3, kPrinter);
    FakeAddressLibrary& lib = InstallAddressLibrary();
    // Faults are set after the open, which could otherwise use up the one failure meant for the
    // address call.
    c.arrange(lib);
    char buffer[16];
    std::memset(buffer, kUntouched, sizeof buffer);

    EXPECT_EQ(TevGetPrinterAddress(h, c.null_buffer ? nullptr : buffer, c.size), c.expected);
    tev::sim::ClearFaults();
    EXPECT_TRUE(Untouched(buffer, buffer + sizeof buffer));
    EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Module), 0);
  }
}

TEST_F(AddressTest, ContextThatCannotBeLockedGivesHandleError) {
  TevHandle h = OpenFax(3, kPrinter);
  FakeAddressLibrary& lib = InstallAddressLibrary();
  char address[16];
  tev::sim::FailNth(Op::MemLock, 1, 8);
  // Calls the job layer directly with its first lock set to fail; the empty call list shows that
  // the library was not asked.
  EXPECT_EQ(tev::job::GetPrinterAddress(h, address, sizeof address), TEV_ERR_HANDLE);
  EXPECT_TRUE(lib.calls.empty());
}

}  // namespace
