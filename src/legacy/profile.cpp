#include "legacy/profile.h"

#include <cstdio>
#include <cstring>

#include "context/context.h"
#include "contract/store_contract.h"
#include "legacy/legacy.h"
#include "platform/os.h"

namespace tev::legacy {
namespace {

// Shared by every context of the process; the library's calls come one at a time.
constexpr size_t kDirRoom = kMaxSystemDir + 2;  // one more than fits, to see a longer answer
char g_ini_path[kDirRoom + sizeof(kIniFileName)];
char g_driver_name[kNameSize];
const void* g_lock_holder;
os::Handle g_holder_object;  // open while g_lock_holder is set

void CloseHolderObject() {
  if (g_holder_object) os::HandleClose(g_holder_object);
  g_holder_object = nullptr;
}

bool HavePath() { return g_ini_path[0] != '\0'; }

}  // namespace

bool ComputeIniPath() {
  char dir[kDirRoom];
  uint32_t n = os::SystemDirectory(dir, sizeof dir);
  if (n == 0 || n > kMaxSystemDir) return false;
  std::snprintf(g_ini_path, sizeof g_ini_path, "%s\\%s", dir, kIniFileName);
  return true;
}

const char* IniPath() { return g_ini_path; }
const char* DriverName() { return g_driver_name; }

void ForgetProcessState() {
  g_ini_path[0] = '\0';
  g_driver_name[0] = '\0';
  g_lock_holder = nullptr;
  CloseHolderObject();  // as when the process that held it ends
}

const void* ProcessLockHolder() { return g_lock_holder; }

void SetProcessLockHolder(const void* handle) {
  g_lock_holder = handle;
  if (!handle) CloseHolderObject();
}

bool OpenHolderObject() {
  if (!g_holder_object) g_holder_object = os::EventCreate(contract::kLegacyHolderObjectName);
  return g_holder_object != nullptr;
}

void SetDriverName(const char* name) {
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
  return HavePath() && os::PrivateProfileWriteString(section, key, value, g_ini_path);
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
  return HavePath() && os::PrivateProfileDeleteSection(section, g_ini_path);
}

uint32_t ProfileReadNumber(const char* section, const char* key) {
  char text[32] = "";
  ProfileReadText(section, key, text, sizeof text);
  return ParseProfileNumber(text, 0);
}

uint32_t ProfileReadText(const char* section, const char* key, char* buf, uint32_t size) {
  if (size == 0) return 0;
  buf[0] = '\0';
  if (!HavePath()) return 0;
  uint32_t n = os::PrivateProfileReadString(section, key, "", buf, size, g_ini_path);
  buf[n < size ? n : size - 1] = '\0';
  return n;
}

}  // namespace tev::legacy
