// The legacy profile, tevapi32.ini in the system directory, as the legacy
// fax driver and the suites use it beside the library.
#pragma once

#include <windows.h>

#include <string>

namespace tevwine {

std::string LegacyProfilePath();
// A value of the profile, "<absent>" when it has none.
std::string ProfileValue(const char* section, const char* key);
bool SetProfileValue(const char* section, const char* key, const char* value);

// Holds the mutex under which the library reads and writes the profile. A
// driver or a reader beside the library takes it too: every profile write
// rewrites the whole file, so unserialised writers lose each other's
// updates, and a reader may meet the file half written.
class ProfileMutex {
 public:
  ProfileMutex();
  ~ProfileMutex();
  ProfileMutex(const ProfileMutex&) = delete;
  ProfileMutex& operator=(const ProfileMutex&) = delete;
  bool held() const { return held_; }

 private:
  HANDLE mutex_;
  bool held_ = false;
};

// The legacy driver's part of a job while it prints, once it knows the job
// is the lock holder's: takes the options the lock wrote and marks them
// taken ("Operation" 0). The options as "Send|SendList|StartTime", or empty
// when the mark could not be written.
std::string TakeLegacyOptions();

}  // namespace tevwine
