// The trace's switch, its file and the moments.
#include "trace/trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "contract/store_contract.h"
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
std::atomic<uint64_t> file_limit{contract::kTraceFileLimit};
// The file, as the last check found it (its whole path); copied out under the lock.
std::mutex path_lock;
char path[os::kPathRoom] = {};

// How long a write waits for the other writers of the file. A writer that
// waited that long in vain waits no more until it has written again: a
// stopped writer costs each other process one wait, not one per call.
constexpr uint32_t kWriteWaitMs = 200;

thread_local Frame* current_frame = nullptr;

// The environment variable wins; otherwise the per-user setting.
void ReadSetting(char (&found)[os::kPathRoom]) {
  found[0] = '\0';
  if (const char* env = os::Environment(contract::kTraceEnvironment); env && *env) {
    if (!contract::SaysTraceOff(env) && std::strlen(env) < sizeof found) std::strcpy(found, env);
    return;
  }
  os::TraceReadUserText(contract::kTraceSettingKey, contract::kTraceSettingValue, found, sizeof found);
}

void Recheck() {
  KeepLastError keep;
  char found[os::kPathRoom];
  ReadSetting(found);
  char whole[os::kPathRoom] = {};
  // Room for the older file's name beside it, or no trace at all.
  if (found[0] && (!os::TraceFullPath(found, whole, sizeof whole) ||
                   std::strlen(whole) > contract::MaxTracePath(sizeof whole)))
    whole[0] = '\0';
  std::lock_guard<std::mutex> guard(path_lock);
  std::memcpy(path, whole, sizeof path);
  on.store(whole[0] != '\0', std::memory_order_relaxed);
}

void CurrentPath(char (&out)[os::kPathRoom]) {
  std::lock_guard<std::mutex> guard(path_lock);
  std::memcpy(out, path, sizeof out);
}

// "2027-01-03T09:14:03.127+01:00 4180/5312 #3 ": the moment of writing.
constexpr size_t kStampRoom = 64;
size_t Stamp(char* out, uint32_t context) {
  const os::TraceTime t = os::TraceNow();
  const int offset = t.utc_offset_minutes < 0 ? -t.utc_offset_minutes : t.utc_offset_minutes;
  char number[16] = "-";
  if (context) std::snprintf(number, sizeof number, "#%u", context);
  const int n = std::snprintf(out, kStampRoom, "%04u-%02u-%02uT%02u:%02u:%02u.%03u%c%02d:%02d %u/%u %s ", t.year,
                              t.month, t.day, t.hour, t.minute, t.second, t.millisecond,
                              t.utc_offset_minutes < 0 ? '-' : '+', offset / 60, offset % 60, os::TraceProcessId(),
                              os::TraceThreadId(), number);
  return n > 0 && static_cast<size_t>(n) < kStampRoom ? static_cast<size_t>(n) : 0;
}

// The file of this process: opened when the setting first names it, kept
// open while it names the same one.
struct Writer {
  std::mutex lock;  // the threads of this process, one at a time
  os::TraceFile* file = nullptr;
  char path[os::kPathRoom] = {};
  bool header_due = true;
  bool may_wait = true;
  int64_t dropped = 0;  // lines that found no file to count them in
  // A block as written: its lines with their stamps, after the header.
  char out[kBlockRoom + (kMaxMoments + 4) * kStampRoom + 2 * kCallLineRoom];
};
Writer writer;

// The process's first line in a file: who writes.
size_t Header(char* out, size_t room, const char* file) {
  char program[os::kPathRoom];
  char user[256];
  os::TraceProgramPath(program, sizeof program);
  os::TraceUserName(user, sizeof user);
  char buf[kCallLineRoom];
  Line line(buf, sizeof buf);
  line.Add("--- tevapi64 ").Add(contract::kInterfaceVersion).Add(", program ")
      .OwnText(program)
      .Format(", process %u, user ", os::TraceProcessId())
      .OwnText(user)
      .Format(", ANSI code page %u, file ", os::TraceCodePage())
      .OwnText(file);
  line.End();
  if (Stamp(out, 0) + line.size() > room) return 0;
  const size_t n = Stamp(out, 0);
  std::memcpy(out + n, line.data(), line.size());
  return n + line.size();
}

// The file that the setting names, open; null when there is none to write to.
os::TraceFile* FileForNow() {
  char now[os::kPathRoom];
  CurrentPath(now);
  if (!now[0]) return nullptr;
  if (writer.file && std::strcmp(now, writer.path) == 0) return writer.file;
  os::TraceFileClose(writer.file);
  char shared[64];
  contract::TraceSharedName(now, shared);
  writer.file = os::TraceFileOpen(now, shared);
  std::memcpy(writer.path, now, sizeof writer.path);
  writer.header_due = true;
  writer.may_wait = true;
  return writer.file;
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

void WriteLines(const char* lines, size_t size, int count, uint32_t context, Mark mark) {
  std::lock_guard<std::mutex> guard(writer.lock);
  os::TraceFile* file = FileForNow();
  if (!file) {
    writer.dropped += count;
    return;
  }
  const bool waits = writer.may_wait;
  if (!os::TraceFileLock(file, waits ? kWriteWaitMs : 0)) {
    if (waits) writer.may_wait = false;
    os::TraceFileAddDropped(file, count);
    return;
  }
  writer.may_wait = true;
  const int64_t before = os::TraceFileTakeDropped(file) + writer.dropped;
  writer.dropped = 0;

  char* out = writer.out;
  const size_t room = sizeof writer.out;
  size_t n = writer.header_due ? Header(out, room, writer.path) : 0;
  char stamp[kStampRoom];
  const size_t stamp_size = Stamp(stamp, context);
  bool first = true;
  for (const char* p = lines; p < lines + size;) {
    const char* end = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(lines + size - p)));
    const size_t length = end ? static_cast<size_t>(end - p) : static_cast<size_t>(lines + size - p);
    char tail[96] = "";
    if (first && before > 0)
      std::snprintf(tail, sizeof tail, "  [%lld line%s dropped before this one]", static_cast<long long>(before),
                    before == 1 ? "" : "s");
    const char* marked = first && mark == Mark::kFailed ? "! " : "";
    const size_t tail_size = std::strlen(tail);
    if (n + stamp_size + 2 + length + tail_size + 1 > room) break;  // cannot be: the room counts every line
    std::memcpy(out + n, stamp, stamp_size);
    n += stamp_size;
    std::memcpy(out + n, marked, std::strlen(marked));
    n += std::strlen(marked);
    std::memcpy(out + n, p, length);
    n += length;
    std::memcpy(out + n, tail, tail_size);
    n += tail_size;
    out[n++] = '\n';
    first = false;
    p += length + 1;
  }
  char older[os::kPathRoom];
  std::snprintf(older, sizeof older, "%s%s", writer.path, contract::kTraceOlderSuffix);
  const os::TraceAppended appended =
      os::TraceFileAppend(file, out, static_cast<uint32_t>(n), file_limit.load(std::memory_order_relaxed), older);
  if (appended == os::TraceAppended::kFailed) {
    os::TraceFileAddDropped(file, count + before + (writer.header_due ? 1 : 0));
  } else {
    // A new file begins with who writes, in every process that writes next.
    writer.header_due = appended != os::TraceAppended::kWritten;
    if (appended == os::TraceAppended::kEmptied) {
      // Said at once, in the new file: its older lines are gone, not moved.
      char note[kCallLineRoom];
      const size_t stamped = Stamp(note, 0);
      Line line(note + stamped, sizeof note - stamped);
      line.Add("  | the file reached its limit and began again: ")
          .OwnText(older)
          .Add(" could not be replaced (a reader keeps it open), so the lines before this one are gone");
      line.End();
      os::TraceFileAppend(file, note, static_cast<uint32_t>(stamped + line.size()), ~0ull, older);
    }
  }
  os::TraceFileUnlock(file);
}

// A moment: under the open call, or as a block of its own.
void Moment(const char* text, size_t n) {
  char buf[kCallLineRoom];
  Line line(buf, sizeof buf);
  line.Add("  | ").Add(text, n);
  line.End();
  Frame* frame = current_frame;
  if (!frame) return WriteLines(line.data(), line.size(), 1, 0, Mark::kNone);
  if (frame->size + line.size() > frame->room || frame->lines >= kMaxMoments) {
    ++frame->left_out;
    return;
  }
  std::memcpy(frame->moments + frame->size, line.data(), line.size());
  frame->size += line.size();
  ++frame->lines;
}

namespace {

void CallWaits() {
  KeepLastError keep;
  if (Frame* frame = current_frame; frame && frame->start) frame->start(frame->call);
}

}  // namespace

BeforeWait WaitNotice() { return Active() && current_frame && current_frame->start ? CallWaits : nullptr; }

void EnterFrame(Frame* frame) {
  frame->outer = current_frame;
  current_frame = frame;
}
void LeaveFrame(Frame* frame) { current_frame = frame->outer; }

namespace {

// Room for the contexts that one process keeps open at once; a context
// beyond it goes without a number.
struct Numbered {
  const void* handle;
  uint32_t number;
};
std::mutex contexts_lock;
Numbered contexts[256] = {};
uint32_t last_number = 0;

}  // namespace

uint32_t ContextNumber(const void* handle, bool* is_new) {
  *is_new = false;
  if (!handle) return 0;
  {
    std::lock_guard<std::mutex> guard(contexts_lock);
    for (const Numbered& c : contexts)
      if (c.handle == handle) return c.number;
  }
  *is_new = true;
  return ContextOpened(handle);
}

uint32_t ContextOpened(const void* handle) {
  std::lock_guard<std::mutex> guard(contexts_lock);
  Numbered* free = nullptr;
  for (Numbered& c : contexts) {
    if (c.handle == handle) free = &c;  // a value that a close freed and an open gave again
    if (!free && !c.handle) free = &c;
  }
  if (!free) return 0;
  *free = {handle, ++last_number};
  return free->number;
}

void ContextClosed(const void* handle) {
  std::lock_guard<std::mutex> guard(contexts_lock);
  for (Numbered& c : contexts)
    if (c.handle == handle) c = {};
}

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
void ForgetDropped() {
  std::lock_guard<std::mutex> guard(writer.lock);
  writer.dropped = 0;
  if (writer.file) os::TraceFileTakeDropped(writer.file);
  writer.may_wait = true;
}
void SetFileLimit(uint64_t bytes) { file_limit.store(bytes, std::memory_order_relaxed); }

}  // namespace testing
}  // namespace tev::trace

#endif  // TEV_NO_TRACE
