// Internal state of the simulated Windows, shared by the sim's source files.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os.h"
#include "platform/sim/sim.h"

namespace tev::sim::detail {

// Win32 error numbers the sim reports besides the ones os.h names.
inline constexpr uint32_t kErrPathNotFound = 3;
inline constexpr uint32_t kErrAccessDenied = 5;
inline constexpr uint32_t kErrInvalidHandle = 6;
inline constexpr uint32_t kErrBufferOverflow = 111;
inline constexpr uint32_t kErrBadPathname = 161;
inline constexpr uint32_t kErrDiscarded = 157;
inline constexpr uint32_t kErrNotLocked = 158;
inline constexpr uint32_t kErrDirectory = 267;
inline constexpr uint32_t kErrNotOwner = 288;
inline constexpr uint32_t kErrInvalidAddress = 487;
inline constexpr uint32_t kErrNullRef = 1780;
inline constexpr uint32_t kErrInvalidPrinterName = 1801;
inline constexpr uint32_t kInfiniteWait = 0xFFFFFFFF;  // INFINITE

// Kinds of handle; the tag sits in bits 24..31 of the handle value.
enum class Kind : uint8_t { Block = 0x11, Key = 0x22, Printer = 0x33, Dc = 0x44,
                            File = 0x55, Mapping = 0x66, Mutex = 0x77, Module = 0x88,
                            Event = 0x99 };

// A new handle value of that kind: bits above 31 set, low 32 bits unique.
os::Handle NewHandle(Kind kind);
inline uint64_t Value(os::Handle h) { return reinterpret_cast<uintptr_t>(h); }
inline os::Handle AsHandle(uint64_t v) { return reinterpret_cast<os::Handle>(static_cast<uintptr_t>(v)); }

// Consults the fault injector for one failable call of op. True means the
// call must fail: LastError holds the injected error already.
bool Inject(Op op);
// Counts a call of an op that never fails by injection (per-op count only).
void CountOnly(Op op);

// Sets LastError and returns value, for one-line failure returns.
template <typename T>
T Fail(uint32_t error, T value) {
  os::SetLastError(error);
  return value;
}

std::string Lower(std::string s);
bool IEquals(const std::string& a, const std::string& b);
// Turns a path as the library builds it (either separator) into a POSIX path.
std::string HostPath(const char* path);
// The separator a folder path uses: '\\' when it has backslashes and no
// slashes, else '/'.
char SeparatorOf(const std::string& dir);
// Copies text into buf of size bytes with the Get*Directory rule: the length
// without terminator when it fits, else the size needed with terminator.
uint32_t CopyDirAnswer(const std::string& text, char* buf, uint32_t size);

inline constexpr char kDefaultUser[] = "S-1-5-21-1085031214-1563985344-725345543-1001";

// Where a named kernel object lives: "Global\\" names once per machine,
// "Local\\" and bare names once per session.
std::string ObjectKey(const std::string& name);

// ---- per-area state ------------------------------------------------------------
struct Block {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
  int locks = 0;
};

struct KeyHandle {
  std::string path;  // lower case, normalised
  os::KeyAccess access;
};

struct RegKey {
  std::map<std::string, std::pair<std::string, RegValue>> values;  // lower name -> (name, value)
};

struct Printer {
  std::string name;
  std::string driver;
  std::map<std::string, RegValue> data;  // lower name -> value
  long devmode_size = 1024;
  int open_handles = 0;
};

struct DcState {
  size_t record = 0;  // index in dcs
  bool in_doc = false;
};

struct MappingObj {
  std::string name;  // empty when unnamed
  std::vector<uint8_t> bytes;
  uint64_t first_handle = 0;
  int refs = 0;  // handles and views
  uint64_t file = 0;  // file handle value the mapping was made over (0 when none)
};

struct FileObj {
  std::string path;  // host path
  int fd = -1;
  bool handle_open = true;
  int mapping_refs = 0;  // mappings made over the file keep it alive
};

// A mutex belongs to the simulated thread that acquired it, as many times as
// it did; a handle's close never changes that.
// Who made a shared object, and who may open it.
struct Maker {
  std::string user;  // SID text
  os::Reach reach = os::Reach::User;
};

struct MutexObj {
  std::string name;
  Maker maker;
  int handles = 0;
  uint32_t owner = 0;     // simulated thread id, 0 when free
  int recursion = 0;
  bool abandoned = false; // its owner ended holding it; the next wait is told
};

// An event is only its name and its handles here: nothing in the library waits on one.
struct EventObj {
  std::string name;
  Maker maker;
  int handles = 0;
};

struct ModuleObj {
  std::string key;  // registration key
  ModuleTable table;  // kept while loaded, even when the registration goes
  sim::ModuleEntryPoint entry = nullptr;
  uint64_t handle = 0;
  int refs = 0;
};

struct Fault {
  bool any_op = false;
  Op op = Op::Count;
  long target = 0;   // the call number (global or per op) that fails
  bool from = false; // every call from target on
  uint32_t error = 0;
};

struct State {
  bool ready = false;
  unsigned machine = 0;
  uint32_t last_error = 0;

  // fault injection
  std::vector<Fault> faults;
  long calls = 0;
  long op_calls[static_cast<int>(Op::Count)] = {};
  Op last_op = Op::Count;
  int live[static_cast<int>(Resource::Count)] = {};

  // memory
  std::map<uint64_t, Block> blocks;
  std::map<const void*, uint64_t> block_of_address;

  // registry
  std::map<std::string, RegKey> keys;  // lower normalised path
  std::map<uint64_t, KeyHandle> key_handles;
  bool record_reg_writes = false;
  std::vector<RegWrite> reg_writes;  // every RegSetValue that stored a value, when recorded

  // spooler and GDI
  std::map<std::string, Printer> printers;    // lower name
  std::map<uint64_t, std::string> printer_handles;  // -> lower name
  std::vector<DcRecord> dcs;
  std::map<uint64_t, DcState> dc_handles;
  int escape_result = -1;
  int next_job = 1001;

  // process and machine
  std::string command_line;
  std::map<std::string, std::pair<std::string, std::string>> env;  // lower name -> (name, value)
  std::map<std::string, std::map<std::string, std::string>> user_profile;  // lower section -> lower key -> value
  uint32_t version = 0;
  std::string root, system_dir, windows_dir, temp_dir, driver_dir, library_dir;
  uint32_t next_temp_unique = 0;

  // files, mappings, mutexes
  std::map<uint64_t, FileObj> files;
  std::map<uint64_t, std::shared_ptr<MappingObj>> mapping_handles;
  std::map<std::string, std::shared_ptr<MappingObj>> mappings_by_name;
  std::map<void*, std::pair<std::shared_ptr<MappingObj>, int>> views;  // address -> (mapping, count)
  bool pretend_mapping_exists = false;
  std::map<uint64_t, std::shared_ptr<MutexObj>> mutex_handles;
  std::map<std::string, std::shared_ptr<MutexObj>> mutexes_by_name;
  // Named mutexes another process holds: true while that holder is stopped,
  // false once it ended without releasing (the next wait gets it abandoned).
  std::map<std::string, bool> foreign_holders;
  uint32_t thread = 1;  // the simulated thread that makes the calls
  uint32_t session = 1;  // the session of the process that makes them
  std::string user = kDefaultUser;
  std::vector<std::shared_ptr<MutexObj>> foreign_mutexes;  // kept open by other accounts' processes
  std::map<Op, std::function<void()>> before_call;  // one-shot, run as the op's next call starts
  std::map<uint64_t, std::shared_ptr<EventObj>> event_handles;
  std::map<std::string, std::shared_ptr<EventObj>> events_by_name;

  // modules
  std::map<std::string, ModuleTable> module_tables;  // registration key -> table
  std::map<std::string, sim::ModuleEntryPoint> module_entries;  // registration key -> entry point
  std::map<std::string, uint32_t> module_errors;     // registration key -> error
  std::map<std::string, ModuleObj> loaded;           // registration key -> loaded module
  std::map<uint64_t, std::string> module_handles;    // handle -> registration key
  std::vector<std::string> module_loads;
};

// The machine; created by the first use or Reset().
State& St();
inline int& LiveOf(Resource r) { return St().live[static_cast<int>(r)]; }

// Releases a file object's host file once nothing holds it any more.
void MaybeDropFile(uint64_t file);
// Drops one reference of a mapping; it vanishes (name freed) at zero.
void ReleaseMapping(const std::shared_ptr<MappingObj>& m);

// Called by Reset() for the file side (closes descriptors, forgets objects).
void ResetFiles();

}  // namespace tev::sim::detail
