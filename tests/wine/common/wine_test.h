// Small helpers for the programs that test the real DLL under Wine: checks
// that print one "ok"/"FAIL" line each and count failures, the per-user store
// in the registry, printer data, the default printer, and child processes of
// the same program for tests across processes.
#pragma once

#include <windows.h>
#include <winspool.h>
// winspool.h maps SetDefaultPrinter to SetDefaultPrinterA; the helper of that
// name below is ours (the system function stays reachable as SetDefaultPrinterA).
#undef SetDefaultPrinter

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

namespace tevwine {

// ---- checks ------------------------------------------------------------------

// Starts a group of related checks; its name prefixes the lines that follow.
void Group(const char* name);
// Records one check; returns ok so callers can stop when a premise fails.
bool Report(bool ok, const char* file, int line, const std::string& what);
int Failures();
// Prints the summary line; the program's exit code (0 when nothing failed).
int Finish();

template <typename T>
std::string Show(const T& v) {
  std::ostringstream out;
  if constexpr (std::is_pointer_v<T>) out << static_cast<const void*>(v);
  else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char>)
    out << static_cast<int>(v);
  else out << v;
  return out.str();
}
std::string Show(const std::optional<std::string>& v);
std::string Show(const std::optional<uint32_t>& v);

template <typename A, typename E>
bool CheckEqual(const char* file, int line, const char* expr, const A& actual, const E& expected) {
  bool ok = actual == expected;
  std::string what = std::string(expr) + " == " + Show(expected);
  if (!ok) what += " (got " + Show(actual) + ")";
  return Report(ok, file, line, what);
}

// Text: compares contents; a null or missing actual never equals.
bool CheckText(const char* file, int line, const char* expr, const char* actual, const char* expected);
bool CheckText(const char* file, int line, const char* expr, const std::optional<std::string>& actual,
               const char* expected);

#define WT_CHECK(cond) ::tevwine::Report(static_cast<bool>(cond), __FILE__, __LINE__, #cond)
#define WT_CHECK_EQ(actual, expected) ::tevwine::CheckEqual(__FILE__, __LINE__, #actual, (actual), (expected))
#define WT_CHECK_TEXT(actual, expected) ::tevwine::CheckText(__FILE__, __LINE__, #actual, (actual), (expected))

// The mark a context leaves in "Lock": the lower 32 bits of its handle.
inline uint32_t Mark(const void* handle) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)); }

// ---- the printer store: HKCU\Software\KOVRA\TELDOC\<printer> ----------------

std::string StoreKey(const char* printer);
bool StoreKeyExists(const char* printer);
std::optional<uint32_t> StoreDword(const char* printer, const char* value);
std::optional<std::string> StoreString(const char* printer, const char* value);  // REG_SZ only
bool SetStoreDword(const char* printer, const char* value, uint32_t data);
bool SetStoreString(const char* printer, const char* value, const char* data);
// Removes the printer's key with all its values (true when it is gone).
bool DeleteStore(const char* printer);

// Any value below HKEY_CURRENT_USER.
std::optional<uint32_t> UserDword(const char* key, const char* value);
std::optional<std::string> UserString(const char* key, const char* value);
bool SetUserNumber(const std::string& key, const char* name, DWORD value);
bool SetUserText(const std::string& key, const char* name, const wchar_t* text);  // REG_SZ, UTF-16
void DeleteUserKey(const char* key);  // with everything below it

// ---- printers ----------------------------------------------------------------

// "TEV Test Fax Driver nn" for row n of the test table.
std::string DriverOfRow(int row);
// Publishes printer data the way the fax driver does (SetPrinterDataA).
bool SetPrinterDword(const char* printer, const char* value, uint32_t data);
bool SetPrinterText(const char* printer, const char* value, const char* data);
bool DeletePrinterValue(const char* printer, const char* value);  // true when absent afterwards
bool SetDefaultPrinter(const char* printer);
std::string DefaultPrinter();  // empty when there is none
// The driver name of an installed printer; empty when it cannot be read.
std::string PrinterDriver(const char* printer);
// The printer-driver directory; empty when it cannot be read.
std::string DriverDirectory();

// ---- processes ---------------------------------------------------------------

// Runs this same program again with args (its command line after the program
// path) and waits for it; its exit code, or -1 when it could not be started
// or had to be stopped.
int RunChild(const std::string& args);
// Starts a child without waiting for it, so several can run at once;
// WaitChild gives its exit code as RunChild does and releases it.
struct Child {
  void* process = nullptr;
};
Child StartChild(const std::string& args);
// Starts any program from its whole command line; its standard output,
// error and input are the given inheritable handles, or ours where null.
Child StartProgram(std::string command_line, void* out = nullptr, void* err = nullptr, void* in = nullptr);
int WaitChild(Child& child);
// The same with a limit of its own: a child still running after limit_ms
// is stopped and counts as failed (-1).
int WaitChild(Child& child, unsigned long limit_ms);
// Runs a whole command line with standard input from NUL and standard output
// and error together into *output (without CRs), as WaitChild waits for it;
// its exit code, or -1 when it could not be started or had to be stopped.
int RunCaptured(const std::string& command_line, std::string* output);
// UTF-8 (the tests' own texts) as UTF-16; StartProgram hands its command line over this way.
std::wstring Utf8ToWide(const std::string& utf8);

// The folder of the running program, with a trailing backslash.
std::string ProgramDirectory();

}  // namespace tevwine
