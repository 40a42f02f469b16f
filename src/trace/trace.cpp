// The trace's switch, its file and the moments.
#include "trace/trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "contract/trace_setting.h"
#include "platform/os.h"
#include "trace/sink.h"
#include "trace/trace_testing.h"

#ifndef TEV_NO_TRACE

namespace tev::trace {
namespace {

constexpr uint64_t kRecheckMs = 1000;

// The switch. `next_check` is claimed by one thread at a time; the others
// go on with what the last check found.
std::atomic<uint64_t> next_check{0};
std::atomic<bool> on{false};
std::atomic<int64_t> dropped{0};
std::atomic<uint64_t> file_limit{contract::kTraceFileLimit};
// The file, as the last check found it, and the name of the mutex that its
// writers share; copied out under the lock.
std::mutex path_lock;
char path[os::kPathRoom] = {};
char lock_name[64] = {};

// How long a write waits for the other writers of the file; after that its
// lines are dropped (and counted), so a stopped writer stops no one.
constexpr uint32_t kWriteWaitMs = 200;

// The writers' mutex: named after the file, whatever the case of its path.
void LockNameFor(const char* file, char (&out)[64]) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char* p = file; *p; ++p) {
    char c = *p;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '/') c = '\\';
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  std::snprintf(out, sizeof out, "Local\\tevapi64.trace.%016llx", static_cast<unsigned long long>(hash));
}

thread_local Frame* current_frame = nullptr;

// The environment variable wins; otherwise the per-user setting.
void ReadSetting(char (&found)[os::kPathRoom]) {
  found[0] = '\0';
  if (const char* env = os::Environment(contract::kTraceEnvironment); env && *env) {
    if (std::strcmp(env, contract::kTraceEnvironmentOff) != 0 && std::strlen(env) < sizeof found)
      std::strcpy(found, env);
    return;
  }
  os::TraceReadUserText(contract::kTraceSettingKey, contract::kTraceSettingValue, found, sizeof found);
}

void Recheck() {
  KeepLastError keep;
  char found[os::kPathRoom];
  ReadSetting(found);
  // Room for the older file's name beside it, or no trace at all.
  if (std::strlen(found) + sizeof contract::kTraceOlderSuffix > sizeof found) found[0] = '\0';
  char lock[64] = {};
  if (found[0]) LockNameFor(found, lock);
  std::lock_guard<std::mutex> guard(path_lock);
  std::memcpy(path, found, sizeof path);
  std::memcpy(lock_name, lock, sizeof lock_name);
  on.store(found[0] != '\0', std::memory_order_relaxed);
}

bool CurrentPath(char (&out)[os::kPathRoom], char (&lock)[64]) {
  std::lock_guard<std::mutex> guard(path_lock);
  std::memcpy(out, path, sizeof out);
  std::memcpy(lock, lock_name, sizeof lock);
  return out[0] != '\0';
}

}  // namespace

bool Active() { return on.load(std::memory_order_relaxed); }

bool On() {
  const uint64_t now = os::TraceTickMs();
  uint64_t due = next_check.load(std::memory_order_relaxed);
  if (now >= due && next_check.compare_exchange_strong(due, now + kRecheckMs, std::memory_order_relaxed))
    Recheck();
  return on.load(std::memory_order_relaxed);
}

void WriteBlock(const char* data, size_t size, int64_t lines) {
  char file[os::kPathRoom];
  char lock_name[64];
  if (!CurrentPath(file, lock_name)) return;
  char older[os::kPathRoom];
  std::snprintf(older, sizeof older, "%s%s", file, contract::kTraceOlderSuffix);
  if (!os::TraceAppend(file, lock_name, kWriteWaitMs, data, static_cast<uint32_t>(size),
                       file_limit.load(std::memory_order_relaxed), older))
    dropped.fetch_add(lines, std::memory_order_relaxed);
}

int64_t AddDroppedCount(Line& line) {
  const int64_t n = dropped.exchange(0, std::memory_order_relaxed);
  if (n > 0) line.Format("  [%lld line%s dropped before this one]", static_cast<long long>(n), n == 1 ? "" : "s");
  return n;
}

// A moment: under the open call, or as a block of its own.
void Moment(const char* text, size_t n) {
  char buf[kCallLineRoom];
  Line line(buf, sizeof buf);
  line.Stamp().Add("  | ").Add(text, n);
  Frame* frame = current_frame;
  if (!frame) {
    const int64_t before = AddDroppedCount(line);
    line.End();
    WriteBlock(line.data(), line.size(), 1 + before);
    return;
  }
  line.End();
  if (frame->size + line.size() > frame->room) {
    ++frame->left_out;
    return;
  }
  std::memcpy(frame->moments + frame->size, line.data(), line.size());
  frame->size += line.size();
  ++frame->lines;
}

Frame* CurrentFrame() { return current_frame; }
void EnterFrame(Frame* frame) {
  frame->outer = current_frame;
  current_frame = frame;
}
void LeaveFrame(Frame* frame) { current_frame = frame->outer; }

void Note(const char* format, ...) {
  if (!Active()) return;
  KeepLastError keep;
  char text[kCallLineRoom];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  Moment(text, static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1);
}

namespace testing {

void RecheckNow() { next_check.store(0, std::memory_order_relaxed); }
void ForgetDropped() { dropped.store(0, std::memory_order_relaxed); }
void SetFileLimit(uint64_t bytes) { file_limit.store(bytes, std::memory_order_relaxed); }

}  // namespace testing
}  // namespace tev::trace

#endif  // TEV_NO_TRACE
