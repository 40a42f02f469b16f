// 32-bit callers of the automation objects under Wine's WoW64: 64-bit
// regsvr32 registers tevauto64.dll, then the 32-bit cscript of SysWOW64 and
// a 32-bit C++ program (callers32/client32.cpp) use the objects, which COM
// serves from tevhost64.exe. Checked: what registration writes in each view of
// the registry, whole errors for late and early binding, one host that ends
// with its objects, a killed caller whose job is given up, and nothing left of
// the product in either view after regsvr32 /u.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "automation/hosting.h"
#include "client/printer_state.h"
#include "holder_child.h"
#include "printers.h"
#include "tevapi.h"
#include "wine_test.h"

using namespace tevwine;

namespace {

constexpr char kClasses[] = "Software\\Classes";
constexpr DWORD kLineTimeoutMs = 120000;
// How long a host may take to end, or a dead caller's job to be given up: the
// host looks every quarter second and stays two seconds with no object.
constexpr DWORD kEndLimitMs = 10000;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }
std::string Narrow(const wchar_t* w) {
  std::string s;
  for (; *w; ++w) s += static_cast<char>(*w);
  return s;
}
std::string Guid(const GUID& g) {
  wchar_t text[64] = {};
  StringFromGUID2(g, text, 64);
  return Narrow(text);
}

std::string SysWow64() {
  char dir[MAX_PATH] = {};
  GetSystemWow64DirectoryA(dir, MAX_PATH);
  return dir;
}

// A value below the classes root in one view of the registry (0: the 64-bit
// view this program sees, KEY_WOW64_32KEY: the one 32-bit programs see).
std::optional<std::string> ClassValue(const std::string& key, const char* value, REGSAM view = 0) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kClasses) + "\\" + key).c_str(), 0, KEY_READ | view, &k) !=
      ERROR_SUCCESS)
    return std::nullopt;
  char data[1024] = {};
  DWORD size = sizeof data - 1, type = 0;
  const LSTATUS s = RegQueryValueExA(k, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(k);
  if (s != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return std::string(data);
}
bool ClassKeyExists(const std::string& key, REGSAM view) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kClasses) + "\\" + key).c_str(), 0, KEY_READ | view, &k) !=
      ERROR_SUCCESS)
    return false;
  RegCloseKey(k);
  return true;
}

// The product's classes and interfaces in one view: the keys that each view
// has for itself (AppID and TypeLib are one key that both views share).
std::string ClassKeys(REGSAM view) {
  std::string found;
  for (const CLSID* c : tev::automation::kServedClasses)
    if (ClassKeyExists("CLSID\\" + Guid(*c), view)) found += "CLSID\\" + Guid(*c) + " ";
  if (ClassKeyExists("Interface\\" + Guid(IID_ITevFaxJob), view)) found += "Interface\\" + Guid(IID_ITevFaxJob) + " ";
  return found;
}

// Every key of the product, in one view: what /u must take away.
std::string ProductKeys(REGSAM view) {
  std::string found = ClassKeys(view);
  auto look = [&](const std::string& key) {
    if (ClassKeyExists(key, view)) found += key + " ";
  };
  look("AppID\\" + Narrow(tev::automation::kAppId));
  look("TypeLib\\" + Guid(LIBID_Tevapi));
  for (const char* prog_id : {"Tevapi.Printers", "Tevapi.FaxJob", "Tevapi.DialString", "Tevapi.SendResult"})
    look(prog_id);
  return found;
}

int Regsvr32(const std::string& switches) {
  std::string ignored;
  return RunCaptured("regsvr32.exe /s " + switches + " " + Quoted(ProgramDirectory() + "tevauto64.dll"), &ignored);
}

int ProcessesNamed(const char* exe) {
  int n = 0;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32 e{};
  e.dwSize = sizeof e;
  for (BOOL more = Process32First(snap, &e); more; more = Process32Next(snap, &e))
    if (_stricmp(e.szExeFile, exe) == 0) ++n;
  CloseHandle(snap);
  return n;
}
constexpr char kHostExe[] = "tevhost64.exe";

// Waits until cond() holds, at most limit_ms; the time it took, or nullopt.
template <typename F>
std::optional<DWORD> WaitFor(F cond, DWORD limit_ms = kEndLimitMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (cond()) return GetTickCount() - start;
    if (GetTickCount() - start >= limit_ms) return std::nullopt;
    Sleep(50);
  }
}

// "key=value" lines of a program's output.
std::map<std::string, std::string> Values(const std::string& output) {
  std::map<std::string, std::string> v;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    if (size_t eq = line.find('='); eq != std::string::npos) v[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  return v;
}
std::optional<std::string> Value(const std::map<std::string, std::string>& v, const char* key) {
  auto it = v.find(key);
  if (it == v.end()) return std::nullopt;
  return it->second;
}

std::string Client() { return Quoted(ProgramDirectory() + "client32.exe"); }

// A 32-bit client that stays alive: its output goes to a file that is read
// while it runs (not a pipe: the host must inherit nothing of it).
struct RunningClient {
  Child child;
  std::string path;
  DWORD pid = 0;
  std::string Output() const {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      char buf[4096];
      for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        for (size_t i = 0; i < n; ++i)
          if (buf[i] != '\r') text += buf[i];
      std::fclose(f);
    }
    return text;
  }
  bool WaitLine(const char* key) const {
    return WaitFor([&] { return Value(Values(Output()), key).has_value(); }, kLineTimeoutMs).has_value();
  }
  void Kill() {
    if (child.process) {
      TerminateProcess(child.process, 9);
      WaitChild(child, 10000);
    }
    DeleteFileA(path.c_str());
  }
};

RunningClient StartClient(const std::string& args) {
  RunningClient c;
  static int runs = 0;
  c.path = ProgramDirectory() + "wt-client32-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(++runs) + ".out";
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE out = CreateFileA(c.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, &sa, CREATE_ALWAYS, 0,
                           nullptr);
  HANDLE in = CreateFileA("NUL", GENERIC_READ, 0, &sa, OPEN_EXISTING, 0, nullptr);
  c.child = StartProgram(Client() + " " + args, out, out, in);
  CloseHandle(out);
  CloseHandle(in);
  if (c.child.process) c.pid = GetProcessId(c.child.process);
  return c;
}

std::map<std::string, std::string> RunClient(const std::string& args) {
  std::string output;
  const int code = RunCaptured(Client() + " " + args, &output);
  std::printf("client32 %s (exit %d):\n%s", args.c_str(), code, output.c_str());
  return Values(output);
}

// ---- the groups ----------------------------------------------------------------

void Registration() {
  Group("regsvr32 writes what 32-bit callers need, in the 64-bit view alone");
  Regsvr32("/u");  // a previous run may have left it registered, or the printer locked
  DeleteStore(kFaxF1);
  WT_CHECK_EQ(Regsvr32(""), 0);
  const std::string app = "AppID\\" + Narrow(tev::automation::kAppId);
  const auto surrogate = ClassValue(app, "DllSurrogate");
  WT_CHECK(surrogate && _stricmp(surrogate->c_str(), Quoted(ProgramDirectory() + kHostExe).c_str()) == 0);
  const auto executable = ClassValue(app, "DllSurrogateExecutable");
  WT_CHECK(executable && _stricmp(executable->c_str(), (ProgramDirectory() + kHostExe).c_str()) == 0);
  for (const CLSID* c : tev::automation::kServedClasses)
    WT_CHECK_TEXT(ClassValue("CLSID\\" + Guid(*c), "AppID"), Narrow(tev::automation::kAppId).c_str());
  const auto win32 = ClassValue("TypeLib\\" + Guid(LIBID_Tevapi) + "\\1.0\\0\\win32", nullptr);
  WT_CHECK(win32 && _stricmp(win32->c_str(), (ProgramDirectory() + "tevauto64.dll").c_str()) == 0);
  // A class in the 32-bit view would send COM looking for a 32-bit server.
  WT_CHECK(!ClassKeys(0).empty());
  WT_CHECK_EQ(ClassKeys(KEY_WOW64_32KEY), std::string());
}

void Script32() {
  Group("a 32-bit script: objects, For Each, whole errors");
  const std::string cscript = Quoted(SysWow64() + "\\cscript.exe") + " //nologo ";
  std::string output;
  for (int tries = 0; tries < 3 && Value(Values(output), "ready") != std::optional<std::string>("1"); ++tries)
    RunCaptured(cscript + Quoted(ProgramDirectory() + "ready.vbs"), &output);
  WT_CHECK_TEXT(Value(Values(output), "ready"), "1");
  RunCaptured(cscript + Quoted(ProgramDirectory() + "callers.vbs") + " " + Quoted(kFaxF1), &output);
  std::printf("32-bit cscript printed:\n%s", output.c_str());
  const auto v = Values(output);
  WT_CHECK_TEXT(Value(v, "done"), "1");
  const std::string printers = Value(v, "printers").value_or("");
  for (const TestPrinter& p : kTestPrinters) WT_CHECK(printers.find(std::string("[") + p.name + "]") != std::string::npos);
  WT_CHECK_TEXT(Value(v, "destinations"), "1");
  WT_CHECK_TEXT(Value(v, "locked"), "True");
  WT_CHECK_TEXT(Value(v, "again"), "8004020A|Tevapi.FaxJob|TEV_ERR_LOCKED: this context holds the lock");
  const std::string resolution = Value(v, "resolution").value_or("");
  WT_CHECK(resolution.rfind("80040202|TEV_ERR_PARAM: ", 0) == 0);
  WT_CHECK_TEXT(Value(v, "lastresult"), std::to_string(TEV_ERR_PARAM).c_str());
  WT_CHECK_TEXT(Value(v, "dial"), "False|FAX_INVALID_DATA|5");
  WT_CHECK(PrinterFree(kFaxF1));
}

void Binding32() {
  for (const char* mode : {"late", "early"}) {
    Group((std::string("a 32-bit C++ program, ") + mode + " binding: the refusal whole").c_str());
    const auto v = RunClient(std::string(mode) + " " + Quoted(kFaxF1));
    WT_CHECK_TEXT(Value(v, "bits"), "32");
    WT_CHECK_TEXT(Value(v, "count"), std::to_string(std::size(kTestPrinters)).c_str());
    WT_CHECK_TEXT(Value(v, "open_hr"), "0x00000000");
    WT_CHECK_TEXT(Value(v, "lock_hr"), "0x00000000");
    WT_CHECK_TEXT(Value(v, "again_hr"), std::string(mode) == "late" ? "0x80020009" : "0x8004020A");
    const char* refusal = "TEV_ERR_LOCKED: this context holds the lock";
    WT_CHECK_TEXT(Value(v, "again_lastresult"), std::to_string(TEV_ERR_LOCKED).c_str());
    if (std::string(mode) == "late") {
      WT_CHECK_TEXT(Value(v, "again_description"), refusal);
      WT_CHECK_TEXT(Value(v, "again_source"), "Tevapi.FaxJob");
      WT_CHECK_TEXT(Value(v, "again_scode"), "0x8004020A");
    } else {
      // Windows hands the error object on to a vtable caller; Wine's COM
      // does not between processes, and LastResultText says it all the same.
      WT_CHECK_TEXT(Value(v, "again_lastresulttext"), refusal);
      if (Value(v, "again_errorinfo") != std::optional<std::string>("none")) {
        WT_CHECK_TEXT(Value(v, "again_description"), refusal);
        WT_CHECK_TEXT(Value(v, "again_source"), "Tevapi.FaxJob");
      }
    }
    WT_CHECK(PrinterFree(kFaxF1));
  }
}

void OneHost() {
  Group("one host serves all of a caller's objects and ends with them");
  WT_CHECK_EQ(WaitFor([] { return ProcessesNamed(kHostExe) == 0; }).has_value(), true);
  RunningClient c = StartClient("keep-objects");
  if (WT_CHECK(c.WaitLine("created"))) {
    const auto v = Values(c.Output());
    WT_CHECK_TEXT(Value(v, "created"), "1");
    std::printf("first object after %s ms, three more after %s ms, one call %s us\n",
                Value(v, "first_ms").value_or("?").c_str(), Value(v, "more_ms").value_or("?").c_str(),
                Value(v, "call_us").value_or("?").c_str());
    WT_CHECK_EQ(ProcessesNamed(kHostExe), 1);
    WT_CHECK_EQ(ProcessesNamed("dllhost.exe"), 0);
  }
  c.Kill();
  const auto gone = WaitFor([] { return ProcessesNamed(kHostExe) == 0; });
  if (WT_CHECK(gone.has_value())) std::printf("the host ended %lu ms after its caller was killed\n", *gone);

  const auto v = RunClient("objects");
  WT_CHECK_TEXT(Value(v, "released"), "1");
  const auto ended = WaitFor([] { return ProcessesNamed(kHostExe) == 0; });
  if (WT_CHECK(ended.has_value())) std::printf("the host ended %lu ms after its caller released everything\n", *ended);
}

void KilledCaller() {
  Group("a killed 32-bit caller's job is given up: the printer is free again");
  RunningClient c = StartClient("hold " + Quoted(kFaxF1));
  if (!WT_CHECK(c.WaitLine("locked"))) {
    c.Kill();
    return;
  }
  WT_CHECK_TEXT(Value(Values(c.Output()), "lock_hr"), "0x00000000");
  // Who holds it: the host, for the 32-bit program.
  TevHandle h = TevOpenEx(kFaxF1);
  const int32_t refused = TevLock(h);
  const DWORD reason = GetLastError();
  WT_CHECK_EQ(refused, TEV_ERR_LOCKED);
  const std::string words = tev::client::HolderWords(kFaxF1, refused, reason);
  std::printf("holder: %s\n", words.c_str());
  WT_CHECK(words.find(kHostExe) != std::string::npos);
  const std::string caller = "client32.exe\" (process " + std::to_string(c.pid) + ")";
  WT_CHECK(words.find(caller) != std::string::npos);
  TevClose(h);
  std::string status;
  RunCaptured(Quoted(ProgramDirectory() + "tevfax.exe") + " status " + Quoted(kFaxF1), &status);
  std::printf("tevfax status:\n%s", status.c_str());
  WT_CHECK(status.find(std::string(kHostExe) + "\" for ") != std::string::npos &&
           status.find(caller + ", holder still running") != std::string::npos);

  c.Kill();
  const auto freed = WaitFor([] { return PrinterFree(kFaxF1); });
  if (WT_CHECK(freed.has_value())) std::printf("the printer was free %lu ms after its caller was killed\n", *freed);
  WT_CHECK_EQ(StoreDword(kFaxF1, "Lock"), std::optional<uint32_t>(0));
  WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount"), std::optional<uint32_t>(0));
}

void TwoCallers() {
  Group("two 32-bit programs on one printer: one waits for the lock while the other unlocks");
  const char* event_name = "Local\\tev-callers32-unlock";
  HANDLE unlock = CreateEventA(nullptr, TRUE, FALSE, event_name);
  RunningClient holder = StartClient("hold " + Quoted(kFaxF1) + " " + event_name);
  if (WT_CHECK(holder.WaitLine("locked"))) {
    RunningClient waiter = StartClient("wait " + Quoted(kFaxF1) + " 60");
    WT_CHECK(waiter.WaitLine("waiting"));
    Sleep(1000);  // the waiter's Lock is under way in the host
    SetEvent(unlock);
    // The holder's Unlock goes through while the other program still waits:
    // each program has an apartment of its own in the host.
    WT_CHECK(holder.WaitLine("unlock_hr"));
    WT_CHECK_TEXT(Value(Values(holder.Output()), "unlock_hr"), "0x00000000");
    WT_CHECK(waiter.WaitLine("lock_hr"));
    WT_CHECK_TEXT(Value(Values(waiter.Output()), "lock_hr"), "0x00000000");
    waiter.Kill();
  }
  holder.Kill();
  CloseHandle(unlock);
  WT_CHECK(WaitFor([] { return PrinterFree(kFaxF1); }).has_value());
}

void Unregistration() {
  Group("regsvr32 /u leaves no key of the product in either view, and no host runs");
  WT_CHECK_EQ(Regsvr32("/u"), 0);
  WT_CHECK_EQ(ProductKeys(0), std::string());
  WT_CHECK_EQ(ProductKeys(KEY_WOW64_32KEY), std::string());
  WT_CHECK_EQ(WaitFor([] { return ProcessesNamed(kHostExe) == 0 && ProcessesNamed("dllhost.exe") == 0; }).has_value(),
              true);
}

}  // namespace

int main() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  Registration();
  Script32();
  Binding32();
  OneHost();
  KilledCaller();
  TwoCallers();
  Unregistration();
  CoUninitialize();
  return Finish();
}
