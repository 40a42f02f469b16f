// The legacy profile-file context through the real DLL: the "(FAX)" printer
// is made the default printer, TevOpen gives a legacy context, and the
// profile in the system directory is read back as text. A stand-in for the
// legacy driver, written from what the library expects of it, takes the
// options and sets "Operation" back to 0. Child processes of this program
// lock, count and race on the one profile.
//
//   wt_legacy.exe                 the suite
//   wt_legacy.exe job             child: one whole job, the driver stand-in included
//   wt_legacy.exe try-lock <rc>   child: its TevLock must give rc
//   wt_legacy.exe race <rounds>   child: opens, locks and closes in a loop
#include <windows.h>
// Included for the same A/W macros the helpers were compiled with (SetDefaultPrinter).
#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy_profile.h"
#include "printers.h"
#include "tevapi.h"
#include "wine_test.h"

using namespace tevwine;

namespace {

constexpr char kSharedName[] = "Local\\tevwine.legacy.race";

// The file as "[SECTION]" and "key=value" lines, blank lines and line ends dropped.
std::string ProfileText() {
  std::ifstream file(LegacyProfilePath(), std::ios::binary);
  std::string out, line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    out += line + "\n";
  }
  return out;
}

std::string LockText(TevHandle h) {
  return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h))));
}

// What the legacy driver does while it prints a job of this process: asks
// whether the job comes from the lock holder, takes the options and marks
// them taken. The options it read, or empty when the check said no.
std::string DriverTakesTheJob() {
  if (TevCheckLockProc(kLegacyDriver) != 1) return "";
  return TakeLegacyOptions();
}

// Counters shared by the racing children.
struct Shared {
  volatile LONG holders;      // children holding the legacy lock right now
  volatile LONG overlaps;     // times a child found another holder beside it
  volatile LONG locks_taken;
  volatile LONG wrong_owner;  // the driver's check failed for the holder
};

// ---- children ------------------------------------------------------------------

int ChildJob() {
  Group("child: one whole job");
  TevHandle h = TevOpen(nullptr, nullptr);
  if (!WT_CHECK(h != nullptr)) return Finish();
  WT_CHECK_EQ(TevSender(h, 1, "5550100"), TEV_OK);
  WT_CHECK_EQ(TevStartTime(h, 1, 5), TEV_OK);
  WT_CHECK_EQ(TevLock(h), TEV_OK);
  WT_CHECK_EQ(TevUnlock(h), TEV_ERR_LOCKED);
  // Started with a quoted program path, as CreateProcess callers usually do.
  WT_CHECK_TEXT(DriverTakesTheJob().c_str(), "1|5550100|0005");
  WT_CHECK_EQ(TevUnlock(h), TEV_OK);
  WT_CHECK_EQ(TevClose(h), TEV_OK);
  return Finish();
}

int ChildTryLock(int expected) {
  Group("child: lock beside another process");
  TevHandle h = TevOpen(nullptr, nullptr);
  if (!WT_CHECK(h != nullptr)) return Finish();
  int32_t rc = TevLock(h);
  WT_CHECK_EQ(rc, expected);
  if (rc == TEV_OK) {
    WT_CHECK(!DriverTakesTheJob().empty());
    WT_CHECK_EQ(TevUnlock(h), TEV_OK);
  }
  WT_CHECK_EQ(TevClose(h), TEV_OK);
  return Finish();
}

// Names the call that failed, so that a rare failure under load can be told apart.
void Failed(int& errors, int round, const char* call, int32_t rc) {
  ++errors;
  std::fprintf(stderr, "race child %lu, round %d: %s gave %d (error %lu)\n", GetCurrentProcessId(), round, call,
               static_cast<int>(rc), GetLastError());
}

int ChildRace(int rounds) {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, kSharedName);
  if (!mapping) return 100;
  auto* shared = static_cast<Shared*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared)));
  if (!shared) return 101;
  int errors = 0;
  for (int i = 0; i < rounds; ++i) {
    TevHandle h = TevOpen(nullptr, nullptr);
    if (!h) {
      Failed(errors, i, "TevOpen", 0);
      continue;
    }
    // A second context of the same process keeps the count busy too.
    TevHandle extra = TevOpen(nullptr, nullptr);
    if (TevLock(h) == TEV_OK) {
      if (InterlockedIncrement(&shared->holders) != 1) InterlockedIncrement(&shared->overlaps);
      InterlockedIncrement(&shared->locks_taken);
      Sleep(1);
      if (DriverTakesTheJob().empty()) {
        InterlockedIncrement(&shared->wrong_owner);
        ProfileMutex mutex;
        SetProfileValue("STATUS", "Operation", "0");
      }
      InterlockedDecrement(&shared->holders);
      if (int32_t rc = TevUnlock(h); rc != TEV_OK) Failed(errors, i, "TevUnlock", rc);
    }
    if (int32_t rc = extra ? TevClose(extra) : TEV_OK; rc != TEV_OK) Failed(errors, i, "TevClose of the second", rc);
    if (int32_t rc = TevClose(h); rc != TEV_OK) Failed(errors, i, "TevClose", rc);
  }
  UnmapViewOfFile(shared);
  CloseHandle(mapping);
  return errors;
}

// ---- the suite ---------------------------------------------------------------------

void LegacyContextOnTheDefaultPrinter() {
  Group("TevOpen on a default printer with a (FAX) driver");
  WT_CHECK(TevInitialize() != 0);
  WT_CHECK_TEXT(ProfileText().c_str(), "");
  TevHandle h = TevOpen(nullptr, nullptr);
  if (!WT_CHECK(h != nullptr)) return;
  WT_CHECK_TEXT(ProfileText().c_str(), "[STATUS]\nVersion=2.5\nOpenCount=1\n");

  Group("printer-only functions answer -1 for a legacy context");
  TevDestination destination{1, "0123456789"};
  TevRecipientNames names{};
  char buffer[64] = {};
  int32_t option = 0;
  WT_CHECK_EQ(TevSenderIndiv(h, &destination, &names), TEV_ERR_UNAVAILABLE);
  WT_CHECK_EQ(TevForcedUnlock(h), TEV_ERR_UNAVAILABLE);
  WT_CHECK_EQ(TevStartMultiJob(h), TEV_ERR_UNAVAILABLE);
  WT_CHECK_EQ(TevShowFAXUI(h), TEV_ERR_UNAVAILABLE);
  WT_CHECK_EQ(TevCoverPage(h, 1, 1), TEV_ERR_UNAVAILABLE);
  WT_CHECK_EQ(TevUserCode(h, "1"), TEV_ERR_UNAVAILABLE);
  WT_CHECK_EQ(TevGetPincodeOption(h, &option), TEV_ERR_UNAVAILABLE);
  WT_CHECK_EQ(TevGetTrackID(h, buffer, sizeof buffer), TEV_ERR_UNAVAILABLE);
  WT_CHECK_EQ(TevGetPrinterAddress(h, buffer, sizeof buffer), TEV_ERR_UNAVAILABLE);
  WT_CHECK_TEXT(ProfileText().c_str(), "[STATUS]\nVersion=2.5\nOpenCount=1\n");

  Group("the lock writes the options into the profile");
  WT_CHECK_EQ(TevHowToSend(h, 2), TEV_OK);
  WT_CHECK_EQ(TevResolution(h, 3), TEV_OK);
  WT_CHECK_EQ(TevStartTime(h, 1, 930), TEV_OK);
  WT_CHECK_EQ(TevLineType(h, 3), TEV_OK);
  WT_CHECK_EQ(TevSender(h, 2, "0123456789 9876543210"), TEV_OK);
  WT_CHECK_EQ(TevSender(h, 1, "12\xE9"), TEV_ERR_DESTINATION);
  WT_CHECK_EQ(TevSender(h, 2, "0123456789 9876543210"), TEV_OK);
  if (!WT_CHECK_EQ(TevLock(h), TEV_OK)) return;
  char token[MAX_PATH * 2] = {};
  std::snprintf(token, sizeof token, "%s", GetCommandLineA());
  if (char* blank = std::strchr(token, ' ')) *blank = '\0';
  const std::string expected = "[STATUS]\nVersion=2.5\nOpenCount=1\nLock=" + LockText(h) +
                               "\nOperation=1\n[TEVINFO]\nPrintName=" + kLegacyDriver + "\nTaskName=" + token +
                               "\nSend=2\nSendList=0123456789 9876543210\nHowToSend=2\nResolution=3\n"
                               "Duplicate=1\nStartTime=0930\nTTI=1\nCompress=3\nLineType=3\n";
  WT_CHECK_TEXT(ProfileText().c_str(), expected.c_str());
  WT_CHECK_EQ(TevResolution(h, 1), TEV_ERR_LOCKED);
  WT_CHECK_EQ(TevClose(h), TEV_ERR_LOCKED);

  Group("the unlock waits for the driver");
  WT_CHECK_EQ(TevUnlock(h), TEV_ERR_LOCKED);
  WT_CHECK_EQ(RunChild("try-lock 10"), 0);
  WT_CHECK_TEXT(DriverTakesTheJob().c_str(), "2|0123456789 9876543210|0930");
  WT_CHECK_EQ(TevUnlock(h), TEV_OK);
  WT_CHECK_TEXT(ProfileText().c_str(), "[STATUS]\nVersion=2.5\nOpenCount=1\nLock=0\nOperation=0\n");
  WT_CHECK_EQ(TevCheckLockProc(kLegacyDriver), 0);
  WT_CHECK_EQ(RunChild("try-lock 0"), 0);

  Group("a whole job in another process");
  WT_CHECK_EQ(RunChild("job"), 0);
  WT_CHECK_EQ(ProfileValue("STATUS", "OpenCount"), std::string("1"));
  WT_CHECK_EQ(ProfileValue("STATUS", "Lock"), std::string("0"));

  WT_CHECK_EQ(TevClose(h), TEV_OK);
  WT_CHECK_EQ(ProfileValue("STATUS", "OpenCount"), std::string("0"));
  WT_CHECK_EQ(TevClose(h), TEV_ERR_HANDLE);
}

// Cut to 32 bits, these would read as a count of 1 and a free lock.
void NumbersBeyond32BitsAreRefused() {
  Group("profile numbers beyond 32 bits are no numbers");
  WT_CHECK(TevInitialize() != 0);
  TevHandle h = TevOpen(nullptr, nullptr);
  if (!WT_CHECK(h != nullptr)) return;
  WT_CHECK(SetProfileValue("STATUS", "OpenCount", "4294967297"));
  WT_CHECK(TevOpen(nullptr, nullptr) == nullptr);
  WT_CHECK_EQ(ProfileValue("STATUS", "OpenCount"), std::string("4294967297"));
  WT_CHECK_EQ(TevClose(h), TEV_ERR_HANDLE);
  WT_CHECK(SetProfileValue("STATUS", "OpenCount", "1"));
  WT_CHECK(SetProfileValue("STATUS", "Lock", "4294967296"));
  WT_CHECK_EQ(TevLock(h), TEV_ERR_LOCK_FAILED);
  WT_CHECK_EQ(ProfileValue("STATUS", "Lock"), std::string("4294967296"));
  WT_CHECK(SetProfileValue("STATUS", "Lock", "0"));
  WT_CHECK_EQ(TevClose(h), TEV_OK);
}

void ProcessesRaceForTheLock() {
  Group("racing processes: one holder at a time, no count lost");
  constexpr int kChildren = 4;
  constexpr int kRounds = 25;
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Shared), kSharedName);
  if (!WT_CHECK(mapping != nullptr)) return;
  auto* shared = static_cast<Shared*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared)));
  if (!WT_CHECK(shared != nullptr)) {
    CloseHandle(mapping);
    return;
  }
  std::memset(const_cast<Shared*>(shared), 0, sizeof(Shared));

  Child children[kChildren];
  for (Child& c : children) c = StartChild("race " + std::to_string(kRounds));
  for (int i = 0; i < kChildren; ++i) WT_CHECK_EQ(WaitChild(children[i]), 0);

  WT_CHECK_EQ(static_cast<long>(shared->overlaps), 0L);
  WT_CHECK_EQ(static_cast<long>(shared->wrong_owner), 0L);
  WT_CHECK(shared->locks_taken > 0);
  WT_CHECK_EQ(ProfileValue("STATUS", "OpenCount"), std::string("0"));
  WT_CHECK_EQ(ProfileValue("STATUS", "Lock"), std::string("0"));
  WT_CHECK_EQ(ProfileValue("TEVINFO", "TaskName"), std::string("<absent>"));
  UnmapViewOfFile(shared);
  CloseHandle(mapping);
}

void NoLegacyContextOnOtherPrinters() {
  Group("any other default printer gives a printer context");
  WT_CHECK(TevInitialize() != 0);
  if (!WT_CHECK(tevwine::SetDefaultPrinter(kFaxF5))) return;
  const uint32_t counted = StoreDword(kFaxF5, "OpenCount").value_or(0);
  TevHandle h = TevOpen(nullptr, nullptr);
  if (!WT_CHECK(h != nullptr)) return;
  WT_CHECK_EQ(StoreDword(kFaxF5, "OpenCount").value_or(0), counted + 1);
  WT_CHECK_TEXT(ProfileText().c_str(), "");
  WT_CHECK_EQ(TevClose(h), TEV_OK);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "job") == 0) return ChildJob();
  if (argc >= 3 && std::strcmp(argv[1], "try-lock") == 0) return ChildTryLock(std::atoi(argv[2]));
  if (argc >= 3 && std::strcmp(argv[1], "race") == 0) return ChildRace(std::atoi(argv[2]));

  // Read from the profile entry: GetDefaultPrinter spins under Wine while no
  // default printer is set.
  char device[520] = {};
  GetProfileStringA("windows", "device", "", device, sizeof device);
  const std::string previous(device, std::strcspn(device, ","));
  if (!WT_CHECK(tevwine::SetDefaultPrinter(kLegacyPrinter))) return Finish();
  LegacyContextOnTheDefaultPrinter();
  NumbersBeyond32BitsAreRefused();
  ProcessesRaceForTheLock();
  NoLegacyContextOnOtherPrinters();
  TevInitialize();
  if (!previous.empty()) tevwine::SetDefaultPrinter(previous.c_str());
  return Finish();
}
