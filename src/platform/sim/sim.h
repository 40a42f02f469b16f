// Control interface of the simulated Windows used by the host tests.
//
// The simulation is process-wide and single-threaded. Reset() gives a fresh
// machine: no printers, an empty registry, a new scratch folder for the
// system, Windows, temporary and driver directories, no modules, no faults.
//
// Handle values given out by the simulation have bits set above bit 31, so a
// handle cut to 32 bits somewhere is caught; their low 32 bits stay unique
// (also across Reset(), so a handle kept from an earlier machine is invalid).
//
// Paths: the scratch folders are real POSIX folders and are reported as such
// (SystemDirectory, TempPath, LibraryDirectory...). Wherever the sim opens a
// file it takes backslash and slash alike as separators, so SystemDir() + "\\x.ini"
// names the real file <SystemDir()>/x.ini. A profile file named without any
// folder lives in WindowsDir(), as on Windows.
//
// Failures follow Win32: LastError() holds the error number, the function
// returns its failure value. Injected failures do the same with the chosen
// error. MemFree and the close functions (PrinterClose, HandleClose,
// RegCloseKey, ModuleFree, DcDelete, MutexRelease) never fail by injection;
// CallCount(Op::MemFree) still counts MemFree calls, CallCount() does not.
// An injected MappingUnview failure is reported after the view is released.
// An injected MemUnlock failure leaves the lock count as it was.
//
// Windows rules the sim keeps, so that code which breaks them fails here too:
// a key opened for SetValue refuses queries and one opened for QueryValue
// refuses writes (5); a key path may not begin with a backslash (161); names
// of mappings, mutexes and events may hold a backslash only after "Global" or "Local"
// (3); a delete-on-close file is not shared (32) and lives on while a mapping
// made over it is open; a view keeps its mapping alive after the mapping's
// handle closes; a DC takes one document at a time; a bare module name finds
// a bare registration, a module of that name already loaded, or one in the
// system or Windows directory, never one in another folder.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/os.h"

namespace tev::sim {

// One entry per seam function that can fail; the names follow os.h.
enum class Op {
  MemAlloc, MemLock, MemUnlock, MemFree,
  RegCreateUserKey, RegSetValue, RegQueryValue, RegOpenUserKey,
  PrinterOpen, PrinterGetInfo2, PrinterGetData, PrinterDriverDirectory, PrinterDevModeSize,
  DcCreate, DcEscape, DcStartDoc, DcEndDoc,
  ProfileReadString, PrivateProfileReadString, PrivateProfileWriteString, PrivateProfileDeleteSection,
  SystemDirectory, WindowsDirectory, TempPath, TempFileName, FileTitle, LibraryDirectory, WindowsVersion,
  FileTimeAndSize, FileCreateDeleteOnClose, MappingCreate, MappingView, MappingUnview,
  MutexCreate, MutexAcquire,
  EventCreate, EventOpen,
  ModuleLoad, ModuleSymbol,
  AnsiToUtf16, Utf16ToAnsi,
  Count
};
const char* OpName(Op op);

// Kinds of live resources, for leak checks.
enum class Resource { Block, Key, Printer, Dc, File, Mapping, View, Mutex, Module, Event, Count };

void Reset();

// ---- Fault injection ---------------------------------------------------------
// The nth call (1-based, counted from now) of op fails with error.
void FailNth(Op op, int nth, uint32_t error);
// Every call of op from the nth on fails with error.
void FailFrom(Op op, int nth, uint32_t error);
// The nth failable seam call from now, whatever its op, fails with error.
void FailCall(int nth, uint32_t error);
void ClearFaults();
// Failable seam calls made since Reset() or ResetCallCount().
int CallCount();
int CallCount(Op op);
void ResetCallCount();
// The op of the most recent failable call (for test messages).
Op LastOp();

// ---- Leak accounting -----------------------------------------------------------
int Live(Resource r);
// Every live resource and its count, for test messages ("Block=2 Key=1").
std::string LiveSummary();
// os::ThreadLock objects alive now. Not a Resource: they belong to the
// process, not to a machine, and Reset() does not end them.
int LiveThreadLocks();

// ---- Printers -----------------------------------------------------------------
void AddPrinter(const std::string& name, const std::string& driver);
void RemovePrinter(const std::string& name);
void SetPrinterDword(const std::string& printer, const std::string& value, uint32_t data);
void SetPrinterText(const std::string& printer, const std::string& value, const std::string& data);
void ClearPrinterData(const std::string& printer, const std::string& value);
// DocumentProperties' answer for the printer (default 1024).
void SetDevModeSize(const std::string& printer, long size);
// How many spooler handles of this printer are open right now.
int OpenPrinterHandles(const std::string& printer);

// Device contexts record what was sent to them.
struct DcRecord {
  std::string printer;
  std::vector<std::pair<int, std::string>> escapes;  // escape number, input bytes
  std::vector<std::string> documents;                 // started document names
  int end_docs = 0;
  bool deleted = false;
};
const std::vector<DcRecord>& DeviceContexts();
// The result every DcEscape returns (default -1, as a real printer that
// knows no pass-through would).
void SetEscapeResult(int result);

// ---- Registry (HKEY_CURRENT_USER) ------------------------------------------------
struct RegValue {
  uint32_t type = 0;
  std::vector<uint8_t> data;
};
bool KeyExists(const std::string& path);
// Every value stored through the seam's RegSetValue since RecordRegWrites()
// was called on this machine, in order (the tests' own SetReg* calls are not
// in it; Reset() stops the recording). Path lower-case, normalised.
struct RegWrite {
  std::string path;
  std::string name;
  RegValue value;
};
void RecordRegWrites();
const std::vector<RegWrite>& RegWrites();
std::optional<RegValue> GetRegValue(const std::string& path, const std::string& name);
void SetRegValue(const std::string& path, const std::string& name, uint32_t type, std::vector<uint8_t> data);
void SetRegDword(const std::string& path, const std::string& name, uint32_t value);
void SetRegString(const std::string& path, const std::string& name, const std::string& value);
void DeleteRegValue(const std::string& path, const std::string& name);
// Convenience readers: nullopt when missing.
std::optional<uint32_t> RegDword(const std::string& path, const std::string& name);
std::optional<std::string> RegString(const std::string& path, const std::string& name);

// ---- Process and machine -----------------------------------------------------------
void SetCommandLine(const std::string& line);
void SetEnv(const std::string& name, std::optional<std::string> value);
// The user profile's "windows"/"device" entry, and other user-profile entries.
void SetUserProfileString(const std::string& section, const std::string& key, std::optional<std::string> value);
// GetVersion()'s word; the default is Windows 10.0 build 19045 (0x4A65000A).
void SetWindowsVersion(uint32_t version_word);
// Scratch folders (real folders, created by Reset()); paths end without separator.
std::string Root();
std::string SystemDir();
std::string WindowsDir();
std::string TempDir();
std::string DriverDir();
std::string LibraryDir();
// Changes what TempPath/SystemDirectory answer (for long-path tests).
void SetTempDir(const std::string& dir);
void SetSystemDir(const std::string& dir);

// ---- Mappings --------------------------------------------------------------------
// Bytes of a live named mapping, or nullopt.
std::optional<std::vector<uint8_t>> MappingBytes(const std::string& name);
// The handle value given out for the named mapping (0 when none).
uint64_t MappingHandleValue(const std::string& name);
// Makes the next MappingCreate report that the name exists already.
void PretendMappingExists(bool on);
// Files created with FileCreateDeleteOnClose that are still open.
int OpenDeleteOnCloseFiles();

// ---- Mutexes held by another process -------------------------------------------------
// Another process holds the named mutex and is stopped: every MutexAcquire
// of that name fails with 258 (the wait timed out) at once, whatever its
// time-out; one without a time-out (INFINITE) aborts the test program.
void StopMutexHolder(const std::string& name);
// That holder ends without releasing: the next MutexAcquire gets the mutex
// abandoned and succeeds, as on Windows.
void EndMutexHolder(const std::string& name);

// ---- Threads of this process ------------------------------------------------------------
// The sim runs on one real thread; the calls after SwitchThread(n) are made
// by simulated thread n (1 at Reset()). A mutex belongs to the thread that
// acquired it: another thread's wait for it times out at once (one without
// a time-out aborts), and its release fails with 288.
void SwitchThread(uint32_t thread);
uint32_t CurrentThread();
// Thread n ends: every mutex it still owns is abandoned, and the next wait
// for it succeeds, told so.
void EndThread(uint32_t thread);
// Names of the mutexes some thread owns right now ("(unnamed)" for one without).
std::vector<std::string> OwnedMutexes();

// ---- Sessions and users -------------------------------------------------------------
// The calls after SwitchSession(n) come from a process in session n (1 at
// Reset()): "Local\\" and bare object names are that session's own,
// "Global\\" names the machine's. Registry and files are shared by all.
void SwitchSession(uint32_t session);
// The account the calls run as (its SID text; a fixed user at Reset()).
void SetUser(const std::string& sid);
// A process of account `user` made the named mutex and keeps it open: with
// Reach::User no one else may open it; with Reach::Machine anyone may.
void MakeForeignMutex(const std::string& name, const std::string& user, tev::os::Reach reach);

// ---- The support trace's file ----------------------------------------------------------
// A writer of another process stopped while it holds the mutex of the trace
// file whose writers share shared_name; TraceWaitsRunOut counts the waits
// for it that ran out. HoldTraceOlderFile: a reader keeps the older file
// open without sharing its deletion, so it cannot be replaced.
void HoldTraceFile(const std::string& shared_name, bool held);
int TraceWaitsRunOut(const std::string& shared_name);
void HoldTraceOlderFile(const std::string& older, bool held);
bool TraceOlderHeld(const std::string& older);

// ---- Another call in between ----------------------------------------------------------
// run() is called once, as the next call of op starts, before it does
// anything: what another thread or process does between two steps of a call.
void BeforeNextCall(Op op, std::function<void()> run);

// ---- Modules -----------------------------------------------------------------------
// A loadable module: exported names to addresses (function pointers cast to void*).
using ModuleTable = std::map<std::string, void*>;
// Called as Windows calls a DLL's entry point: attached true when a load maps
// the module, false when the last free unmaps it.
using ModuleEntryPoint = void (*)(bool attached);
// path: a full path (compared case-insensitively) or a bare name for the search order.
void AddModule(const std::string& path, ModuleTable table, ModuleEntryPoint entry = nullptr);
void RemoveModule(const std::string& path);
// Paths asked of ModuleLoad, in order.
const std::vector<std::string>& ModuleLoads();
// Makes ModuleLoad of path fail with error instead of 126.
void SetModuleLoadError(const std::string& path, uint32_t error);

// ---- Memory ------------------------------------------------------------------------
// A zero-byte block is valid but, as a discarded GMEM_MOVEABLE block, cannot
// be locked (MemLock fails with 157).
// Lock count of the live movable block with that handle, -1 when there is none.
int MemLockCount(const void* block);

// ---- Text conversion -----------------------------------------------------------------
// The simulation's ANSI code page is Latin-1: one byte per character. UTF-16
// units above 0xFF become '?' (a surrogate pair one '?'). A destination that
// is too small is filled up to its length, then the call fails with 122.

}  // namespace tev::sim
