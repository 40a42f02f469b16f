// The legacy profile at the process's path, and the process-wide legacy state.
#include "legacy/profile.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/context.h"
#include "legacy/legacy.h"
#include "platform/os.h"

namespace tev::legacy {
namespace {

// Shared by every context and thread of the process, so read and written
// under g_state only; the profile calls get a copy of the path.
constexpr size_t kDirRoom = kMaxSystemDir + 2;  // one more than fits, to see a longer answer
using PathText = std::array<char, kDirRoom + sizeof(kIniFileName)>;
std::mutex g_state;
PathText g_ini_path;
char g_driver_name[kNameSize];
const void* g_lock_holder;

// The profile path, empty before the first successful compute.
PathText PathCopy() {
  std::lock_guard lock(g_state);
  return g_ini_path;
}

}  // namespace

bool ComputeIniPath() {
  char dir[kDirRoom];
  uint32_t n = os::SystemDirectory(dir, sizeof dir);
  if (n == 0 || n > kMaxSystemDir) return false;
  std::lock_guard lock(g_state);
  std::snprintf(g_ini_path.data(), g_ini_path.size(), "%s\\%s", dir, kIniFileName);
  return true;
}

std::string IniPath() { return PathCopy().data(); }

std::string DriverName() {
  std::lock_guard lock(g_state);
  return g_driver_name;
}

void ForgetProcessState() {
  std::lock_guard lock(g_state);
  g_ini_path[0] = '\0';
  g_driver_name[0] = '\0';
  g_lock_holder = nullptr;
}

const void* ProcessLockHolder() {
  std::lock_guard lock(g_state);
  return g_lock_holder;
}

void SetProcessLockHolder(const void* handle) {
  std::lock_guard lock(g_state);
  g_lock_holder = handle;
}

void SetDriverName(const char* name) {
  std::lock_guard lock(g_state);
  std::snprintf(g_driver_name, sizeof g_driver_name, "%s", name ? name : "");
}

uint32_t ParseProfileNumber(const char* text, uint32_t fallback) {
  if (!text || !*text) return fallback;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
  return negative ? 0u - value : value;
}

bool ProfileWrite(const char* section, const char* key, const char* value) {
  const PathText path = PathCopy();
  return path[0] != '\0' && os::PrivateProfileWriteString(section, key, value, path.data());
}

bool ProfileWriteSigned(const char* section, const char* key, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return ProfileWrite(section, key, text);
}

bool ProfileWriteUnsigned(const char* section, const char* key, uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", value);
  return ProfileWrite(section, key, text);
}

bool ProfileDeleteSection(const char* section) {
  const PathText path = PathCopy();
  return path[0] != '\0' && os::PrivateProfileDeleteSection(section, path.data());
}

uint32_t ProfileReadNumber(const char* section, const char* key) {
  char text[32] = "";
  ProfileReadText(section, key, text, sizeof text);
  return ParseProfileNumber(text, 0);
}

uint32_t ProfileReadText(const char* section, const char* key, char* buf, uint32_t size) {
  if (size == 0) return 0;
  buf[0] = '\0';
  const PathText path = PathCopy();
  if (path[0] == '\0') return 0;
  uint32_t n = os::PrivateProfileReadString(section, key, "", buf, size, path.data());
  buf[n < size ? n : size - 1] = '\0';
  return n;
}

}  // namespace tev::legacy
