// The simulated machine's state, fault injection, handle values, leak
// accounting, movable memory and the process and machine answers.
#include <arpa/inet.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/sim/state.h"

namespace tev::sim {
namespace detail {
namespace {

// Handle serials survive Reset(), so a handle kept from an earlier machine
// never matches one of the new machine.
uint32_t g_serial[256];

// Upper half of each handle made by NewHandle. As it is not zero, a handle cut to 32 bits no
// longer equals the full one, and only the low half tells two handles apart.
constexpr uint64_t kHandleHigh = 0x00000A5E00000000ull;
// Default GetVersion() word: Windows 10.0, build 19045.
constexpr uint32_t kDefaultVersion = (19045u << 16) | (0u << 8) | 10u;
constexpr size_t kMaxBlock = size_t{1} << 30;

// The process id in the name keeps test programs that run side by side apart, and RemoveStaleRoots
// reads it back from there.
std::string ProcessRoot() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  return (base / ("tevsim-" + std::to_string(::getpid()))).string();
}

// Removes the per-process scratch root when the test program ends.
struct RootCleaner {
  // Builds the path anew instead of asking St(), whose static object may already be destroyed at
  // program end.
  ~RootCleaner() {
    std::error_code ec;
    std::filesystem::remove_all(ProcessRoot(), ec);
  }
} g_cleaner;

// Removes scratch roots left behind by test programs that did not end normally.
void RemoveStaleRoots() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::path(ProcessRoot()).parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("tevsim-", 0) != 0) continue;
    char* end = nullptr;
    long pid = std::strtol(name.c_str() + 7, &end, 10);
    // Takes only names that are a positive number to the end: "tevsim-123" gives 123, while
    // "tevsim-" and "tevsim-12x" are skipped.
    if (pid <= 0 || *end != '\0' || pid == ::getpid()) continue;
    // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone proves that it
    // is gone; a refusal such as EPERM means that it still runs under another user.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) std::filesystem::remove_all(entry.path(), ec);
  }
}

// Replaces the state with a fresh default machine. The old root must go before the assignment
// clears its path, and stale roots are swept only for the first machine of the process.
void MakeMachine(State& s) {
  if (s.machine == 0) RemoveStaleRoots();
  std::error_code ec;
  if (!s.root.empty()) std::filesystem::remove_all(s.root, ec);
  // Carried over the assignment below, so each machine has its own folder: the first one works in
  // ".../1", the one after a Reset() in ".../2".
  unsigned machine = s.machine + 1;
  s = State();
  // Without this St() would build a new machine at every call.
  s.ready = true;
  s.machine = machine;
  s.version = kDefaultVersion;
  // The quoted path holds a blank, so a reader that stops at the first blank, as
  // ReadLegacyTaskName does, gets the 11 characters "C:\Program with the opening quote.
  s.command_line = "\"C:\\Program Files\\SimApp\\simapp.exe\"";
  s.root = ProcessRoot() + "/" + std::to_string(machine);
  s.system_dir = s.root + "/system";
  s.windows_dir = s.root + "/windows";
  s.temp_dir = s.root + "/temp";
  s.driver_dir = s.root + "/driver";
  s.library_dir = s.root + "/library";
  for (const std::string* d : {&s.system_dir, &s.windows_dir, &s.temp_dir, &s.driver_dir, &s.library_dir})
    std::filesystem::create_directories(*d, ec);
  s.next_temp_unique = 0x1A2B;
}

// A one-time fault hits at its target count alone; a "from" fault hits at that count and at each
// later one.
bool Matches(const Fault& f, long count) { return f.from ? count >= f.target : count == f.target; }

}  // namespace

// Builds the first machine on first use. MakeMachine works on the reference it is given, because a
// call back to St() before ready is set would recurse.
State& St() {
  static State s;
  if (!s.ready) MakeMachine(s);
  return s;
}

// The low half is the kind in bits 24 to 31 and a 24-bit serial below: kind 2 with serial 5 gives
// 0x02000005. Handles of different kinds therefore never match.
os::Handle NewHandle(Kind kind) {
  uint32_t serial = ++g_serial[static_cast<uint8_t>(kind)] & 0x00FFFFFFu;
  // The serial wraps to 0 after 0xFFFFFF handles of a kind; 0 is skipped, and values repeat from
  // there.
  if (serial == 0) serial = ++g_serial[static_cast<uint8_t>(kind)] & 0x00FFFFFFu;
  uint64_t low = (uint64_t{static_cast<uint8_t>(kind)} << 24) | serial;
  return AsHandle(kHandleHigh | low);
}

// Counts one call of op and tells whether it must fail, with the fault's error already set as the
// last error. Callers run it before their own work, so a failed call changes nothing else.
bool Inject(Op op) {
  State& s = St();
  if (auto hook = s.before_call.find(op); hook != s.before_call.end()) {
    // Moved out and erased before it runs, so a hook that calls the same op does not start itself
    // again and may set a new hook.
    std::function<void()> run = std::move(hook->second);
    s.before_call.erase(hook);
    // The hook's own calls are counted ahead of this one and can use up faults, but their last
    // error stays hidden from the caller.
    const uint32_t error = s.last_error;
    run();
    s.last_error = error;
  }
  long& op_count = s.op_calls[static_cast<int>(op)];
  ++op_count;
  ++s.calls;
  s.last_op = op;
  // Runs after the counting, so nth 1 means the very next call. When several faults match, the one
  // added first gives the error.
  for (const Fault& f : s.faults) {
    bool hit = f.any_op ? Matches(f, s.calls) : (f.op == op && Matches(f, op_count));
    if (hit) {
      s.last_error = f.error;
      return true;
    }
  }
  return false;
}

// For calls that cannot fail by injection: they show in the count of their op but not in the
// overall count that FailCall goes by.
void CountOnly(Op op) { ++St().op_calls[static_cast<int>(op)]; }

std::string Lower(std::string s) {
  // The cast matters: tolower is undefined for negative values, which bytes above 0x7F have where
  // char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool IEquals(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

std::string HostPath(const char* path) {
  std::string p = path ? path : "";
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

char SeparatorOf(const std::string& dir) {
  // A backslash only for a folder written with backslashes alone: "C:\Temp" gives '\', while
  // "temp" and a mixed path give '/'.
  return dir.find('/') == std::string::npos && dir.find('\\') != std::string::npos ? '\\' : '/';
}

// Follows the Win32 directory calls: the length without terminator when the text fits, else the
// room needed with it. Ten characters into size 11 return 10; into size 10 they return 11 and
// leave buf untouched.
uint32_t CopyDirAnswer(const std::string& text, char* buf, uint32_t size) {
  if (!buf || text.size() + 1 > size) return static_cast<uint32_t>(text.size() + 1);
  std::memcpy(buf, text.c_str(), text.size() + 1);
  return static_cast<uint32_t>(text.size());
}

}  // namespace detail

using namespace detail;

// ---- control ---------------------------------------------------------------------
const char* OpName(Op op) {
  static const char* const kNames[] = {
      "MemAlloc", "MemLock", "MemUnlock", "MemFree",
      "RegCreateUserKey", "RegSetValue", "RegQueryValue", "RegOpenUserKey",
      "PrinterOpen", "PrinterGetInfo2", "PrinterGetData", "PrinterDriverDirectory", "PrinterDevModeSize",
      "DcCreate", "DcEscape", "DcStartDoc", "DcEndDoc",
      "ProfileReadString", "PrivateProfileReadString", "PrivateProfileWriteString", "PrivateProfileDeleteSection",
      "SystemDirectory", "WindowsDirectory", "TempPath", "TempFileName", "FileTitle", "LibraryDirectory",
      "WindowsVersion",
      "FileTimeAndSize", "FileCreateDeleteOnClose", "MappingCreate", "MappingView", "MappingUnview",
      "MutexCreate", "MutexAcquire",
      "EventCreate", "EventOpen",
      "ModuleLoad", "ModuleSymbol",
      "AnsiToUtf16", "Utf16ToAnsi"};
  // Checks the number of names only. Their order must follow Op by hand, since the value of op is
  // the index.
  static_assert(std::size(kNames) == static_cast<size_t>(Op::Count));
  int i = static_cast<int>(op);
  return (i >= 0 && i < static_cast<int>(Op::Count)) ? kNames[i] : "none";
}

void Reset() {
  State& s = St();
  // Runs while the old state still stands; MakeMachine then drops that state along with its
  // faults, hooks and counts.
  ResetFiles();
  MakeMachine(s);
}

void FailNth(Op op, int nth, uint32_t error) {
  State& s = St();
  // The target is an absolute count: with 3 calls made so far, nth 2 gives 5, so the fifth call
  // fails and the sixth passes.
  s.faults.push_back({false, op, s.op_calls[static_cast<int>(op)] + nth, false, error});
}

void FailFrom(Op op, int nth, uint32_t error) {
  State& s = St();
  s.faults.push_back({false, op, s.op_calls[static_cast<int>(op)] + nth, true, error});
}

void FailCall(int nth, uint32_t error) {
  State& s = St();
  // Counts calls of all ops that go through Inject; Op::Count only fills the field, as any_op
  // makes the match ignore it.
  s.faults.push_back({true, Op::Count, s.calls + nth, false, error});
}

void ClearFaults() { St().faults.clear(); }

// One hook per op: a second one set before the call replaces the first.
void BeforeNextCall(Op op, std::function<void()> run) { St().before_call[op] = std::move(run); }

void SwitchSession(uint32_t session) { St().session = session; }
void SetUser(const std::string& sid) { St().user = sid; }

int CallCount() { return static_cast<int>(St().calls); }
int CallCount(Op op) { return static_cast<int>(St().op_calls[static_cast<int>(op)]); }

void ResetCallCount() {
  State& s = St();
  // Pending faults keep their distance from now.
  for (Fault& f : s.faults) f.target -= f.any_op ? s.calls : s.op_calls[static_cast<int>(f.op)];
  // Only after the loop has used the old counts: a target of 5 with 3 calls made has become 2,
  // still the second call from now.
  s.calls = 0;
  std::fill(std::begin(s.op_calls), std::end(s.op_calls), 0);
}

Op LastOp() { return St().last_op; }

int Live(Resource r) {
  int i = static_cast<int>(r);
  return (i >= 0 && i < static_cast<int>(Resource::Count)) ? St().live[i] : 0;
}

std::string LiveSummary() {
  static const char* const kNames[] = {"Block", "Key", "Printer", "Dc", "File", "Mapping", "View", "Mutex", "Module",
                                              "Event"};
  static_assert(std::size(kNames) == static_cast<size_t>(Resource::Count));
  std::string out;
  for (int i = 0; i < static_cast<int>(Resource::Count); ++i) {
    if (St().live[i] == 0) continue;
    if (!out.empty()) out += ' ';
    out += std::string(kNames[i]) + "=" + std::to_string(St().live[i]);
  }
  return out.empty() ? "none" : out;
}

// Returns -1 for a handle that is no live block, which differs from 0 for a live but unlocked one.
int MemLockCount(const void* block) {
  auto it = St().blocks.find(Value(const_cast<void*>(block)));
  return it == St().blocks.end() ? -1 : it->second.locks;
}

void SetCommandLine(const std::string& line) { St().command_line = line; }

void SetEnv(const std::string& name, std::optional<std::string> value) {
  // Keyed in lower case, so names match whatever their case. An empty value still counts as set;
  // only nullopt removes the variable.
  if (value) St().env[Lower(name)] = {name, *value};
  else St().env.erase(Lower(name));
}

void SetWindowsVersion(uint32_t version_word) { St().version = version_word; }

std::string Root() { return St().root; }
std::string SystemDir() { return St().system_dir; }
std::string WindowsDir() { return St().windows_dir; }
std::string TempDir() { return St().temp_dir; }
std::string DriverDir() { return St().driver_dir; }
std::string LibraryDir() { return St().library_dir; }
void SetTempDir(const std::string& dir) { St().temp_dir = dir; }
void SetSystemDir(const std::string& dir) { St().system_dir = dir; }

}  // namespace tev::sim

namespace tev::os {

using namespace tev::sim::detail;
using tev::sim::Op;
using tev::sim::Resource;

// One value for the whole simulated machine, not one per thread as in Windows.
uint32_t LastError() { return St().last_error; }
void SetLastError(uint32_t error) { St().last_error = error; }

// ---- Movable global memory ---------------------------------------------------------
Handle MemAlloc(size_t bytes) {
  if (Inject(Op::MemAlloc)) return nullptr;
  if (bytes > kMaxBlock) return Fail(kErrorNotEnoughMemory, Handle{nullptr});
  Handle h = NewHandle(Kind::Block);
  Block b;
  // Zero bytes is a valid but discarded block, as with GMEM_MOVEABLE.
  if (bytes > 0) b.data = std::make_unique<uint8_t[]>(bytes);  // value-initialised: zero
  b.size = bytes;
  // Lets MemHandleOf go from address to handle. Moving the Block below keeps the array where it
  // is, so the address stays right.
  if (b.data) St().block_of_address[b.data.get()] = Value(h);
  St().blocks.emplace(Value(h), std::move(b));
  ++LiveOf(Resource::Block);
  return h;
}

void* MemLock(Handle block) {
  if (Inject(Op::MemLock)) return nullptr;
  auto it = St().blocks.find(Value(block));
  if (it == St().blocks.end()) return Fail(kErrInvalidHandle, static_cast<void*>(nullptr));
  if (!it->second.data) return Fail(kErrDiscarded, static_cast<void*>(nullptr));  // a zero-byte block
  ++it->second.locks;
  return it->second.data.get();
}

// False has several meanings that only the last error separates. A block locked twice gives true,
// then false with error 0, then false with kErrNotLocked.
bool MemUnlock(Handle block) {
  if (Inject(Op::MemUnlock)) return false;
  auto it = St().blocks.find(Value(block));
  if (it == St().blocks.end()) return Fail(kErrInvalidHandle, false);
  if (it->second.locks == 0) return Fail(kErrNotLocked, false);
  if (--it->second.locks == 0) return Fail(0u, false);  // unlocked now: 0 with NO_ERROR, as GlobalUnlock
  return true;
}

// Frees a block even while it is locked, so addresses from MemLock end here.
bool MemFree(Handle block) {
  CountOnly(Op::MemFree);
  auto it = St().blocks.find(Value(block));
  if (it == St().blocks.end()) return Fail(kErrInvalidHandle, false);
  if (it->second.data) St().block_of_address.erase(it->second.data.get());
  St().blocks.erase(it);
  --LiveOf(Resource::Block);
  return true;
}

Handle MemHandleOf(const void* locked_address) {
  // Finds only the exact start of a block; an address inside it fails.
  auto it = St().block_of_address.find(locked_address);
  if (it == St().block_of_address.end()) return Fail(kErrInvalidHandle, Handle{nullptr});
  return AsHandle(it->second);
}

size_t MemSize(Handle block) {
  auto it = St().blocks.find(Value(block));
  if (it == St().blocks.end()) return Fail(kErrInvalidHandle, size_t{0});
  return it->second.size;
}

// ---- Process and machine -------------------------------------------------------------
const char* CommandLine() { return St().command_line.c_str(); }

const char* Environment(const char* name) {
  if (!name) return nullptr;
  // A handful of variables: a scan without building a key keeps the lookup
  // as cheap as the real one, so benchmarks of its callers stay honest.
  for (const auto& [lower, entry] : St().env) {
    size_t i = 0;
    while (i < lower.size() && name[i] &&
           static_cast<char>(std::tolower(static_cast<unsigned char>(name[i]))) == lower[i])
      ++i;
    // Both texts must end together, so "PATH" matches neither "path2" nor "pat".
    if (i == lower.size() && name[i] == '\0') return entry.second.c_str();
  }
  return nullptr;
}

uint32_t SystemDirectory(char* buf, uint32_t size) {
  if (Inject(Op::SystemDirectory)) return 0;
  return CopyDirAnswer(St().system_dir, buf, size);
}

uint32_t WindowsDirectory(char* buf, uint32_t size) {
  if (Inject(Op::WindowsDirectory)) return 0;
  return CopyDirAnswer(St().windows_dir, buf, size);
}

uint32_t TempPath(char* buf, uint32_t size) {
  if (Inject(Op::TempPath)) return 0;
  // A copy, so the added separator does not change the machine's folder.
  std::string dir = St().temp_dir;
  // The trailing separator in the folder's own style.
  if (dir.empty() || (dir.back() != '/' && dir.back() != '\\'))
    dir += SeparatorOf(dir);
  return CopyDirAnswer(dir, buf, size);
}

bool LibraryDirectory(char* buf, uint32_t size) {
  if (Inject(Op::LibraryDirectory)) return false;
  std::string dir = St().library_dir + "/";
  if (!buf || dir.size() + 1 > size) return Fail(kErrorInsufficientBuffer, false);
  std::memcpy(buf, dir.c_str(), dir.size() + 1);
  return true;
}

uint32_t WindowsVersion() {
  if (Inject(Op::WindowsVersion)) return 0;
  return St().version;
}

// ---- Text conversion ------------------------------------------------------------------
// Latin-1: every byte is the code unit of the same value. A destination too
// small gets filled up to dst_len before the call fails with 122, as
// MultiByteToWideChar and WideCharToMultiByte do.
int AnsiToUtf16(const char* src, int src_len, char16_t* dst, int dst_len) {
  if (Inject(Op::AnsiToUtf16)) return 0;
  if (!src || src_len == 0 || src_len < -1 || dst_len < 0 || (dst_len > 0 && !dst))
    return Fail(kErrorInvalidParameter, 0);
  // With -1 the terminator is converted and counted: "abc" gives 4, but 3 with a length of 3 and
  // then no terminator is written.
  size_t n = src_len == -1 ? std::strlen(src) + 1 : static_cast<size_t>(src_len);
  if (dst_len == 0) return static_cast<int>(n);
  size_t room = static_cast<size_t>(dst_len);
  // Through unsigned char, so byte 0xE9 becomes 0x00E9 and is not sign-extended.
  for (size_t i = 0; i < n && i < room; ++i) dst[i] = static_cast<unsigned char>(src[i]);
  if (n > room) return Fail(kErrorInsufficientBuffer, 0);
  return static_cast<int>(n);
}

int Utf16ToAnsi(const char16_t* src, int src_len, char* dst, int dst_len) {
  if (Inject(Op::Utf16ToAnsi)) return 0;
  if (!src || src_len == 0 || src_len < -1 || dst_len < 0 || (dst_len > 0 && !dst))
    return Fail(kErrorInvalidParameter, 0);
  size_t n = 0;
  if (src_len == -1) {
    while (src[n]) ++n;
    ++n;
  } else {
    n = static_cast<size_t>(src_len);
  }
  // Built whole first, because a surrogate pair shrinks to one byte and the size is not known from
  // n: 'A', a pair and the terminator are 4 units but 3 bytes.
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    char16_t c = src[i];
    // A surrogate pair is one character, so one default character.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) ++i;
    out += c <= 0xFF ? static_cast<char>(c) : '?';
  }
  if (dst_len == 0) return static_cast<int>(out.size());
  size_t room = static_cast<size_t>(dst_len);
  std::memcpy(dst, out.data(), std::min(room, out.size()));
  if (out.size() > room) return Fail(kErrorInsufficientBuffer, 0);
  return static_cast<int>(out.size());
}

bool ParseIpv6(const char* text, uint8_t out[16]) {
  if (!text || !out) return false;
  // inet_pton gives 0 for text that is no address and -1 on error, so only 1 is success.
  return ::inet_pton(AF_INET6, text, out) == 1;
}

}  // namespace tev::os
