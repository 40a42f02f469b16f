// The legacy profile at the process's path, and the process-wide legacy state.
#include "legacy/profile.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/context.h"
#include "contract/numbers.h"
#include "contract/store_contract.h"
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
char g_driver_name[base::kNameSize];
const void* g_lock_holder;
os::Handle g_holder_object;  // open while g_lock_holder is set

// Called with g_state held.
void CloseHolderObject() {
  if (g_holder_object) os::HandleClose(g_holder_object);
  g_holder_object = nullptr;
}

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
  CloseHolderObject();  // as when the process that held it ends
}

const void* ProcessLockHolder() {
  std::lock_guard lock(g_state);
  return g_lock_holder;
}

void SetProcessLockHolder(const void* handle) {
  std::lock_guard lock(g_state);
  g_lock_holder = handle;
  if (!handle) CloseHolderObject();
}

bool OpenHolderObject() {
  std::lock_guard lock(g_state);
  if (!g_holder_object) g_holder_object = os::EventCreate(contract::kLegacyHolderObjectName, os::Reach::Machine);
  return g_holder_object != nullptr;
}

void SetDriverName(const char* name) {
  std::lock_guard lock(g_state);
  std::snprintf(g_driver_name, sizeof g_driver_name, "%s", name ? name : "");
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

std::optional<uint32_t> ProfileReadNumber(const char* section, const char* key) {
  char text[contract::kProfileNumberRoom] = "";
  // A value that fills the buffer may have been cut, and a cut number is none.
  if (!contract::ProfileNumberTextFits(ProfileReadText(section, key, text, sizeof text))) return std::nullopt;
  return contract::ParseProfileNumber(text, 0);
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
