// What the library shares, read-only, with the programs that watch it (the
// tevfax tool) and with the fax driver: where a printer's store lives, the
// names of its values, and the name of the object by which a lock holder
// shows that its process still runs. Header-only and free of platform calls,
// so that a client can include it without linking the library's internals.
#pragma once

#include <string>
#include <string_view>

namespace tev::contract {

// Names of system objects may not contain backslashes after their namespace;
// printer names may (\\server\share), so they become slashes.
inline std::string ObjectNameFor(const char* prefix, const char* printer) {
  std::string name = prefix;
  for (const char* p = printer; *p; ++p) name += (*p == '\\') ? '/' : *p;
  return name;
}

// HKEY_CURRENT_USER\<kSettingsKey>: the per-user settings, the password of
// the send-result account among them.
inline constexpr char kSettingsKey[] = "Software\\KOVRA\\TELDOC";
inline constexpr char kValueResultFtpPassword[] = "ResultFtpPassword";

// HKEY_CURRENT_USER\<kStoreRoot><printer name>: a subkey of the settings key.
inline constexpr char kStoreRoot[] = "Software\\KOVRA\\TELDOC\\";
static_assert(std::string_view(kStoreRoot).substr(0, sizeof kSettingsKey - 1) == kSettingsKey &&
              std::string_view(kStoreRoot).size() == sizeof kSettingsKey);

// The path of a printer's store key under HKEY_CURRENT_USER. The library
// refuses a name too long for it (base/store.h); a client that only reads
// finds no key for such a name.
inline std::string PrinterStoreKey(std::string_view printer) {
  std::string path = kStoreRoot;
  path += printer;
  return path;
}

// Values under a printer's key.
inline constexpr char kValueVersion[] = "Version";
inline constexpr char kValueOpenCount[] = "OpenCount";
inline constexpr char kValueLock[] = "Lock";
inline constexpr char kValueFaxSettings[] = "FaxSettings";
inline constexpr char kValueFileTitle[] = "FileTitle";
inline constexpr char kValueMultiJob[] = "MultiJob";
inline constexpr char kValueMultiJobCount[] = "MultiJobCount";
inline constexpr char kValueTaskName[] = "TaskName";
inline constexpr char kValueTempFileName[] = "TevTempFileName";

// The legacy profile "tevapi32.ini" in the system directory keeps the same
// bookkeeping in its STATUS section.
inline constexpr char kLegacyProfileName[] = "tevapi32.ini";
inline constexpr char kLegacyStatusSection[] = "STATUS";

// While a context holds a printer's lock, its process keeps an event of this
// name open (an event, so that it outlives the thread that locked). Another
// process that finds "Lock" set but cannot open the event knows the holder
// is gone.
inline std::string HolderObjectName(const char* printer) {
  return ObjectNameFor("Local\\tevapi64.holder.", printer);
}
// The same for the legacy profile's lock.
inline constexpr char kLegacyHolderObjectName[] = "Local\\tevapi64.holder.legacy";

// The mutexes under which "OpenCount" and "Lock" are tested and changed; a
// program that repairs them takes the same one.
inline std::string PrinterMutexName(const char* printer) {
  return ObjectNameFor("Local\\tevapi64.printer.", printer);
}
inline constexpr char kLegacyMutexName[] = "Local\\tevapi64.legacy.profile";

}  // namespace tev::contract
