// The support trace of the real DLL: a job's trace in a file, what it never
// holds, two processes writing one file, a file that cannot be written, and
// the switch (per-user setting, environment variable, a running process).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// The text after "YYYY-MM-DD hh:mm:ss.mmm pid/tid ".
std::string AfterStamp(const std::string& line) {
  size_t at = 0;
  for (int i = 0; i < 3 && at != std::string::npos; ++i) at = line.find(' ', at + 1);
  return at == std::string::npos ? std::string() : line.substr(at + 1);
}

// A line as the trace writes it: the stamp, then a call ending in its
// duration or a moment.
bool WholeLine(const std::string& line) {
  if (line.size() < 30 || line[4] != '-' || line[10] != ' ' || line[19] != '.' || line[23] != ' ') return false;
  const std::string rest = AfterStamp(line);
  if (rest.starts_with("  | ")) return true;
  return rest.starts_with("Tev") && line.ends_with(" ms");
}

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
    const std::string rest = AfterStamp(line);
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
  WT_CHECK_EQ(lines.size(), static_cast<size_t>(2 * kHammerCalls));
  size_t broken = 0;
  for (const std::string& line : lines) broken += WholeLine(line) && line.find("TevCheckPrinterDriver(\"nnn") != std::string::npos ? 0 : 1;
  WT_CHECK_EQ(broken, 0u);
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
  DeleteFileA(path.c_str());
  SetSetting(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "job") == 0) return JobChild();
  if (argc == 2 && std::strcmp(argv[1], "hammer") == 0) return HammerChild();
  if (argc == 2 && std::strcmp(argv[1], "bad-pointers") == 0) return BadPointersChild();
  if (argc == 3 && std::strcmp(argv[1], "running") == 0) return RunningChild(argv[2]);

  SetEnvironmentVariableA(kEnvironment, nullptr);
  if (!WT_CHECK(SetPrinterDword(kFaxF5, "SecureFlag", 5))) return Finish();
  AJobsTrace();
  BadPointers();
  TwoProcessesOneFile();
  UnwritableFile();
  TheSwitch();
  TevfaxSwitchesIt();
  DeletePrinterValue(kFaxF5, "SecureFlag");
  return Finish();
}
