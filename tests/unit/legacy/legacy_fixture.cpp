// The legacy fixture: a default printer with a "(FAX)" driver, and its profile.
#include "legacy_fixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/handles.h"
#include "job/test_access.h"
#include "legacy/legacy.h"
#include "platform/os.h"
#include "platform/sim/sim.h"

namespace sim = tev::sim;

namespace legacytest {
namespace {

// The path the library computes, worked out here without its state.
std::string SeamPath() {
  char dir[300];
  uint32_t n = tev::os::SystemDirectory(dir, sizeof dir);
  // The path is cut at the returned length n, not at a terminator, so a return of 0 would leave
  // just the backslash and the file name.
  return std::string(dir, n) + "\\" + tev::legacy::kIniFileName;
}

}  // namespace

std::string LockText(TevHandle h) {
  // The value passes through int32_t, so a handle whose low half is 0xFFFFFFFE gives "-2", not
  // "4294967294".
  return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h))));
}

void LegacyTest::SetUp() {
  SimTest::SetUp();
  tev::legacy::ForgetProcessState();
  sim::AddPrinter(kPrinter, kDriver);
  sim::SetUserProfileString("windows", "device", std::string(kPrinter) + ",winspool,Ne00:");
}

void LegacyTest::TearDown() {
  // The contexts close while the simulated profile still exists, because closing rewrites the open
  // count there.
  CloseLegacy();
  SimTest::TearDown();
  tev::legacy::ForgetProcessState();
}

TevHandle LegacyTest::Open() {
  TevHandle h = TevOpen(nullptr, nullptr);
  EXPECT_NE(h, nullptr) << "legacy open";
  if (!h) return nullptr;
  int32_t kind = 0;
  EXPECT_EQ(tev::job::GetKind(h, &kind), TEV_OK);
  EXPECT_EQ(kind, TEV_KIND_LEGACY);
  legacy_.push_back(h);
  return h;
}

void LegacyTest::CloseLegacy() {
  // A fault left armed by a test would otherwise make these closes fail too.
  sim::ClearFaults();
  for (TevHandle h : legacy_) {
    if (TevClose(h) == TEV_ERR_LOCKED) {
      // The holder's close is refused, and its unlock waits for the driver, so the driver's "0" is
      // written first; only then can the unlock and the second close work.
      SetValue("STATUS", "Operation", "0");
      TevUnlock(h);
      TevClose(h);
    }
  }
  legacy_.clear();
}

// This names the same file as SeamPath, but as a path that ifstream and std::remove can open.
std::string LegacyTest::ProfilePath() { return sim::SystemDir() + "/" + tev::legacy::kIniFileName; }

std::string LegacyTest::Profile() {
  std::ifstream file(ProfilePath(), std::ios::binary);
  if (!file) return "";
  std::string out, line;
  while (std::getline(file, line)) {
    // Binary mode keeps the carriage returns, so they are dropped here: "A=1\r\n\r\n" comes out as
    // "A=1\n".
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    out += line + "\n";
  }
  return out;
}

std::string LegacyTest::Value(const char* section, const char* key) {
  char buf[8192];
  tev::os::PrivateProfileReadString(section, key, "<absent>", buf, sizeof buf, SeamPath().c_str());
  return buf;
}

void LegacyTest::SetValue(const char* section, const char* key, const char* value) {
  ASSERT_TRUE(tev::os::PrivateProfileWriteString(section, key, value, SeamPath().c_str()))
      << section << "/" << key;
}

void LegacyTest::DeleteSection(const char* section) {
  ASSERT_TRUE(tev::os::PrivateProfileDeleteSection(section, SeamPath().c_str())) << section;
}

}  // namespace legacytest
