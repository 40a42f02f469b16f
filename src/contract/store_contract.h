// What the library shares, read-only, with the programs that watch it (the
// tevfax tool) and with the fax driver: where a printer's store lives, the
// names of its values, and the name of the object by which a lock holder
// shows that its process still runs. Header-only and free of platform calls,
// so that a client can include it without linking the library's internals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tevapi.h"

namespace tev::contract {

// The longest name a system object may have (MAX_PATH less its terminator).
inline constexpr size_t kMaxObjectName = 259;

// Names of system objects may not contain backslashes after their namespace;
// printer names may (\\server\share), so they become slashes. A name too
// long for an object keeps its beginning and ends in "~" and a 64-bit
// FNV-1a hash of the whole printer name, in hex, so that it stays one
// printer's alone.
inline std::string ObjectNameFor(std::string_view prefix, const char* printer) {
  std::string name(prefix);
  for (const char* p = printer; *p; ++p) name += (*p == '\\') ? '/' : *p;
  if (name.size() <= kMaxObjectName) return name;
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const char* p = printer; *p; ++p) hash = (hash ^ static_cast<unsigned char>(*p)) * 0x100000001b3ull;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string tail = "~";
  for (int shift = 60; shift >= 0; shift -= 4) tail += kHex[(hash >> shift) & 0xF];
  name.resize(kMaxObjectName - tail.size());
  return name + tail;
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
inline constexpr char kValueVersion[] = "Version";  // holds kInterfaceVersion
inline constexpr char kValueOpenCount[] = "OpenCount";
inline constexpr char kValueLock[] = "Lock";
inline constexpr char kValueFaxSettings[] = "FaxSettings";
inline constexpr char kValueFileTitle[] = "FileTitle";
inline constexpr char kValueMultiJob[] = "MultiJob";
inline constexpr char kValueMultiJobCount[] = "MultiJobCount";
inline constexpr char kValueTaskName[] = "TaskName";
inline constexpr char kValueTempFileName[] = "TevTempFileName";

// Values the driver keeps under a printer's key, which the lock reads as the
// job's defaults (its text defaults are named for their ticket fields).
inline constexpr char kValueOption[] = "Option";
inline constexpr char kValueTtiType[] = "TTIType";
inline constexpr char kValueSenderCode[] = "SenderCode";
inline constexpr char kValueResultMailFlags[] = "ResultMailFlags";
inline constexpr char kValuePinCode[] = "PinCode";
// The cover-page file, in the store and in the printer's data alike.
inline constexpr char kValueCoverPageName0[] = "CoverPageName0";

// The interface version as every open records it: "2.5" for the header's 2.5.
#define TEV_CONTRACT_VERSION_TEXT(major, minor) #major "." #minor
#define TEV_CONTRACT_VERSION(major, minor) TEV_CONTRACT_VERSION_TEXT(major, minor)
inline constexpr char kInterfaceVersion[] = TEV_CONTRACT_VERSION(TEVAPI_VERSION_MAJOR, TEVAPI_VERSION_MINOR);
#undef TEV_CONTRACT_VERSION
#undef TEV_CONTRACT_VERSION_TEXT

// The legacy profile "tevapi32.ini" in the system directory keeps the same
// bookkeeping in its STATUS section (kValueVersion, kValueOpenCount,
// kValueLock), and "Operation": non-zero until the legacy driver has taken
// the job's options.
inline constexpr char kLegacyProfileName[] = "tevapi32.ini";
inline constexpr char kLegacyStatusSection[] = "STATUS";
inline constexpr char kValueOperation[] = "Operation";

// The objects by which processes share a printer's state and the legacy
// profile's. A printer's store is its user's in every session, so its
// objects are the user's in every session ("Global\\" with the user's SID in
// the name, open to that user alone); the profile file is the machine's, so
// its objects are the machine's, open to every user. An empty user gives
// an empty name, which names no object.
//
// While a context holds a printer's lock, its process keeps an event of this
// name open (an event, so that it outlives the thread that locked). Another
// process that finds "Lock" set but cannot open the event knows the holder
// is gone.
inline std::string HolderObjectName(std::string_view user, const char* printer) {
  if (user.empty()) return {};
  return ObjectNameFor("Global\\tevapi64.holder." + std::string(user) + ".", printer);
}
// While a job that tevhost64.exe serves for another process holds the lock,
// the host also keeps a mapping of this name open: the caller's process id
// and program path as text ("1234 C:\\Windows\\SysWOW64\\cscript.exe"), so that
// the holder is named as the caller's program and not only as the host. A
// mapping in the global namespace needs a privilege that users lack, so it is
// the session's: COM starts the host in its caller's session.
inline std::string HostedCallerObjectName(std::string_view user, const char* printer) {
  if (user.empty()) return {};
  return ObjectNameFor("Local\\tevapi64.caller." + std::string(user) + ".", printer);
}
// The same for the legacy profile's lock.
inline constexpr char kLegacyHolderObjectName[] = "Global\\tevapi64.holder.legacy";

// The mutexes under which "OpenCount" and "Lock" are tested and changed; a
// program that repairs them takes the same one.
inline std::string PrinterMutexName(std::string_view user, const char* printer) {
  if (user.empty()) return {};
  return ObjectNameFor("Global\\tevapi64.printer." + std::string(user) + ".", printer);
}
inline constexpr char kLegacyMutexName[] = "Global\\tevapi64.legacy.profile";

}  // namespace tev::contract
