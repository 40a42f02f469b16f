// The support trace of the real DLL: a job's trace in a file, what it never
// holds, two processes writing one file, a file that cannot be written, and
// the switch (per-user setting, environment variable, a running process).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "contract/objects.h"
#include "contract/trace_setting.h"
#include "linux_server.h"
#include "printers.h"
#include "tevapi.h"
#include "wine_test.h"

using namespace tevwine;

namespace {

constexpr char kSettingKey[] = "Software\\KOVRA\\TELDOC";
constexpr char kSettingValue[] = "TraceFile";
constexpr char kEnvironment[] = "TEVAPI_TRACE";
constexpr char kPassword[] = "pw-7c1e9a";
constexpr char kPin[] = "80417";
constexpr int kHammerCalls = 300;

std::string TempFile(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + "tevtrace-" + std::to_string(GetCurrentProcessId()) + "-" + name;
}

bool SetSetting(const char* path) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != 0)
    return false;
  LSTATUS rc = path ? RegSetValueExA(key, kSettingValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                                     static_cast<DWORD>(std::strlen(path) + 1))
                    : RegDeleteValueA(key, kSettingValue);
  RegCloseKey(key);
  return rc == 0 || (!path && rc == ERROR_FILE_NOT_FOUND);
}

std::string Read(const std::string& path) {
  std::string text;
  ReadWholeFile(path, &text);
  return text;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The text after "YYYY-MM-DDThh:mm:ss.mmm+hh:mm pid/tid #context ".
std::string AfterStamp(const std::string& line) {
  size_t at = 0;
  for (int i = 0; i < 3 && at != std::string::npos; ++i) at = line.find(' ', at + 1);
  return at == std::string::npos ? std::string() : line.substr(at + 1);
}

// A call's text without the mark of a failed call.
std::string Unmarked(const std::string& rest) { return rest.starts_with("! ") ? rest.substr(2) : rest; }

// A line as the trace writes it: the stamp, then a call ending in its
// duration, a moment or a process's header.
bool WholeLine(const std::string& line) {
  if (line.size() < 40 || line[4] != '-' || line[10] != 'T' || line[19] != '.' || (line[23] != '+' && line[23] != '-') ||
      line[26] != ':' || line[29] != ' ')
    return false;
  const std::string rest = AfterStamp(line);
  if (rest.starts_with("  | ") || rest.starts_with("--- tevapi64 ")) return true;
  return Unmarked(rest).starts_with("Tev") && (line.ends_with(" ms") || line.ends_with(" started"));
}

bool IsHeader(const std::string& line) { return AfterStamp(line).starts_with("--- "); }

// The job of every group: its answers in order.
std::vector<int32_t> Job() {
  std::vector<int32_t> answers;
  TevHandle h = TevOpenEx(kFaxF5);
  answers.push_back(h ? 0 : 99);
  answers.push_back(TevResolution(h, 2));
  answers.push_back(TevSender(h, 1, "0123456789"));
  answers.push_back(TevSetAuthInfo(h, "ann", kPassword));
  answers.push_back(TevSetPincode(h, kPin));
  answers.push_back(TevLock(h));
  answers.push_back(TevLock(h));
  answers.push_back(TevUnlock(h));
  answers.push_back(TevClose(h));
  return answers;
}
const std::vector<int32_t> kJobAnswers = {0, TEV_OK, TEV_OK, TEV_OK, TEV_OK, TEV_OK, TEV_ERR_LOCKED, TEV_OK, TEV_OK};

// ---- children ----------------------------------------------------------------

int JobChild() { return Job() == kJobAnswers ? 0 : 1; }

// Pointers that point nowhere, with a value that is no handle: the call
// answers without reading them, and the trace must not read them either.
int BadPointersChild() {
  TevHandle not_a_handle = reinterpret_cast<TevHandle>(static_cast<uintptr_t>(0x1230));
  const char* nowhere = reinterpret_cast<const char*>(static_cast<uintptr_t>(0x10));
  const auto* no_box = reinterpret_cast<const TevDocumentBoxInfo*>(static_cast<uintptr_t>(0x20));
  const bool ok = TevSender(not_a_handle, 1, nowhere) == TEV_ERR_HANDLE &&
                  TevSetAuthInfo(not_a_handle, nowhere, nowhere) == TEV_ERR_HANDLE &&
                  TevDocumentBox(not_a_handle, no_box) == TEV_ERR_HANDLE;
  return ok ? 0 : 1;
}

int HammerChild() {
  // Too long for any printer: refused before the spooler, one line a call and no moment.
  const std::string name(238, 'n');
  for (int i = 0; i < kHammerCalls; ++i)
    if (TevCheckPrinterDriver(name.c_str()) != 0) return 1;
  return 0;
}


// A text that ends at the last byte of a page, and a thread that decommits
// and commits the next page all the while: the trace must never read there.
int DecommitChild() {
  char* pages = static_cast<char*>(VirtualAlloc(nullptr, 2 * 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!pages) return 2;
  static const char kText[] = "0123456789";
  char* text = pages + 4096 - sizeof kText;
  std::memcpy(text, kText, sizeof kText);
  volatile bool stop = false;
  struct Ctx {
    char* page;
    volatile bool* stop;
  } ctx{pages + 4096, &stop};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* c = static_cast<Ctx*>(p);
        while (!*c->stop) {
          VirtualFree(c->page, 4096, MEM_DECOMMIT);
          VirtualAlloc(c->page, 4096, MEM_COMMIT, PAGE_READWRITE);
        }
        return 0;
      },
      &ctx, 0, nullptr);
  TevHandle h = TevOpenEx(kFaxF5);
  int bad = 0;
  for (int i = 0; i < 3000; ++i) {
    if (TevSender(h, 1, text) != TEV_OK) ++bad;
    if (TevCheckPrinterDriver(text) != 0) ++bad;
  }
  stop = true;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  TevClose(h);
  return bad == 0 ? 0 : 1;
}

// A writer of another process, stopped while it holds the trace file's
// mutex: it keeps the writers' shared objects open, as a stopped program
// would, until the parent's event tells it to go.
int HoldWriterChild(const char* file, const char* go) {
  char shared[64];
  tev::contract::TraceSharedName(file, shared);
  HANDLE mutex = CreateMutexA(nullptr, FALSE, (std::string(shared) + ".mutex").c_str());
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                      (std::string(shared) + ".shared").c_str());
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, go);
  if (!mutex || !mapping || !event || WaitForSingleObject(mutex, 0) != WAIT_OBJECT_0) return 2;
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, (std::string(go) + ".ready").c_str());
  SetEvent(ready);
  WaitForSingleObject(event, 60000);
  ReleaseMutex(mutex);
  // Stays a little, so the mapping outlives the writer whose lines were dropped.
  Sleep(3000);
  return 0;
}

// Twenty calls; the exit code is the milliseconds they took, in tens.
int TimedCallsChild() {
  const ULONGLONG start = GetTickCount64();
  for (int i = 0; i < 20; ++i) TevCheckPrinterDriver(nullptr);  // a call of one line, no moment
  return static_cast<int>((GetTickCount64() - start) / 10);
}

// Holds the printer's lock (its first handle) until the parent's event.
int LockHolderChild(const char* go) {
  TevHandle h = TevOpenEx(kFaxF5);
  if (!h || TevSetAuthInfo(h, "ann", kPassword) != TEV_OK || TevLock(h) != TEV_OK) return 2;
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, (std::string(go) + ".ready").c_str());
  SetEvent(ready);
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, go);
  WaitForSingleObject(event, 60000);
  TevUnlock(h);
  TevClose(h);
  return 0;
}

// Its first handle, refused the lock that another process's first handle holds.
int LockRefusedChild() {
  TevHandle h = TevOpenEx(kFaxF5);
  TevSetAuthInfo(h, "ann", kPassword);
  const int32_t rc = TevLock(h);
  TevClose(h);
  return rc == TEV_ERR_LOCKED ? 0 : 1;
}

// Holds the printer's mutex, as a process in the middle of its own lock
// does, until the parent's event.
int MutexHolderChild(const char* go) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, tev::contract::PrinterMutexName(kFaxF5).c_str());
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, go);
  if (!mutex || !event || WaitForSingleObject(mutex, 10000) != WAIT_OBJECT_0) return 2;
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, (std::string(go) + ".ready").c_str());
  SetEvent(ready);
  WaitForSingleObject(event, 60000);
  ReleaseMutex(mutex);
  return 0;
}

// A lock and unlock that find the mutex free; then, at the parent's event
// (another process holds the mutex by then), a lock that waits for it.
int WaitingLockChild(const char* go) {
  TevHandle h = TevOpenEx(kFaxF5);
  if (!h || TevSetAuthInfo(h, "ann", kPassword) != TEV_OK || TevLock(h) != TEV_OK || TevUnlock(h) != TEV_OK) return 2;
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, (std::string(go) + ".ready").c_str());
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, go);
  SetEvent(ready);
  if (WaitForSingleObject(event, 60000) != WAIT_OBJECT_0 || TevSetAuthInfo(h, "ann", kPassword) != TEV_OK) return 3;
  const int32_t rc = TevLock(h);
  TevUnlock(h);
  TevClose(h);
  return rc == TEV_OK ? 0 : 1;
}

// Calls refused for a reason the trace must name.
int RefusalsChild() {
  TevHandle h = TevOpenEx(kFaxF5);
  TevDestination d = {1, "0123X45"};
  TevRecipientNames names = {};
  const bool refused = TevSenderIndiv(h, &d, &names) == TEV_ERR_PARAM;
  TevClose(h);
  SendResult r{};
  const bool unreachable = TevGetSendResult("127.0.0.1", "r0001.dat", &r) == TEV_ERR_UNAVAILABLE && r.Status == 100;
  return refused && unreachable ? 0 : 1;
}

// Opens that fail for the printer's driver: one not in the table, and one
// through a copy of the library in `folder`, which has no table beside it.
int OpenRefusalsChild(const char* folder) {
  if (TevOpenEx(kPlainPrinter) != nullptr) return 1;
  HMODULE copy = LoadLibraryA((std::string(folder) + "\\tevapi64.dll").c_str());
  if (!copy || copy == GetModuleHandleA("tevapi64.dll")) return 2;
  auto open = reinterpret_cast<decltype(&TevOpenEx)>(reinterpret_cast<void*>(GetProcAddress(copy, "TevOpenEx")));
  const bool refused = open && open(kFaxF1) == nullptr;
  FreeLibrary(copy);
  return refused ? 0 : 3;
}

// Calls enough to fill the file more than once: refused at once for their
// handle, one line each.
int FillChild() {
  const std::string list(150, 'f');
  for (int i = 0; i < 60000; ++i)
    if (TevSender(nullptr, 1, list.c_str()) != TEV_ERR_HANDLE) return 1;
  return 0;
}

// Off at its first call; the setting names a file; after a second the next
// call reaches it.
int RunningChild(const char* path) {
  if (TevCheckPrinterDriver("before") != 0) return 1;
  if (!SetSetting(path)) return 2;
  Sleep(1300);
  return TevCheckPrinterDriver("after") == 0 ? 0 : 3;
}

// Runs a child with the environment variable set as given (null: unset).
int RunWithEnvironment(const char* value, const std::string& args) {
  SetEnvironmentVariableA(kEnvironment, value);
  int rc = RunChild(args);
  SetEnvironmentVariableA(kEnvironment, nullptr);
  return rc;
}

// ---- groups --------------------------------------------------------------------

void AJobsTrace() {
  Group("a job's trace");
  const std::string path = TempFile("job.txt");
  DeleteFileA(path.c_str());
  if (!WT_CHECK_EQ(RunWithEnvironment(path.c_str(), "job"), 0)) return;
  const std::string text = Read(path);
  std::vector<std::string> calls;
  bool published = false;
  for (const std::string& line : SplitLines(text)) {
    if (IsHeader(line)) continue;
    const std::string rest = Unmarked(AfterStamp(line));
    if (rest.starts_with("  | ticket published: mapping \"") && rest.find(", 262144 bytes, 1 destination") != std::string::npos)
      published = calls.size() == 6;  // under the first TevLock
    if (!rest.starts_with("  | ")) calls.push_back(rest.substr(0, rest.find('(')) + " " + rest.substr(rest.rfind(") = ") + 4, rest.rfind(" in ") - rest.rfind(") = ") - 4));
  }
  const std::vector<std::string> expected = {
      "TevOpenEx ", "TevResolution TEV_OK (0)", "TevSender TEV_OK (0)", "TevSetAuthInfo TEV_OK (0)",
      "TevSetPincode TEV_OK (0)", "TevLock TEV_OK (0)",
      "TevLock TEV_ERR_LOCKED (10), reason 1247: this context holds the lock", "TevUnlock TEV_OK (0)",
      "TevClose TEV_OK (0)"};
  WT_CHECK_EQ(calls.size(), expected.size());
  for (size_t i = 0; i < calls.size() && i < expected.size(); ++i) {
    if (i == 0) WT_CHECK(calls[0].starts_with("TevOpenEx 0x"));
    else WT_CHECK_EQ(calls[i], expected[i]);
  }
  WT_CHECK(published);
  WT_CHECK(text.find("TevSetAuthInfo(") != std::string::npos && text.find("(set, 9 characters)") != std::string::npos);
  // Byte for byte: neither secret anywhere in the file.
  WT_CHECK(text.find(kPassword) == std::string::npos);
  WT_CHECK(text.find(kPin) == std::string::npos);
  DeleteFileA(path.c_str());
}

void BadPointers() {
  Group("pointers that cannot be read");
  const std::string path = TempFile("bad.txt");
  DeleteFileA(path.c_str());
  WT_CHECK_EQ(RunWithEnvironment(path.c_str(), "bad-pointers"), 0);
  const std::string text = Read(path);
  WT_CHECK(text.find("TevSender(0x1230, 1, 0x10 (unreadable)) = TEV_ERR_HANDLE (1)") != std::string::npos);
  WT_CHECK(text.find("TevSetAuthInfo(0x1230, 0x10 (unreadable), (unreadable)) = TEV_ERR_HANDLE (1)") !=
           std::string::npos);
  WT_CHECK(text.find("TevDocumentBox(0x1230, 0x20 (unreadable)) = TEV_ERR_HANDLE (1)") != std::string::npos);
  DeleteFileA(path.c_str());
}

void TwoProcessesOneFile() {
  Group("two processes, one file");
  const std::string path = TempFile("shared.txt");
  DeleteFileA(path.c_str());
  SetEnvironmentVariableA(kEnvironment, path.c_str());
  Child a = StartChild("hammer"), b = StartChild("hammer");
  const int ra = WaitChild(a), rb = WaitChild(b);
  SetEnvironmentVariableA(kEnvironment, nullptr);
  WT_CHECK_EQ(ra, 0);
  WT_CHECK_EQ(rb, 0);
  const std::string text = Read(path);
  const std::vector<std::string> lines = SplitLines(text);
  WT_CHECK_EQ(lines.size(), static_cast<size_t>(2 * kHammerCalls + 2));
  size_t broken = 0, headers = 0;
  for (const std::string& line : lines) {
    headers += IsHeader(line);
    broken += WholeLine(line) && (IsHeader(line) || line.find("TevCheckPrinterDriver(\"nnn") != std::string::npos) ? 0 : 1;
  }
  WT_CHECK_EQ(broken, 0u);
  WT_CHECK_EQ(headers, 2u);
  WT_CHECK(text.ends_with("\n"));
  DeleteFileA(path.c_str());
}

void UnwritableFile() {
  Group("a file that cannot be written");
  // A folder that does not exist, and a name that is a folder.
  const std::string missing = TempFile("no-such-folder\\trace.txt");
  const std::string folder = TempFile("folder");
  CreateDirectoryA(folder.c_str(), nullptr);
  WT_CHECK_EQ(RunWithEnvironment(missing.c_str(), "job"), 0);
  WT_CHECK_EQ(RunWithEnvironment(folder.c_str(), "job"), 0);
  WT_CHECK(!Exists(missing));
  RemoveDirectoryA(folder.c_str());
}

void TheSwitch() {
  Group("the switch");
  const std::string path = TempFile("switch.txt");
  DeleteFileA(path.c_str());
  // Off by default: no setting, no variable, no file.
  SetSetting(nullptr);
  WT_CHECK_EQ(RunWithEnvironment(nullptr, "job"), 0);
  // The setting names a file, the variable switches it off for the process.
  WT_CHECK(SetSetting(path.c_str()));
  WT_CHECK_EQ(RunWithEnvironment("off", "job"), 0);
  WT_CHECK(!Exists(path));
  // An empty setting is off.
  WT_CHECK(SetSetting(""));
  WT_CHECK_EQ(RunWithEnvironment(nullptr, "job"), 0);
  WT_CHECK(!Exists(path));
  // The setting alone.
  WT_CHECK(SetSetting(path.c_str()));
  WT_CHECK_EQ(RunWithEnvironment(nullptr, "job"), 0);
  WT_CHECK(Read(path).find("TevClose(") != std::string::npos);
  DeleteFileA(path.c_str());

  // Switched on while a program runs: its next call after a second is traced.
  WT_CHECK(SetSetting(""));
  WT_CHECK_EQ(RunWithEnvironment(nullptr, "running \"" + path + "\""), 0);
  const std::string text = Read(path);
  WT_CHECK(text.find("TevCheckPrinterDriver(\"after\") = 0") != std::string::npos);
  WT_CHECK(text.find("\"before\"") == std::string::npos);
  DeleteFileA(path.c_str());
  SetSetting(nullptr);
}


// An event of this process for a child, with a second one it sets when ready.
struct Go {
  std::string name;
  HANDLE event, ready;
  explicit Go(const char* what)
      : name(std::string("tevtrace-") + what + "-" + std::to_string(GetCurrentProcessId())),
        event(CreateEventA(nullptr, TRUE, FALSE, name.c_str())),
        ready(CreateEventA(nullptr, TRUE, FALSE, (name + ".ready").c_str())) {}
  ~Go() {
    CloseHandle(event);
    CloseHandle(ready);
  }
  bool Ready() { return WaitForSingleObject(ready, 20000) == WAIT_OBJECT_0; }
  void Release() { SetEvent(event); }
};

void DecommitRace() {
  Group("a text that ends where another thread decommits");
  const std::string path = TempFile("decommit.txt");
  DeleteFileA(path.c_str());
  WT_CHECK_EQ(RunWithEnvironment("off", "decommit"), 0);
  WT_CHECK_EQ(RunWithEnvironment(path.c_str(), "decommit"), 0);
  WT_CHECK(Read(path).find("TevSender(") != std::string::npos);
  DeleteFileA(path.c_str());
}

void StoppedWriter() {
  Group("a writer stopped while it holds the file's mutex");
  const std::string path = TempFile("stopped.txt");
  DeleteFileA(path.c_str());
  Go go("writer");
  Child holder = StartChild("hold-writer \"" + path + "\" " + go.name);
  if (!WT_CHECK(go.Ready())) return;
  const int tens = RunWithEnvironment(path.c_str(), "timed-calls");
  // One wait of 200 ms, then none: far below the 4 s of a wait per call.
  WT_CHECK(tens >= 0 && tens < 80);
  // Released, and still alive: the next writer says what the first one dropped.
  go.Release();
  WT_CHECK(RunWithEnvironment(path.c_str(), "timed-calls") >= 0);
  WT_CHECK_EQ(WaitChild(holder), 0);
  const std::string text = Read(path);
  WT_CHECK(text.find("  [20 lines dropped before this one]") != std::string::npos);
  DeleteFileA(path.c_str());
}

void TwoSpellings() {
  Group("one file named two ways");
  const std::string folder = TempFile("spellings");
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string plain = folder + "\\t.txt", other = folder + "\\.\\T.TXT";
  DeleteFileA(plain.c_str());
  SetEnvironmentVariableA(kEnvironment, plain.c_str());
  Child a = StartChild("hammer");
  SetEnvironmentVariableA(kEnvironment, other.c_str());
  Child b = StartChild("hammer");
  SetEnvironmentVariableA(kEnvironment, nullptr);
  WT_CHECK_EQ(WaitChild(a), 0);
  WT_CHECK_EQ(WaitChild(b), 0);
  const std::vector<std::string> lines = SplitLines(Read(plain));
  size_t broken = 0, calls = 0;
  for (const std::string& line : lines) {
    broken += WholeLine(line) ? 0 : 1;
    calls += line.find("TevCheckPrinterDriver(") != std::string::npos;
  }
  WT_CHECK_EQ(broken, 0u);
  WT_CHECK_EQ(calls, static_cast<size_t>(2 * kHammerCalls));
  DeleteFileA(plain.c_str());
  RemoveDirectoryA(folder.c_str());
}

void SameFirstHandle() {
  Group("two processes, the same first handle");
  const std::string path = TempFile("holder.txt");
  DeleteFileA(path.c_str());
  Go go("holder");
  SetEnvironmentVariableA(kEnvironment, path.c_str());
  Child holder = StartChild("lock-holder " + go.name);
  SetEnvironmentVariableA(kEnvironment, nullptr);
  if (!WT_CHECK(go.Ready())) {
    WT_CHECK_EQ(WaitChild(holder, 5000), 0);
    return;
  }
  WT_CHECK_EQ(RunWithEnvironment(path.c_str(), "lock-refused"), 0);
  go.Release();
  WT_CHECK_EQ(WaitChild(holder), 0);
  const std::string text = Read(path);
  WT_CHECK(text.find("| lock refused: \"Lock\" names 0x") != std::string::npos);
  WT_CHECK(text.find("(another context)") != std::string::npos);
  WT_CHECK(text.find("(this context)") == std::string::npos);
  DeleteFileA(path.c_str());
}

void ALockThatWaits() {
  Group("a lock that waits for another process");
  const std::string path = TempFile("waiting-lock.txt");
  DeleteFileA(path.c_str());
  Go locker("locker"), holding("holding");
  SetEnvironmentVariableA(kEnvironment, path.c_str());
  Child waiter = StartChild("waiting-lock " + locker.name);
  SetEnvironmentVariableA(kEnvironment, nullptr);
  if (!WT_CHECK(locker.Ready())) return void(WaitChild(waiter, 5000));
  Child holder = StartChild("mutex-holder " + holding.name);
  if (!WT_CHECK(holding.Ready())) {
    locker.Release();
    WaitChild(holder, 5000);
    return void(WaitChild(waiter, 10000));
  }
  locker.Release();
  // The waiting lock is in the file while the holder still holds.
  bool started = false;
  for (int i = 0; i < 60 && !started; ++i) {
    Sleep(50);
    started = Read(path).find(") started\n") != std::string::npos;
  }
  WT_CHECK(started);
  WT_CHECK_EQ(WaitForSingleObject(waiter.process, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // still waiting
  holding.Release();
  WT_CHECK_EQ(WaitChild(holder), 0);
  WT_CHECK_EQ(WaitChild(waiter), 0);
  // Only the lock that waited has a "started" line, and it comes first.
  std::vector<std::string> locks;
  for (const std::string& line : SplitLines(Read(path)))
    if (AfterStamp(line).starts_with("TevLock(")) locks.push_back(AfterStamp(line));
  if (WT_CHECK_EQ(locks.size(), 3u)) {
    WT_CHECK(locks[0].find(") = TEV_OK (0) in ") != std::string::npos);
    WT_CHECK(locks[1].ends_with(") started"));
    WT_CHECK(locks[2].find(") = TEV_OK (0) in ") != std::string::npos);
  }
  DeleteFileA(path.c_str());
}

void Refusals() {
  Group("refusals name their why");
  const std::string path = TempFile("refusals.txt");
  DeleteFileA(path.c_str());
  RefusingPort refusing;
  if (!WT_CHECK(refusing.port() != 0) || !WT_CHECK(PointFtpServiceAt(refusing.port()))) return;
  WT_CHECK_EQ(RunWithEnvironment(path.c_str(), "refusals"), 0);
  RestoreServices();
  const std::string text = Read(path);
  WT_CHECK(text.find("| destination refused: dial string FAX_INVALID_DATA at character 5: ") != std::string::npos);
  WT_CHECK(text.find("| fetch stopped: no connection to 127.0.0.1 port " + std::to_string(refusing.port()) +
                     " (error 10061, connection refused)") != std::string::npos);
  WT_CHECK(text.find("! TevGetSendResult(\"127.0.0.1\", \"r0001.dat\", -> {status 100}) = TEV_ERR_UNAVAILABLE (-1)") !=
           std::string::npos);
  WT_CHECK(text.find("TevGetSendResult(\"127.0.0.1\", \"r0001.dat\", out) started") != std::string::npos);
  DeleteFileA(path.c_str());
}

void OpenRefusals() {
  Group("a printer not in the table, and a missing table, name their why");
  const std::string path = TempFile("open-refusals.txt");
  const std::string folder = ProgramDirectory() + "trace-no-table";
  DeleteFileA(path.c_str());
  CreateDirectoryA(folder.c_str(), nullptr);
  DeleteFileA((folder + "\\tevdrivers.txt").c_str());
  if (!WT_CHECK(CopyFileA((ProgramDirectory() + "tevapi64.dll").c_str(), (folder + "\\tevapi64.dll").c_str(), FALSE)))
    return;
  WT_CHECK_EQ(RunWithEnvironment(path.c_str(), "open-refusals \"" + folder + "\""), 0);
  const std::string text = Read(path);
  WT_CHECK(text.find(std::string("| printer \"") + kPlainPrinter + "\" is no supported fax printer: driver \"" +
                     kPlainDriver + "\", table \"") != std::string::npos);
  WT_CHECK(text.find("tevdrivers.txt\" has no row for it") != std::string::npos);
  WT_CHECK(text.find(std::string("| printer \"") + kFaxF1 + "\" is no supported fax printer: driver \"") !=
           std::string::npos);
  WT_CHECK(text.find("\\\\trace-no-table\\\\tevdrivers.txt\" is missing") != std::string::npos);
  DeleteFileA((folder + "\\tevapi64.dll").c_str());
  RemoveDirectoryA(folder.c_str());
  DeleteFileA(path.c_str());
}

void OlderHeldOpen() {
  Group("rotation while a reader holds the older file");
  const std::string path = TempFile("rotation.txt");
  const std::string older = path + ".1";
  DeleteFileA(path.c_str());
  DeleteFileA(older.c_str());
  WriteWholeFile(older, "kept\n", 5);
  // Read without sharing its deletion: it cannot be replaced.
  HANDLE reader = CreateFileA(older.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  WT_CHECK(reader != INVALID_HANDLE_VALUE);
  WT_CHECK_EQ(RunWithEnvironment(path.c_str(), "fill"), 0);
  CloseHandle(reader);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  WT_CHECK(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
  WT_CHECK(data.nFileSizeHigh == 0 && data.nFileSizeLow <= tev::contract::kTraceFileLimit);
  std::string escaped;
  for (char c : older) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  WT_CHECK(Read(path).find("began again: \"" + escaped + "\" could not be replaced") != std::string::npos);
  WT_CHECK_TEXT(Read(older).c_str(), "kept\n");
  DeleteFileA(path.c_str());
  DeleteFileA(older.c_str());
}

// tevfax beside this program: its exit code, and what it printed in *out.
int Tevfax(const std::string& args, std::string* out) {
  const std::string out_path = TempFile("tevfax.out");
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE file = CreateFileA(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  Child c = StartProgram("\"" + ProgramDirectory() + "tevfax.exe\" " + args, file, file);
  CloseHandle(file);
  const int rc = WaitChild(c);
  *out = Read(out_path);
  DeleteFileA(out_path.c_str());
  return rc;
}

void TevfaxSwitchesIt() {
  Group("tevfax trace");
  const std::string path = TempFile("tevfax.txt");
  DeleteFileA(path.c_str());
  std::string out;
  WT_CHECK_EQ(Tevfax("trace on \"" + path + "\"", &out), 0);
  WT_CHECK(out.find("trace on: " + path) != std::string::npos);
  WT_CHECK_TEXT(UserString(kSettingKey, kSettingValue), path.c_str());
  WT_CHECK_EQ(Tevfax("trace status", &out), 0);
  WT_CHECK(out.find("trace on: " + path) != std::string::npos);
  WT_CHECK_EQ(RunWithEnvironment(nullptr, "job"), 0);
  WT_CHECK_EQ(Tevfax("trace show", &out), 0);
  WT_CHECK(out.find("TevLock(") != std::string::npos && out.find("TEV_ERR_LOCKED (10)") != std::string::npos);
  WT_CHECK_EQ(Tevfax("trace off", &out), 0);
  WT_CHECK_TEXT(UserString(kSettingKey, kSettingValue), "");
  WT_CHECK_EQ(Tevfax("trace status", &out), 0);
  WT_CHECK(out.starts_with("trace off"));
  WT_CHECK_EQ(Tevfax("trace show", &out), 1);
  WT_CHECK_EQ(Tevfax("trace sideways", &out), 2);
  // A file that cannot be written is refused, and the setting stays as it was.
  const std::string folder = TempFile("a-folder");
  CreateDirectoryA(folder.c_str(), nullptr);
  for (const std::string& bad : {folder, TempFile("no-such-folder\\t.txt")}) {
    WT_CHECK_EQ(Tevfax("trace on \"" + bad + "\"", &out), 1);
    WT_CHECK(out.find("cannot be written") != std::string::npos);
    WT_CHECK_TEXT(UserString(kSettingKey, kSettingValue), "");
  }
  RemoveDirectoryA(folder.c_str());
  DeleteFileA(path.c_str());
  SetSetting(nullptr);
}

// tevfax trace show --follow while a program fills the file past its
// limit: every line reaches its output, the ones written just before the
// rotation too.
void FollowAcrossRotation() {
  Group("tevfax trace show --follow across a rotation");
  const std::string path = TempFile("follow.txt");
  const std::string out_path = TempFile("follow.out");
  DeleteFileA(path.c_str());
  DeleteFileA((path + ".1").c_str());
  if (!WT_CHECK(SetSetting(path.c_str()))) return;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE out = CreateFileA(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  Child follower = StartProgram("\"" + ProgramDirectory() + "tevfax.exe\" trace show --follow", out, out);
  CloseHandle(out);
  WT_CHECK_EQ(RunWithEnvironment(nullptr, "fill"), 0);
  Sleep(1500);  // a few of its rounds
  WT_CHECK_EQ(WaitChild(follower, 1), -1);  // it follows until stopped
  SetSetting(nullptr);
  const std::string shown = Read(out_path);
  size_t calls = 0;
  for (size_t at = 0; (at = shown.find("TevSender(null, 1, \"fff", at)) != std::string::npos; ++at) ++calls;
  WT_CHECK_EQ(calls, 60000u);
  WT_CHECK(Exists(path + ".1"));
  DeleteFileA(path.c_str());
  DeleteFileA((path + ".1").c_str());
  DeleteFileA(out_path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "job") == 0) return JobChild();
  if (argc == 2 && std::strcmp(argv[1], "hammer") == 0) return HammerChild();
  if (argc == 2 && std::strcmp(argv[1], "bad-pointers") == 0) return BadPointersChild();
  if (argc == 3 && std::strcmp(argv[1], "running") == 0) return RunningChild(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "decommit") == 0) return DecommitChild();
  if (argc == 4 && std::strcmp(argv[1], "hold-writer") == 0) return HoldWriterChild(argv[2], argv[3]);
  if (argc == 2 && std::strcmp(argv[1], "timed-calls") == 0) return TimedCallsChild();
  if (argc == 3 && std::strcmp(argv[1], "lock-holder") == 0) return LockHolderChild(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "lock-refused") == 0) return LockRefusedChild();
  if (argc == 2 && std::strcmp(argv[1], "refusals") == 0) return RefusalsChild();
  if (argc == 3 && std::strcmp(argv[1], "mutex-holder") == 0) return MutexHolderChild(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "waiting-lock") == 0) return WaitingLockChild(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "open-refusals") == 0) return OpenRefusalsChild(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "fill") == 0) return FillChild();

  SetEnvironmentVariableA(kEnvironment, nullptr);
  if (!WT_CHECK(SetPrinterDword(kFaxF5, "SecureFlag", 5))) return Finish();
  AJobsTrace();
  BadPointers();
  TwoProcessesOneFile();
  UnwritableFile();
  DecommitRace();
  StoppedWriter();
  TwoSpellings();
  SameFirstHandle();
  ALockThatWaits();
  Refusals();
  OpenRefusals();
  OlderHeldOpen();
  FollowAcrossRotation();
  TheSwitch();
  TevfaxSwitchesIt();
  DeletePrinterValue(kFaxF5, "SecureFlag");
  return Finish();
}
