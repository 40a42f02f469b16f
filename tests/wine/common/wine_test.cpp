// The Wine checks, the store and printer helpers, and child processes.
#include "wine_test.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

namespace tevwine {
namespace {

// Counts for the whole process: a child running the same program has its own, so its failures
// reach the parent only through what it returns or prints.
int g_failures = 0;
int g_checks = 0;
std::string g_group;

const char* BaseName(const char* path) {
  const char* cut = std::strrchr(path, '/');
  // Takes whichever separator comes last, since a path may mix both: "tests/wine\\a.cpp" gives
  // "a.cpp".
  if (const char* b = std::strrchr(path, '\\'); b && (!cut || b > cut)) cut = b;
  return cut ? cut + 1 : path;
}

// Opens a key below HKCU; null when it is not there.
HKEY OpenUser(const char* key, REGSAM sam) {
  HKEY h = nullptr;
  return RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, sam, &h) == ERROR_SUCCESS ? h : nullptr;
}

// Creates the key when it is missing. For text, size counts bytes including the terminator.
bool WriteUser(const char* key, const char* value, DWORD type, const void* data, DWORD size) {
  HKEY h = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr) != ERROR_SUCCESS)
    return false;
  LONG rc = RegSetValueExA(h, value, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(h);
  return rc == ERROR_SUCCESS;
}

// Printer data needs administer access.
HANDLE OpenAdmin(const char* printer) {
  PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  return OpenPrinterA(const_cast<char*>(printer), &h, &defaults) ? h : nullptr;
}

bool SetData(const char* printer, const char* value, DWORD type, const void* data, DWORD size) {
  HANDLE h = OpenAdmin(printer);
  if (!h) return false;
  DWORD rc = SetPrinterDataA(h, const_cast<char*>(value), type, static_cast<BYTE*>(const_cast<void*>(data)), size);
  ClosePrinter(h);
  return rc == ERROR_SUCCESS;
}

std::string ExePath() {
  char path[MAX_PATH * 2] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // A path that was cut short fills the buffer and returns its full size; that case gives an empty
  // string instead of a wrong path.
  return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

}  // namespace

// ---- checks ------------------------------------------------------------------

void Group(const char* name) {
  g_group = name;
  std::printf("# %s\n", name);
  // Flushed at once, so that lines stay in order with those of a child writing to the same output
  // and are not lost if the program crashes.
  std::fflush(stdout);
}

bool Report(bool ok, const char* file, int line, const std::string& what) {
  ++g_checks;
  if (!ok) ++g_failures;
  std::printf("%s - %s%s%s (%s:%d)\n", ok ? "ok" : "FAIL", g_group.c_str(), g_group.empty() ? "" : ": ",
              what.c_str(), BaseName(file), line);
  std::fflush(stdout);
  return ok;
}

int Failures() { return g_failures; }

int Finish() {
  if (g_failures == 0) std::printf("passed: %d checks\n", g_checks);
  else std::printf("FAILED: %d of %d checks\n", g_failures, g_checks);
  std::fflush(stdout);
  return g_failures == 0 ? 0 : 1;
}

std::string Show(const std::optional<std::string>& v) { return v ? "\"" + *v + "\"" : std::string("(missing)"); }
std::string Show(const std::optional<uint32_t>& v) { return v ? std::to_string(*v) : std::string("(missing)"); }

bool CheckText(const char* file, int line, const char* expr, const char* actual, const char* expected) {
  // Null on either side fails, even when both are null, so this check cannot be used to expect a
  // null.
  bool ok = actual && expected && std::strcmp(actual, expected) == 0;
  std::string what = std::string(expr) + " == \"" + (expected ? expected : "(null)") + "\"";
  if (!ok) what += actual ? " (got \"" + std::string(actual) + "\")" : " (got null)";
  return Report(ok, file, line, what);
}

bool CheckText(const char* file, int line, const char* expr, const std::optional<std::string>& actual,
               const char* expected) {
  return CheckText(file, line, expr, actual ? actual->c_str() : nullptr, expected);
}

// ---- registry ----------------------------------------------------------------

std::string StoreKey(const char* printer) { return std::string("Software\\KOVRA\\TELDOC\\") + printer; }

bool StoreKeyExists(const char* printer) {
  HKEY h = OpenUser(StoreKey(printer).c_str(), KEY_QUERY_VALUE);
  if (h) RegCloseKey(h);
  return h != nullptr;
}

std::optional<uint32_t> UserDword(const char* key, const char* value) {
  HKEY h = OpenUser(key, KEY_QUERY_VALUE);
  if (!h) return std::nullopt;
  // size goes in as the room available and comes back as the bytes stored. A value of another type
  // or length is reported as missing, not converted.
  DWORD type = 0, data = 0, size = sizeof data;
  LONG rc = RegQueryValueExA(h, value, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data) return std::nullopt;
  return data;
}

std::optional<std::string> UserString(const char* key, const char* value) {
  HKEY h = OpenUser(key, KEY_QUERY_VALUE);
  if (!h) return std::nullopt;
  DWORD type = 0, size = 0;
  std::optional<std::string> out;
  // The first query passes no buffer and only learns type and size; the second fetches the data
  // into a string of that size.
  if (RegQueryValueExA(h, value, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
    std::string data(size, '\0');
    if (RegQueryValueExA(h, value, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS) {
      // The stored size normally includes the terminator, but the registry does not enforce one.
      // Cutting at the first NUL within size handles both: "abc" stored as 4 bytes gives 3
      // characters.
      data.resize(strnlen(data.c_str(), size));
      out = data;
    }
  }
  RegCloseKey(h);
  return out;
}

std::optional<uint32_t> StoreDword(const char* printer, const char* value) {
  return UserDword(StoreKey(printer).c_str(), value);
}

bool SetUserNumber(const std::string& key, const char* name, DWORD value) {
  return WriteUser(key.c_str(), name, REG_DWORD, &value, sizeof value);
}

bool SetUserText(const std::string& key, const char* name, const wchar_t* text) {
  HKEY h;
  // Widens character by character without a code page, so key and name must be ASCII; the text
  // itself arrives as UTF-16 already.
  std::wstring wkey(key.begin(), key.end());
  if (RegCreateKeyExW(HKEY_CURRENT_USER, wkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr) != 0)
    return false;
  std::wstring wname(name, name + std::strlen(name));
  // The size is in bytes, not characters: two characters and the terminator make 6.
  LONG rc = RegSetValueExW(h, wname.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                           static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t)));
  RegCloseKey(h);
  return rc == 0;
}

void DeleteUserKey(const char* key) { RegDeleteTreeA(HKEY_CURRENT_USER, key); }

std::optional<std::string> StoreString(const char* printer, const char* value) {
  return UserString(StoreKey(printer).c_str(), value);
}

bool SetStoreDword(const char* printer, const char* value, uint32_t data) {
  DWORD d = data;
  return WriteUser(StoreKey(printer).c_str(), value, REG_DWORD, &d, sizeof d);
}

bool SetStoreString(const char* printer, const char* value, const char* data) {
  return WriteUser(StoreKey(printer).c_str(), value, REG_SZ, data, static_cast<DWORD>(std::strlen(data) + 1));
}

bool DeleteStore(const char* printer) {
  LONG rc = RegDeleteTreeA(HKEY_CURRENT_USER, StoreKey(printer).c_str());
  // A key that was not there counts as success, so a test can clear the store without knowing
  // whether an earlier one left it behind.
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

// ---- printers ----------------------------------------------------------------

std::string DriverOfRow(int row) {
  char name[64];
  std::snprintf(name, sizeof name, "TEV Test Fax Driver %02d", row);
  return name;
}

bool SetPrinterDword(const char* printer, const char* value, uint32_t data) {
  DWORD d = data;
  return SetData(printer, value, REG_DWORD, &d, sizeof d);
}

bool SetPrinterText(const char* printer, const char* value, const char* data) {
  return SetData(printer, value, REG_SZ, data, static_cast<DWORD>(std::strlen(data) + 1));
}

// Wine has no DeletePrinterData (calling it ends the process), so the value
// goes straight from the printer's key, where Windows and Wine keep it.
bool DeletePrinterValue(const char* printer, const char* value) {
  std::string key = std::string("System\\CurrentControlSet\\Control\\Print\\Printers\\") + printer +
                    "\\PrinterDriverData";
  HKEY h = nullptr;
  LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE, &h);
  if (rc != ERROR_SUCCESS) return false;
  rc = RegDeleteValueA(h, value);
  RegCloseKey(h);
  // A value that was already absent is success; a printer key that cannot be opened is not, and
  // returned false above.
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

bool SetDefaultPrinter(const char* printer) { return SetDefaultPrinterA(printer) != FALSE; }

std::string DefaultPrinter() {
  char name[520] = {};
  DWORD size = sizeof name;
  return GetDefaultPrinterA(name, &size) ? std::string(name) : std::string();
}

std::string PrinterDriver(const char* printer) {
  HANDLE h = nullptr;
  if (!OpenPrinterA(const_cast<char*>(printer), &h, nullptr)) return {};
  DWORD needed = 0;
  // Called without a buffer to learn how many bytes are needed. It fails by design, so its result
  // is ignored and needed is tested instead.
  GetPrinterA(h, 2, nullptr, 0, &needed);
  std::string driver;
  if (needed > 0) {
    std::vector<BYTE> info(needed);
    if (GetPrinterA(h, 2, info.data(), needed, &needed)) {
      // The strings of the structure lie in the same buffer, so the driver name is copied out
      // before info is destroyed.
      const auto* pi = reinterpret_cast<const PRINTER_INFO_2A*>(info.data());
      if (pi->pDriverName) driver = pi->pDriverName;
    }
  }
  ClosePrinter(h);
  return driver;
}

std::string DriverDirectory() {
  char dir[MAX_PATH] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &needed)) return {};
  return dir;
}

// ---- processes ---------------------------------------------------------------

Child StartChild(const std::string& args) { return StartProgram("\"" + ExePath() + "\" " + args); }

std::wstring Utf8ToWide(const std::string& utf8) {
  // The length is passed explicitly, so no terminator is counted and the result has exactly n
  // units. Empty input gives n = 0 and an empty result.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

Child StartProgram(std::string command_line, void* out, void* err, void* in) {
  // Wide, as a shell starts a program: a test may hand over any character.
  std::wstring wide = Utf8ToWide(command_line);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (out || err || in) {
    // With this flag the child takes all three handles from the structure, so those the caller
    // left null are filled with ours.
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in ? in : GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out ? out : GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = err ? err : GetStdHandle(STD_ERROR_HANDLE);
  }
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, hence the buffer of our own. Inheritance is on
  // so that the given handles are valid in the child; other inheritable handles of this process
  // pass over too.
  if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return {};
  CloseHandle(pi.hThread);
  return Child{pi.hProcess};
}

int WaitChild(Child& child) {
  // A child that hangs must not hang the suite; it is stopped and counts as failed.
  constexpr DWORD kLongEnough = 120000;
  return WaitChild(child, kLongEnough);
}

// Closes and clears the handle on each path, so a second call on the same child returns -1 at
// once, as does a child that never started.
int WaitChild(Child& child, unsigned long limit_ms) {
  if (!child.process) return -1;
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(child.process, limit_ms) != WAIT_OBJECT_0) {
    TerminateProcess(child.process, static_cast<UINT>(-1));
    // TerminateProcess returns before the process has ended. Waiting here makes sure the child is
    // gone, with its files closed, before the caller goes on; code keeps its initial -1.
    WaitForSingleObject(child.process, INFINITE);
  } else if (!GetExitCodeProcess(child.process, &code)) {
    code = static_cast<DWORD>(-1);
  }
  CloseHandle(child.process);
  child.process = nullptr;
  return static_cast<int>(code);
}

int RunChild(const std::string& args) {
  Child c = StartChild(args);
  return WaitChild(c);
}

int RunCaptured(const std::string& command_line, std::string* output) {
  output->clear();
  // One file per run: suites running side by side keep theirs, and a program
  // that the child left running may still hold the last one open, so that
  // its deletion is pending.
  static unsigned runs = 0;
  const std::string path = ProgramDirectory() + "wt-captured-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(++runs) + ".out";
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  // The handle must be inheritable to reach the child. Sharing for reading lets the file be read
  // below even while a program left behind still has it open for writing.
  HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return -1;
  HANDLE in = CreateFileA("NUL", GENERIC_READ, 0, &sa, OPEN_EXISTING, 0, nullptr);
  // One handle serves both output and error, so the two share a file position and land in the
  // order written.
  Child child = StartProgram(command_line, out, out, in == INVALID_HANDLE_VALUE ? nullptr : in);
  CloseHandle(out);
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  const int code = WaitChild(child);
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    // Drops every CR, not just those before a line feed, so expected texts can be written with
    // plain "\n".
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
      for (size_t i = 0; i < n; ++i)
        if (buffer[i] != '\r') *output += buffer[i];
    std::fclose(f);
  }
  DeleteFileA(path.c_str());
  return code;
}

std::string ProgramDirectory() {
  std::string path = ExePath();
  size_t cut = path.find_last_of("\\/");
  // Keeps the separator, so that a file name can be appended directly: "C:\\t\\a.exe" gives
  // "C:\\t\\". If the path could not be read the result is empty, and appended names become
  // relative to the current folder.
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace tevwine
