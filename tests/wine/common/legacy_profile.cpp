/*
 * Reads and writes string values of an ini file through the Windows profile calls. They get its
 * full path, since they would look for a bare file name in the Windows directory. Taking the
 * options runs under a named mutex that spans both the reads and the mark.
 */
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

// Bounded, as the library's own wait: a holder that is stopped fails the
// reader's check instead of hanging the suite.
ProfileMutex::ProfileMutex() : mutex_(CreateMutexA(nullptr, FALSE, tev::contract::kLegacyMutexName)) {
  if (mutex_) {
    const DWORD r = WaitForSingleObject(mutex_, 10000);
    // An abandoned wait gives ownership too: the earlier owner ended without a release. It must
    // count as held, or the destructor would skip the release.
    held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
  }
}

ProfileMutex::~ProfileMutex() {
  if (held_) ReleaseMutex(mutex_);
  if (mutex_) CloseHandle(mutex_);
}

std::string TakeLegacyOptions() {
  ProfileMutex mutex;
  std::string options = ProfileValue("TEVINFO", "Send") + "|" + ProfileValue("TEVINFO", "SendList") + "|" +
                        ProfileValue("TEVINFO", "StartTime");
  if (!SetProfileValue("STATUS", "Operation", "0")) return "";
  return options;
}

}  // namespace tevwine
