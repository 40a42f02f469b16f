// What the support trace needs, on the host: real files and clocks. No
// function here is a failure point or counted, so tests that count seam
// calls see the same with the trace on or off. The writers' shared objects
// live in the process, where a test can hold them (sim::HoldTraceFile).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <utility>

#include "platform/sim/sim.h"
#include "platform/sim/state.h"

namespace tev::os {
namespace {

using sim::detail::HostPath;

// What every writer of one file shares, by its shared name.
struct Shared {
  int64_t dropped = 0;
  uint32_t generation = 0;
  bool held_by_stopped_writer = false;
  int waits = 0;  // waits that ran out
};
std::map<std::string, Shared>& AllShared() {
  static std::map<std::string, Shared> all;
  return all;
}

}  // namespace

TraceTime TraceNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm t{};
  ::localtime_r(&seconds, &t);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return {static_cast<uint16_t>(t.tm_year + 1900), static_cast<uint16_t>(t.tm_mon + 1),
          static_cast<uint16_t>(t.tm_mday),        static_cast<uint16_t>(t.tm_hour),
          static_cast<uint16_t>(t.tm_min),         static_cast<uint16_t>(t.tm_sec),
          static_cast<uint16_t>(ms),               static_cast<int16_t>(t.tm_gmtoff / 60)};
}

uint32_t TraceProcessId() { return static_cast<uint32_t>(::getpid()); }
uint32_t TraceThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

// The coarse clock: a few nanoseconds, as GetTickCount64 is on Windows.
uint64_t TraceTickMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec) / 1000000;
}

uint64_t TraceMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TraceProgramPath(char* buf, uint32_t size) {
  const ssize_t n = ::readlink("/proc/self/exe", buf, size - 1);
  buf[n > 0 ? n : 0] = '\0';
}

void TraceUserName(char* buf, uint32_t size) { std::snprintf(buf, size, "%s", sim::detail::St().user.c_str()); }

uint32_t TraceCodePage() { return 1252; }

// The sim stores texts as ANSI already; a byte above 0x7f that is no
// character of 1252 stands for one that the code page cannot carry.
TraceSetting TraceReadUserText(const char* key, const char* value, char* buf, uint32_t size) {
  buf[0] = '\0';
  std::optional<sim::RegValue> v = sim::GetRegValue(key, value);
  if (!v || v->type != kRegSz) return TraceSetting::kMissing;
  size_t n = v->data.size();
  while (n > 0 && v->data[n - 1] == '\0') --n;
  if (n >= size) return TraceSetting::kTooLong;
  for (size_t i = 0; i < n; ++i)
    for (uint8_t undefined : {0x81, 0x8d, 0x8f, 0x90, 0x9d})
      if (static_cast<uint8_t>(v->data[i]) == undefined) return TraceSetting::kNotAnsi;
  std::memcpy(buf, v->data.data(), n);
  buf[n] = '\0';
  return TraceSetting::kRead;
}

// Host paths are whole already; the spellings that differ are the
// separators and "." steps.
bool TraceFullPath(const char* path, char* buf, uint32_t size) {
  std::string whole;
  for (const char* p = path; *p; ++p) {
    const char c = *p == '\\' ? '/' : *p;
    if (c == '/' && p[1] == '.' && (p[2] == '/' || p[2] == '\\')) ++p;
    else whole += c;
  }
  if (whole.starts_with("./")) whole.erase(0, 2);
  if (whole.size() >= size) return false;
  std::memcpy(buf, whole.c_str(), whole.size() + 1);
  return true;
}

// As on Windows, an unreadable page ends the copy instead of faulting;
// here the kernel copies.
size_t TraceCopyReadable(const void* src, void* dst, size_t size) {
  iovec local{dst, size};
  iovec remote{const_cast<void*>(src), size};
  const ssize_t n = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

struct TraceFile {
  std::string path;
  std::string name;
};

TraceFile* TraceFileOpen(const char* path, const char* shared_name) {
  AllShared()[shared_name];
  return new TraceFile{path, shared_name};
}

void TraceFileClose(TraceFile* f) { delete f; }

// The sim never waits: a held mutex runs the wait out at once.
bool TraceFileLock(TraceFile* f, uint32_t wait_ms) {
  Shared& s = AllShared()[f->name];
  if (!s.held_by_stopped_writer) return true;
  if (wait_ms > 0) ++s.waits;
  return false;
}

void TraceFileUnlock(TraceFile*) {}

int64_t TraceFileTakeDropped(TraceFile* f) { return std::exchange(AllShared()[f->name].dropped, 0); }
void TraceFileAddDropped(TraceFile* f, int64_t lines) { AllShared()[f->name].dropped += lines; }

TraceAppended TraceFileAppend(TraceFile* f, const void* data, uint32_t size, uint64_t limit, const char* older) {
  const uint32_t keep = LastError();
  const std::string file = HostPath(f->path.c_str());
  TraceAppended how = TraceAppended::kWritten;
  struct stat st{};
  if (::stat(file.c_str(), &st) == 0 && st.st_size > 0 && static_cast<uint64_t>(st.st_size) + size > limit) {
    ++AllShared()[f->name].generation;
    const std::string old = HostPath(older);
    // A reader that keeps the older file open without sharing its deletion
    // (sim::HoldTraceOlderFile) keeps it from being replaced, as on Windows.
    if (!sim::TraceOlderHeld(older) && std::rename(file.c_str(), old.c_str()) == 0) {
      how = TraceAppended::kRotated;
    } else if (::truncate(file.c_str(), 0) == 0) {
      how = TraceAppended::kEmptied;
    } else {
      SetLastError(keep);
      return TraceAppended::kFailed;
    }
  }
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  bool ok = fd >= 0 && ::write(fd, data, size) == static_cast<ssize_t>(size);
  if (fd >= 0) ::close(fd);
  SetLastError(keep);
  return ok ? how : TraceAppended::kFailed;
}

}  // namespace tev::os

namespace tev::sim {

void HoldTraceFile(const std::string& shared_name, bool held) {
  os::AllShared()[shared_name].held_by_stopped_writer = held;
}
int TraceWaitsRunOut(const std::string& shared_name) { return os::AllShared()[shared_name].waits; }

namespace {
std::map<std::string, bool>& HeldOlder() {
  static std::map<std::string, bool> held;
  return held;
}
}  // namespace
void HoldTraceOlderFile(const std::string& older, bool held) { HeldOlder()[older] = held; }
bool TraceOlderHeld(const std::string& older) { return HeldOlder()[older]; }

}  // namespace tev::sim
