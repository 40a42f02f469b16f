#include "legacy_profile.h"

#include "contract/store_contract.h"

namespace tevwine {

std::string LegacyProfilePath() {
  char dir[MAX_PATH] = {};
  GetSystemDirectoryA(dir, sizeof dir);
  return std::string(dir) + "\\" + tev::contract::kLegacyProfileName;
}

std::string ProfileValue(const char* section, const char* key) {
  char buf[8192] = {};
  GetPrivateProfileStringA(section, key, "<absent>", buf, sizeof buf, LegacyProfilePath().c_str());
  return buf;
}

bool SetProfileValue(const char* section, const char* key, const char* value) {
  return WritePrivateProfileStringA(section, key, value, LegacyProfilePath().c_str()) != 0;
}

ProfileMutex::ProfileMutex() : mutex_(CreateMutexA(nullptr, FALSE, tev::contract::kLegacyMutexName)) {
  if (mutex_) WaitForSingleObject(mutex_, INFINITE);
}

ProfileMutex::~ProfileMutex() {
  if (mutex_) {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }
}

std::string TakeLegacyOptions() {
  ProfileMutex mutex;
  std::string options = ProfileValue("TEVINFO", "Send") + "|" + ProfileValue("TEVINFO", "SendList") + "|" +
                        ProfileValue("TEVINFO", "StartTime");
  if (!SetProfileValue("STATUS", "Operation", "0")) return "";
  return options;
}

}  // namespace tevwine
