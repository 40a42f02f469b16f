// The platform seam: every operating-system service the library uses, in the
// library's own terms. win32/ implements it with the real API, sim/ with an
// in-process Windows for tests. Nothing above src/platform/ includes a system
// header or tests _WIN32.
//
// Conventions: a function that can fail reports it the Win32 way, by its
// return value, with the error number available from LastError(). Every OS
// object is an opaque pointer-sized Handle; null means none.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tev::os {

using Handle = void*;

// Win32 error numbers the library reacts to.
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorNotEnoughMemory = 8;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorInsufficientBuffer = 122;
inline constexpr uint32_t kErrorModNotFound = 126;
inline constexpr uint32_t kErrorProcNotFound = 127;
inline constexpr uint32_t kErrorAlreadyExists = 183;
inline constexpr uint32_t kErrorMoreData = 234;
inline constexpr uint32_t kErrorWaitTimeout = 258;
// Winsock's, left by a failed lookup or connect (net.h).
inline constexpr uint32_t kErrorConnectionTimedOut = 10060;
inline constexpr uint32_t kErrorConnectionRefused = 10061;
inline constexpr uint32_t kErrorHostNotFound = 11001;

uint32_t LastError();
void SetLastError(uint32_t error);

// ---- Movable global memory ------------------------------------------------
Handle MemAlloc(size_t bytes);        // movable and zero-initialised
void* MemLock(Handle block);          // null on failure
bool MemUnlock(Handle block);         // false when the block is no longer locked
bool MemFree(Handle block);           // true when freed
Handle MemHandleOf(const void* locked_address);
size_t MemSize(Handle block);

// ---- Registry below HKEY_CURRENT_USER -------------------------------------
// QueryAndSetValue: one key for an operation that reads and writes several values.
enum class KeyAccess { SetValue, QueryValue, QueryAndSetValue };
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;

Handle RegCreateUserKey(const char* path, KeyAccess access);  // creates when missing
// An existing key only, for a reader that must leave none behind; null with
// kErrorFileNotFound when there is none.
Handle RegOpenUserKey(const char* path, KeyAccess access);
// Stores a value; the registry error number (0 = success).
uint32_t RegSetValue(Handle key, const char* name, uint32_t type, const void* data, uint32_t size);
// Reads a value into buf; *size goes in as the room and comes out as the bytes
// read. Returns the registry error number (kErrorMoreData when it does not fit).
// The type asked for is not compared with the stored one; stored_type, when
// given, receives the latter.
uint32_t RegQueryValue(Handle key, const char* name, uint32_t type, void* buf, uint32_t* size,
                       uint32_t* stored_type = nullptr);
void RegCloseKey(Handle key);

// ---- Print spooler ---------------------------------------------------------
inline constexpr uint32_t kPrinterAccessUse = 8;
Handle PrinterOpen(const char* name, uint32_t access);  // access 0: the spooler's default
bool PrinterClose(Handle printer);
// Level-2 printer information: buf may be null with size 0 to learn *needed.
bool PrinterGetInfo2(Handle printer, void* buf, uint32_t size, uint32_t* needed);
const char* PrinterInfo2DriverName(const void* info2);
// Printer data; returns the spooler's error number (0 = success).
uint32_t PrinterGetData(Handle printer, const char* name, void* buf, uint32_t size, uint32_t* needed);
// The printer-driver directory of the local machine, default environment.
bool PrinterDriverDirectory(char* buf, uint32_t size, uint32_t* needed);
// Size of the printer's device mode (DocumentProperties with no buffers); negative on failure.
long PrinterDevModeSize(Handle printer, const char* name);

// ---- GDI on a printer ------------------------------------------------------
inline constexpr int kEscapePassthrough = 19;
Handle DcCreate(const char* printer_name);          // no driver, output or device mode
int DcEscape(Handle dc, int escape, int in_size, const char* in_data);
int DcStartDoc(Handle dc, const char* doc_name);    // > 0 on success
int DcEndDoc(Handle dc);
bool DcDelete(Handle dc);

// ---- Process, profiles and directories ------------------------------------
const char* CommandLine();
// Environment variable, or null when unset.
const char* Environment(const char* name);
// Standard input and output pass bytes unchanged: no CR/LF translation and no
// end of input at Ctrl-Z. For command-line tools that stream data.
void SetBinaryStdio();
// The user profile ("win.ini"); returns the characters copied.
uint32_t ProfileReadString(const char* section, const char* key, const char* def, char* buf, uint32_t size);
// A profile file of its own.
uint32_t PrivateProfileReadString(const char* section, const char* key, const char* def,
                                  char* buf, uint32_t size, const char* file);
bool PrivateProfileWriteString(const char* section, const char* key, const char* value, const char* file);
bool PrivateProfileDeleteSection(const char* section, const char* file);
uint32_t SystemDirectory(char* buf, uint32_t size);   // characters, 0 on failure
uint32_t WindowsDirectory(char* buf, uint32_t size);
uint32_t TempPath(char* buf, uint32_t size);
// Room for a Windows path with its terminator (MAX_PATH).
inline constexpr uint32_t kPathRoom = 260;
// Creates an empty file named dir\<prefix><hex>.tmp; 0 on failure. out holds kPathRoom bytes.
uint32_t TempFileName(const char* dir, const char* prefix, char* out);
// The file's name without directory; 0 on success (GetFileTitle's rule).
int FileTitle(const char* path, char* buf, uint16_t size);
// The folder that holds this library, with a trailing separator.
bool LibraryDirectory(char* buf, uint32_t size);
// GetVersion()'s word: major version in the low byte.
uint32_t WindowsVersion();

// ---- Files, mappings, mutexes ----------------------------------------------
// Removes a file; false when it cannot be removed. Not a failure point in tests.
bool FileDelete(const char* path);
// The file's last-write time (in the system's own units) and size in bytes;
// false when the file cannot be had. Tells whether a file changed since.
bool FileTimeAndSize(const char* path, uint64_t* time, uint64_t* size);
// Read-write, no sharing, always created, deleted when its last handle closes.
Handle FileCreateDeleteOnClose(const char* path);
// A named read-write mapping over file; *existed tells whether the name was in use.
Handle MappingCreate(Handle file, uint32_t size, const char* name, bool* existed);
void* MappingView(Handle mapping);   // the whole mapping, read-write
bool MappingUnview(void* view);
bool HandleClose(Handle h);          // files, mappings, mutexes, events

// Who shares a named mutex or event, whatever session each process runs in
// (the name says the namespace: "Global\\" for every session):
//  - User: the processes of this user; no one else may open it, and one of
//    that name that another account made is refused (kErrorAccessDenied).
//  - Machine: every process of the machine, whoever runs it; one that
//    cannot be opened for waiting and releasing is refused the same way.
// An empty name is refused (kErrorInvalidParameter): a shared object needs one.
enum class Reach { User, Machine };
inline constexpr uint32_t kErrorAccessDenied = 5;

Handle MutexCreate(const char* name, Reach reach = Reach::User);
// Waits at most timeout_ms; false on time-out (kErrorWaitTimeout) or failure.
// A mutex whose owner ended holding it counts as acquired; *abandoned, when
// given, tells so. The mutex then belongs to this thread, recursively, until
// it releases it as often as it acquired it: closing a handle does not
// release it, and a release through a closed handle fails.
// before_wait, when given, is called once when the mutex is not free at
// once, before the wait; never when it is (or the wait is for 0 ms).
bool MutexAcquire(Handle mutex, uint32_t timeout_ms, bool* abandoned = nullptr, void (*before_wait)() = nullptr);
bool MutexRelease(Handle mutex);

// Named events whose existence is the message: a process keeps one open to
// show that it still runs. Closed with HandleClose.
Handle EventCreate(const char* name, Reach reach = Reach::User);  // opens the event when it exists
Handle EventOpen(const char* name);    // only an existing one; null with kErrorFileNotFound when none

// The security identifier of the user the process runs as, in its text form
// ("S-1-5-21-…"); false when it cannot be had. Names the objects that are
// the user's in every session.
bool UserSid(char* buf, uint32_t size);

// ---- Locks between threads of this process ----------------------------------
// A recursive lock (usable with std::unique_lock) that gives back all it took
// when it is destroyed. The C++ runtime's own mutexes in the Windows build
// keep a small block each for good once they have been used, so an object
// made and dropped per context would leave one behind every time.
class ThreadLock {
 public:
  ThreadLock();
  ~ThreadLock();
  ThreadLock(const ThreadLock&) = delete;
  ThreadLock& operator=(const ThreadLock&) = delete;
  void lock();
  void unlock();
  bool try_lock();

 private:
  alignas(8) unsigned char state_[48];  // the system's lock object, in place
};

// ---- Modules ---------------------------------------------------------------
Handle ModuleLoad(const char* path);   // full path or bare name
void* ModuleSymbol(Handle module, const char* name);
bool ModuleFree(Handle module);

// ---- Text conversion between the ANSI code page and UTF-16 ------------------
// Both return the number of units written (0 on failure), like their Win32 models.
int AnsiToUtf16(const char* src, int src_len, char16_t* dst, int dst_len);
int Utf16ToAnsi(const char16_t* src, int src_len, char* dst, int dst_len);

// ---- Support trace -------------------------------------------------------------
// What the trace needs of the system. None of these is a failure point of
// the simulated platform, none is counted there, and none changes the
// caller's LastError, so a trace never alters what a call does.
// The unit of readability: memory is readable or not a page at a time.
inline constexpr size_t kPageSize = 4096;
// Now, in local time, with its distance from UTC in minutes (east positive).
struct TraceTime {
  uint16_t year, month, day, hour, minute, second, millisecond;
  int16_t utc_offset_minutes;
};
TraceTime TraceNow();
uint32_t TraceProcessId();
uint32_t TraceThreadId();
// A steady millisecond count (GetTickCount64) and a finer steady clock in
// microseconds, for durations.
uint64_t TraceTickMs();
uint64_t TraceMicroseconds();
// Who writes: the program's path, the user's name (empty when not known)
// and the ANSI code page in which the library takes its texts.
void TraceProgramPath(char* buf, uint32_t size);
void TraceUserName(char* buf, uint32_t size);
uint32_t TraceCodePage();
// A text value of HKEY_CURRENT_USER\key. kMissing when absent or not a
// text; kTooLong when longer than size - 1; kNotAnsi when it holds a
// character that the ANSI code page cannot carry (read as ANSI, it would
// name another file).
enum class TraceSetting { kRead, kMissing, kTooLong, kNotAnsi };
TraceSetting TraceReadUserText(const char* key, const char* value, char* buf, uint32_t size);
// The whole path of a file as the system resolves it (GetFullPathName):
// two spellings of one file give one text. False when it does not fit.
bool TraceFullPath(const char* path, char* buf, uint32_t size);
// Copies up to size bytes of the caller's memory at src, stopping where it
// can no longer be read; the bytes copied. A bad pointer of the caller, or a
// page that another thread releases meanwhile, gives fewer bytes, never a
// fault.
size_t TraceCopyReadable(const void* src, void* dst, size_t size);

// The trace file as this process writes it: kept open between writes and
// shared with readers and other writers, beside what all its writers share
// under shared_name: a mutex, so that blocks of lines never mix, and a
// small block with the count of lines that writers dropped and the file's
// generation (each rotation begins a new one; a writer that sees a new one
// opens the file anew).
struct TraceFile;
// Null only when the shared objects cannot be made; a file that cannot be
// opened is tried again at each write.
TraceFile* TraceFileOpen(const char* path, const char* shared_name);
void TraceFileClose(TraceFile* file);
// The writers' mutex, waited for at most wait_ms; false when not had.
bool TraceFileLock(TraceFile* file, uint32_t wait_ms);
void TraceFileUnlock(TraceFile* file);
// The lines that writers dropped since the last take, and none from now.
int64_t TraceFileTakeDropped(TraceFile* file);
void TraceFileAddDropped(TraceFile* file, int64_t lines);
// Under the lock: appends with one write. When the block would take the
// file past `limit` bytes, the file first becomes `older` (replacing that
// one), or, when `older` cannot be replaced (a reader keeps it open), it is
// emptied; when neither can be done the block is not written.
enum class TraceAppended { kWritten, kRotated, kEmptied, kFailed };
TraceAppended TraceFileAppend(TraceFile* file, const void* data, uint32_t size, uint64_t limit, const char* older);

// ---- Network text ------------------------------------------------------------
// IPv6 text to its 16 bytes; false when the text is no IPv6 address.
bool ParseIpv6(const char* text, uint8_t out[16]);

}  // namespace tev::os
