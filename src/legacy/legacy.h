// The profile-file context for legacy fax drivers (driver names containing
// "(FAX)"). Its state lives in "tevapi32.ini" in the system directory, which
// every process on the machine and the driver itself share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "contract/store_contract.h"
#include "tevapi.h"

namespace tev::legacy {

inline constexpr auto& kIniFileName = contract::kLegacyProfileName;
inline constexpr auto& kStatusSection = contract::kLegacyStatusSection;
inline constexpr const char kInfoSection[] = "TEVINFO";
inline constexpr const char kFaxMarker[] = "(FAX)";

inline constexpr uint32_t kMaxOpenCount = 0x7FFF;  // no open above this count
inline constexpr uint32_t kMaxDestinations = 128;
inline constexpr size_t kMaxDestinationChars = 32;
inline constexpr size_t kMaxSystemDir = 259;

// The one system-wide mutex that serialises the "Lock" test-and-set and the
// "OpenCount" update of the profile between processes.
inline constexpr const char* kProfileMutexName = contract::kLegacyMutexName;

// CheckDefaultFaxPrinter's answers.
inline constexpr int32_t kPrinterQualifies = 0;
inline constexpr int32_t kPrinterRefused = -1;
inline constexpr int32_t kPrinterNoMemory = -2;

// Recomputes the profile's path from the system directory; false (path kept
// as it was) when the directory cannot be had or is too long.
bool ComputeIniPath();
// The profile path of this process; empty before the first successful compute.
std::string IniPath();
// The driver name of the default printer found by the last open; may be empty.
std::string DriverName();
// Forgets the path and driver name, as in a process that has not opened yet.
void ForgetProcessState();

// Whether the default printer runs a legacy fax driver; records its driver
// name. kPrinterQualifies, kPrinterRefused or kPrinterNoMemory.
int32_t CheckDefaultFaxPrinter();

// The first command-line token (up to the first blank, quotes kept) into
// buf; false with buf empty when it does not fit.
bool ReadLegacyTaskName(char* buf, size_t size);

// Checks a blank-separated destination list; on true *found holds the
// number of destinations. Bytes outside 7-bit ASCII are refused.
bool CheckSendList(const char* list, uint32_t* found);

// What the exports call: a legacy context on the default printer (or null),
// and the calls that legacy contexts serve. A null open leaves in *refusal
// why a legacy printer could not be opened (a TEV_OPEN_ reason), or 0 when
// the default printer is not known to be one.
TevHandle Open(uint32_t* refusal);
int32_t Close(TevHandle h);
int32_t Lock(TevHandle h);
int32_t Unlock(TevHandle h);
int32_t HowToSend(TevHandle h, int32_t value);
int32_t Compress(TevHandle h, int32_t value);
int32_t Resolution(TevHandle h, int32_t value);
int32_t TTI(TevHandle h, int32_t value);
int32_t LineType(TevHandle h, int32_t line_type);
int32_t Duplicate(TevHandle h, int32_t value);
int32_t StartTime(TevHandle h, int32_t mode, uint32_t hhmm);
int32_t Sender(TevHandle h, uint32_t count, const char* list);
int32_t Initialize();
int32_t CheckLockProc(const char* driver_name);

}  // namespace tev::legacy
