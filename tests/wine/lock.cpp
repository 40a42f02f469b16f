// The lock protocol between real processes: a second process finds the
// published ticket by its name, as the fax driver does; processes racing for
// one printer never hold it two at once; and the driver's libraries, installed
// where the library looks for them, fill the ticket.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "printers.h"
#include "tevapi.h"
#include "base/layout.h"
#include "contract/objects.h"
#include "wine_test.h"

using namespace tevwine;
namespace layout = tev::base::layout;

namespace {

// Exit codes of the children.
constexpr int kChildOk = 0;
// The codes 20 to 23 stay clear of what TryLockChild returns: 100 plus the library's result, so 99
// for a result of -1.
constexpr int kNoTicket = 20;
constexpr int kWrongMark = 21;
constexpr int kWrongContent = 22;
constexpr int kChildFailed = 23;

// The parent creates the objects behind this name and the next one before it starts a child,
// because the children only open them and give up when the name does not exist.
constexpr char kRaceArea[] = "Local\\tevapi64-wine-lock-race";
constexpr char kHolderReady[] = "Local\\tevapi64-wine-holder-ready";
constexpr int kRacers = 4;
// A refused lock uses up its round and is not retried, so 4 racers with 25 rounds can take at most
// 100 locks.
constexpr int kRaceRounds = 25;

// Must match the list SecondProcessReadsTheTicket gives to TevSender, in the same order, because
// ReadTicketChild compares record by record.
const char* const kDestinations[] = {"0123456", "0234567", "0345678"};

// Shared by the racing children.
struct RaceArea {
  // Raised only after a successful TevLock and lowered before TevUnlock, so a rightful successor
  // is never counted beside the context it follows.
  LONG holders;     // contexts that hold the printer right now
  LONG overlaps;    // times a context found another one holding it too
  LONG locks;       // successful locks
  // A TevLock refused with TEV_ERR_LOCKED is a normal outcome of the race and is not counted here.
  LONG errors;      // results outside the protocol
};

// Children get a table index, which needs no quoting on a command line. It must come from a
// successful IndexOf, as the range is not checked here.
const TestPrinter& PrinterAt(int index) { return kTestPrinters[index]; }
int IndexOf(const char* name) {
  for (size_t i = 0; i < std::size(kTestPrinters); ++i)
    if (std::strcmp(kTestPrinters[i].name, name) == 0) return static_cast<int>(i);
  return -1;
}

// Opens the mapping the store names, as the driver does, and copies it.
std::vector<uint8_t> ReadPublished(const char* printer) {
  std::optional<std::string> title = StoreString(printer, "FileTitle");
  if (!title || StoreDword(printer, "FaxSettings").value_or(0) == 0) return {};
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, title->c_str());
  if (!mapping) return {};
  std::vector<uint8_t> bytes;
  if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, layout::kMappingSize)) {
    const auto* p = static_cast<const uint8_t*>(view);
    bytes.assign(p, p + layout::kMappingSize);
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
  return bytes;
}

// ---- children -------------------------------------------------------------------------

// Reads the ticket another process published: its mark and its records.
int ReadTicketChild(int printer_index, uint32_t expected_mark) {
  const char* printer = PrinterAt(printer_index).name;
  std::vector<uint8_t> bytes = ReadPublished(printer);
  if (bytes.empty()) return kNoTicket;
  if (StoreDword(printer, "Lock").value_or(0) != expected_mark) return kWrongMark;
  const uint8_t* h = bytes.data();
  if (layout::ReadNumber(h, layout::header::RecordCount) != std::size(kDestinations)) return kWrongContent;
  for (uint32_t i = 0; i < std::size(kDestinations); ++i)
    if (layout::ReadText(h + layout::RecordOffset(i), layout::record::Address) != kDestinations[i]) return kWrongContent;
  if (layout::ReadText(h + layout::OptionsOffset(3), layout::options::SndrName) != "Wine Sender") return kWrongContent;
  return kChildOk;
}

// 0 when the named mapping is gone.
int MappingGoneChild(const char* title) {
  // A named mapping lives while any process still holds it. The parent is still running when it
  // asks, so a failed open shows that TevUnlock let go of it, not the end of a process.
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, title);
  if (!mapping) return kChildOk;
  CloseHandle(mapping);
  return kChildFailed;
}

// The result of TevLock from another process (100 + code, so -1 stays apart).
int TryLockChild(int printer_index) {
  TevHandle h = TevOpenEx(PrinterAt(printer_index).name);
  if (!h) return kChildFailed;
  int32_t rc = TevLock(h);
  // Frees the printer at once, so a successful try leaves it as the parent had it.
  if (rc == TEV_OK) TevUnlock(h);
  TevClose(h);
  // TEV_OK gives 100 and a result of -1 gives 99, which cannot be mistaken for kChildFailed.
  return 100 + rc;
}

// Uses one context for all its rounds. Only a failed setup shows in the exit code; what goes wrong
// during the race is counted in the shared area, which the parent checks afterwards.
int RaceChild(int printer_index) {
  const char* printer = PrinterAt(printer_index).name;
  HANDLE area_mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, kRaceArea);
  if (!area_mapping) return kChildFailed;
  auto* area = static_cast<RaceArea*>(MapViewOfFile(area_mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(RaceArea)));
  if (!area) return kChildFailed;
  TevHandle h = TevOpenEx(printer);
  if (!h) {
    InterlockedIncrement(&area->errors);
    return kChildFailed;
  }
  for (int round = 0; round < kRaceRounds; ++round) {
    int32_t rc = TevLock(h);
    if (rc == TEV_OK) {
      // The increment returns the new value: a lone holder sees 1, while a second one beside it
      // sees 2 and records an overlap.
      if (InterlockedIncrement(&area->holders) > 1) InterlockedIncrement(&area->overlaps);
      InterlockedIncrement(&area->locks);
      // While the lock is held, the store must carry this context's own mark; another value means
      // that someone else wrote over it.
      if (StoreDword(printer, "Lock").value_or(0) != Mark(h)) InterlockedIncrement(&area->errors);
      // Keeps the printer held for a moment, so that the other racers run into the lock.
      Sleep(1);
      InterlockedDecrement(&area->holders);
      if (TevUnlock(h) != TEV_OK) InterlockedIncrement(&area->errors);
    } else if (rc != TEV_ERR_LOCKED) {
      InterlockedIncrement(&area->errors);
    }
    Sleep(0);
  }
  // A context whose handle has the holder's lower half cannot close while
  // another process holds the printer; it waits for the holder to finish.
  int32_t closed = TevClose(h);
  // At most 2000 pauses of 5 ms, about 10 seconds plus the time of the calls. Any result other
  // than TEV_ERR_LOCKED ends the loop at once.
  for (int i = 0; closed == TEV_ERR_LOCKED && i < 2000; ++i) {
    Sleep(5);
    closed = TevClose(h);
  }
  if (closed != TEV_OK) InterlockedIncrement(&area->errors);
  UnmapViewOfFile(area);
  CloseHandle(area_mapping);
  return kChildOk;
}

// Takes the printer's mutex, as a process inside an open, a close or a lock
// does, says so, and stays there until it is stopped and ended.
int HoldMutexChild(int printer_index) {
  const std::string name = tev::contract::PrinterMutexName(PrinterAt(printer_index).name);
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, kHolderReady);
  if (!mutex || !ready || WaitForSingleObject(mutex, 10000) != WAIT_OBJECT_0) return kChildFailed;
  SetEvent(ready);
  Sleep(INFINITE);
  return kChildOk;
}

// ---- the suite ------------------------------------------------------------------------------

void SecondProcessReadsTheTicket() {
  Group("a second process reads the published ticket by its name");
  const int f1 = IndexOf(kFaxF1);
  TevHandle h = TevOpenEx(kFaxF1);
  if (!WT_CHECK(h != nullptr)) return;
  TevCoverSender sender{};
  std::strcpy(sender.SndrName, "Wine Sender");
  WT_CHECK_EQ(TevCoverPageFrom(h, &sender), TEV_OK);
  WT_CHECK_EQ(TevSender(h, 3, "0123456 0234567 0345678"), TEV_OK);
  WT_CHECK_EQ(TevLock(h), TEV_OK);
  // Kept from the time of the lock, because the mapping-gone child needs the name after the
  // unlock.
  std::string title = StoreString(kFaxF1, "FileTitle").value_or("");
  WT_CHECK(title.rfind("kov", 0) == 0);

  // The mark travels as decimal text, which main reads back with base 10.
  WT_CHECK_EQ(RunChild("read-ticket " + std::to_string(f1) + " " + std::to_string(Mark(h))), kChildOk);
  WT_CHECK_EQ(RunChild("try-lock " + std::to_string(f1)), 100 + TEV_ERR_LOCKED);

  WT_CHECK_EQ(TevUnlock(h), TEV_OK);
  WT_CHECK_EQ(StoreDword(kFaxF1, "FaxSettings"), std::optional<uint32_t>(0));
  WT_CHECK_EQ(StoreDword(kFaxF1, "Lock"), std::optional<uint32_t>(0));
  WT_CHECK_EQ(RunChild("read-ticket " + std::to_string(f1) + " 0"), kNoTicket);
  WT_CHECK_EQ(RunChild("mapping-gone " + title), kChildOk);
  WT_CHECK_EQ(RunChild("try-lock " + std::to_string(f1)), 100 + TEV_OK);
  WT_CHECK_EQ(TevClose(h), TEV_OK);
}

void RacingProcesses() {
  Group("processes racing for one printer");
  const int f1 = IndexOf(kFaxF1);
  // Taken as a baseline, so the final check holds even if the printer's count did not start at 0.
  const uint32_t open_count = StoreDword(kFaxF1, "OpenCount").value_or(0);
  HANDLE area_mapping =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(RaceArea), kRaceArea);
  if (!WT_CHECK(area_mapping != nullptr)) return;
  auto* area = static_cast<RaceArea*>(MapViewOfFile(area_mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(RaceArea)));
  if (!WT_CHECK(area != nullptr)) return;
  // Must happen before the first child starts, or counts already made would be wiped.
  std::memset(area, 0, sizeof *area);

  Child children[kRacers];
  // All racers are started before the first wait; waiting inside this loop would run them one
  // after another, without a race.
  for (Child& c : children) c = StartChild("race " + std::to_string(f1));
  for (Child& c : children) WT_CHECK_EQ(WaitChild(c), kChildOk);

  // Every child has been waited for by now, so the counters can be read without interlocked calls.
  WT_CHECK_EQ(area->overlaps, 0L);
  WT_CHECK_EQ(area->errors, 0L);
  // Without at least one lock taken, zero overlaps would prove nothing.
  WT_CHECK(area->locks > 0);
  std::printf("   %ld locks taken by %d processes in %d rounds each\n", area->locks, kRacers, kRaceRounds);
  WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount"), std::optional<uint32_t>(open_count));
  WT_CHECK_EQ(StoreDword(kFaxF1, "Lock"), std::optional<uint32_t>(0));
  WT_CHECK_EQ(StoreDword(kFaxF1, "FaxSettings"), std::optional<uint32_t>(0));
  UnmapViewOfFile(area);
  CloseHandle(area_mapping);
}

// A holder of the printer's mutex that is stopped (here: its thread
// suspended) makes every other process's call give up after a bounded wait
// with the answer it gives when the mutex cannot be had, and nothing of the
// printer's state changes; once the holder is gone, the abandoned mutex serves.
void StoppedHolderStopsNobody() {
  Group("a stopped holder of the printer's mutex does not stop the others");
  const int f1 = IndexOf(kFaxF1);
  const uint32_t open_count = StoreDword(kFaxF1, "OpenCount").value_or(0);
  TevHandle holder = TevOpenEx(kFaxF1);
  TevHandle other = TevOpenEx(kFaxF1);
  if (!WT_CHECK(holder && other)) return;
  WT_CHECK_EQ(TevSender(holder, 1, "0123456"), TEV_OK);
  // The lock has to be taken before the child starts, since afterwards the child owns the mutex
  // that TevLock needs.
  WT_CHECK_EQ(TevLock(holder), TEV_OK);

  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, kHolderReady);
  char exe[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string line = "\"" + std::string(exe) + "\" hold-mutex " + std::to_string(f1);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // Started directly because the test needs the handle of the child's main thread to suspend it.
  if (!WT_CHECK(ready && CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)))
    return;
  if (WT_CHECK_EQ(WaitForSingleObject(ready, 30000), static_cast<DWORD>(WAIT_OBJECT_0)) &&
      WT_CHECK(SuspendThread(pi.hThread) != static_cast<DWORD>(-1))) {
    struct Call {
      const char* what;
      int32_t (*run)(TevHandle holder, TevHandle other);
      int32_t result;
    };
    // Each row names the answer its call gives when the mutex cannot be had. TevOpenEx returns a
    // handle and no code, so a null handle is turned into TEV_OK and a real one into
    // TEV_ERR_PARAM. Since no call may change anything, each row starts from the same state.
    const Call calls[] = {
        {"open", [](TevHandle, TevHandle) { return TevOpenEx(kFaxF1) ? TEV_ERR_PARAM : TEV_OK; }, TEV_OK},
        {"lock", [](TevHandle, TevHandle o) { return TevLock(o); }, TEV_ERR_LOCK_FAILED},
        {"unlock by the holder", [](TevHandle h, TevHandle) { return TevUnlock(h); }, TEV_ERR_LOCK_FAILED},
        {"forced unlock", [](TevHandle, TevHandle o) { return TevForcedUnlock(o); }, TEV_ERR_UNAVAILABLE},
        {"close", [](TevHandle, TevHandle o) { return TevClose(o); }, TEV_ERR_HANDLE},
    };
    for (const Call& c : calls) {
      // The waiting time is only printed; the check is on the result.
      ULONGLONG start = GetTickCount64();
      WT_CHECK_EQ(c.run(holder, other), c.result);
      std::printf("   %s gave up after %.1f s\n", c.what, (GetTickCount64() - start) / 1000.0);
    }
    WT_CHECK_EQ(StoreDword(kFaxF1, "Lock"), std::optional<uint32_t>(Mark(holder)));
    WT_CHECK(StoreDword(kFaxF1, "FaxSettings").value_or(0) != 0);
    // The baseline plus the two contexts opened above: the refused open must not have added one,
    // nor the refused close taken one away.
    WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount"), std::optional<uint32_t>(open_count + 2));
  }
  // Works on a suspended process too. The wait that follows matters because termination is
  // asynchronous, and the mutex is abandoned only when the child's thread has ended.
  TerminateProcess(pi.hProcess, 1);
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(ready);

  // The holder ended owning the mutex: the next one to wait gets it.
  WT_CHECK_EQ(TevUnlock(holder), TEV_OK);
  WT_CHECK_EQ(TevClose(other), TEV_OK);
  WT_CHECK_EQ(TevClose(holder), TEV_OK);
  WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount"), std::optional<uint32_t>(open_count));
}

void DriverLibrariesFillTheTicket() {
  Group("the driver's libraries fill the ticket");
  const std::string dir = DriverDirectory();
  if (!WT_CHECK(!dir.empty())) return;
  CreateDirectoryA((dir + "\\3").c_str(), nullptr);
  const std::string installed = dir + "\\3\\KOVFAXSC64.DLL";
  if (!WT_CHECK(CopyFileA((ProgramDirectory() + "KOVFAXSC64.DLL").c_str(), installed.c_str(), FALSE))) return;

  const std::string settings = std::string("Software\\TevFakes\\KOVFAXSC64\\") + kFaxF5;
  const std::string notify = std::string("Software\\TevFakes\\NTFYINF\\") + kFaxF5;
  DeleteUserKey("Software\\TevFakes");
  WT_CHECK(SetUserText(settings, "Item9", L"wine-user"));
  WT_CHECK(SetUserText(settings, "Item10", L"wine-pw"));
  WT_CHECK(SetUserNumber(settings, "Value9", 0x100));
  WT_CHECK(SetUserNumber(notify, "Capability", 2));
  WT_CHECK(SetUserNumber(notify, "Value", 1));
  WT_CHECK(SetPrinterDword(kFaxF5, "SecureFlag", 1));

  TevHandle h = TevOpenEx(kFaxF5);
  if (WT_CHECK(h != nullptr)) {
    WT_CHECK_EQ(TevSender(h, 1, "0123456"), TEV_OK);
    WT_CHECK_EQ(TevLock(h), TEV_OK);
    std::vector<uint8_t> bytes = ReadPublished(kFaxF5);
    if (WT_CHECK(!bytes.empty())) {
      const uint8_t* o = bytes.data() + layout::OptionsOffset(1);
      WT_CHECK_TEXT(layout::ReadText(o, layout::options::AuthUser).c_str(), "wine-user");
      WT_CHECK_TEXT(layout::ReadText(o, layout::options::AuthPassword).c_str(), "wine-pw");
      WT_CHECK_EQ(layout::ReadNumber(o, layout::options::PrintNotification), 1u);
      WT_CHECK(layout::HasBits(o, layout::options::Flags, layout::kPrintNotificationOn));
    }
    WT_CHECK_EQ(TevUnlock(h), TEV_OK);
    // Three reads (the flags, the user, the password), each loading, opening,
    // closing and unloading the settings library on its own; one notification
    // query, loading and unloading its library; nothing left loaded.
    const char* root = "Software\\TevFakes\\KOVFAXSC64";
    for (const char* count : {"Loads", "GetInterfaces", "Opens", "Closes", "Disposes", "Unloads"})
      CheckEqual(__FILE__, __LINE__, count, UserDword(root, count), std::optional<uint32_t>(3));
    WT_CHECK_EQ(UserDword(root, "LastMode"), std::optional<uint32_t>(2u << 16));  // the alternate mode
    const char* notify_root = "Software\\TevFakes\\NTFYINF";
    WT_CHECK_EQ(UserDword(notify_root, "Loads"), std::optional<uint32_t>(1));
    WT_CHECK_EQ(UserDword(notify_root, "Unloads"), std::optional<uint32_t>(1));
    WT_CHECK(GetModuleHandleA("KOVFAXSC64.DLL") == nullptr);
    WT_CHECK(GetModuleHandleA("NTFYINF.DLL") == nullptr);

    // Without the password the driver cannot deliver, and the lock fails.
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, settings.c_str(), 0, KEY_SET_VALUE, &key) == 0) {
      RegDeleteValueA(key, "Item10");
      RegCloseKey(key);
    }
    WT_CHECK_EQ(TevSender(h, 1, "0123456"), TEV_OK);
    WT_CHECK_EQ(TevLock(h), TEV_ERR_LOCK_FAILED);
    WT_CHECK_EQ(StoreDword(kFaxF5, "Lock"), std::optional<uint32_t>(0));
    WT_CHECK_EQ(StoreDword(kFaxF5, "FaxSettings"), std::optional<uint32_t>(0));
    WT_CHECK_EQ(TevClose(h), TEV_OK);
  }

  // Leave the printer and the driver directory as the other suites expect them.
  SetPrinterDword(kFaxF5, "SecureFlag", 0);
  DeleteUserKey("Software\\TevFakes");
  WT_CHECK(DeleteFileA(installed.c_str()));
}

}  // namespace

// The child modes return before the suite begins, so a child never starts children of its own.
// Arguments that match no mode run the suite.
int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "read-ticket") == 0)
    return ReadTicketChild(std::atoi(argv[2]), static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
  if (argc == 3 && std::strcmp(argv[1], "mapping-gone") == 0) return MappingGoneChild(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "try-lock") == 0) return TryLockChild(std::atoi(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "race") == 0) return RaceChild(std::atoi(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "hold-mutex") == 0) return HoldMutexChild(std::atoi(argv[2]));

  SecondProcessReadsTheTicket();
  RacingProcesses();
  StoppedHolderStopsNobody();
  DriverLibrariesFillTheTicket();
  return Finish();
}
