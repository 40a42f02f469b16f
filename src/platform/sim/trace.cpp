// What the support trace needs, on the host: real files and clocks. No
// function here is a failure point or counted, so tests that count seam
// calls see the same with the trace on or off.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/sim/state.h"

namespace tev::os {

using sim::detail::HostPath;

TraceTime TraceLocalTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm t{};
  ::localtime_r(&seconds, &t);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return {static_cast<uint16_t>(t.tm_year + 1900), static_cast<uint16_t>(t.tm_mon + 1),
          static_cast<uint16_t>(t.tm_mday),        static_cast<uint16_t>(t.tm_hour),
          static_cast<uint16_t>(t.tm_min),         static_cast<uint16_t>(t.tm_sec),
          static_cast<uint16_t>(ms)};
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

bool TraceReadUserText(const char* key, const char* value, char* buf, uint32_t size) {
  if (!buf || size == 0) return false;
  buf[0] = '\0';
  std::optional<sim::RegValue> v = sim::GetRegValue(key, value);
  if (!v || v->type != kRegSz || v->data.size() >= size) return false;
  std::memcpy(buf, v->data.data(), v->data.size());
  buf[v->data.size()] = '\0';
  return true;
}

// The host's callers are the tests, whose pointers are good.
size_t TraceCopyReadable(const void* src, void* dst, size_t size) {
  if (!src) return 0;
  std::memcpy(dst, src, size);
  return size;
}

// One process on the host: the append itself is atomic, no lock is needed.
bool TraceAppend(const char* path, const char*, uint32_t, const void* data, uint32_t size, uint64_t limit,
                 const char* older) {
  const uint32_t keep = LastError();
  const std::string file = HostPath(path);
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, data, size) == static_cast<ssize_t>(size);
  const off_t end = ::lseek(fd, 0, SEEK_END);
  ::close(fd);
  if (end >= 0 && static_cast<uint64_t>(end) >= limit) std::rename(file.c_str(), HostPath(older).c_str());
  SetLastError(keep);
  return ok;
}

}  // namespace tev::os
