// Legacy contexts: options kept in the context and, at lock time, written to
// the shared profile for a driver that reads them from there.
#include "legacy/legacy.h"

#include <cstdio>
#include <cstring>

#include "base/context.h"
#include "base/driver_table.h"
#include "base/handles.h"
#include "base/option_rules.h"
#include "contract/numbers.h"
#include "legacy/profile.h"
#include "platform/owners.h"
#include "trace/trace.h"

namespace tev::legacy {
namespace {

constexpr uint32_t kDeviceEntryChars = 512;

// STATUS keys.
constexpr auto& kVersion = contract::kValueVersion;
constexpr auto& kOpenCount = contract::kValueOpenCount;
constexpr auto& kLock = contract::kValueLock;
constexpr auto& kOperation = contract::kValueOperation;
// The job's program and driver in the INFO section, which CheckLockProc
// reads back.
constexpr auto& kTaskName = contract::kValueTaskName;
constexpr char kPrintName[] = "PrintName";

void SetLegacyDefaults(base::TevContext& ctx) {
  ReadLegacyTaskName(ctx.TaskName, sizeof ctx.TaskName);  // stays empty when too long
  SetOptionDefaults(ctx, TEV_RESOLUTION_LEGACY_DEFAULT);
}

// Every read and write of the profile by this library runs under the profile
// mutex: the profile functions rewrite the whole file on each write, so two
// processes writing at once lose one of the writes, and a reader can meet a
// file that is being rewritten.
struct ProfileGuard : os::MutexGuard {
  ProfileGuard() : os::MutexGuard(kProfileMutexName, base::kMutexWaitMs, os::Reach::Machine, trace::WaitNotice()) {
    base::NoteSharedMutex(*this, kProfileMutexName);
  }
};

// nullopt when "Lock" is no number: it may name anyone.
std::optional<uint32_t> ReadProfileLockMark() { return ProfileReadNumber(kStatusSection, kLock); }

// h holds the lock when the profile names its value and this process took
// the lock with h: a context of another process may carry the same value.
bool HoldsLock(TevHandle h, uint32_t holder) {
  return ProcessLockHolder() == h && holder != 0 && holder == base::LowHalf(h);
}

// For the setters, which only read: a context that never locked in this
// process cannot hold the lock, so the profile need not be read for it.
bool HoldsLock(TevHandle h) {
  if (ProcessLockHolder() != h) return false;
  ProfileGuard guard;  // read even without it, as a lone reader would
  return HoldsLock(h, ReadProfileLockMark().value_or(0));  // no number names h
}

// Every key is written even after a failed one, so one bad write leaves as
// little stale text behind as possible; false when any failed.
bool WriteInfoSection(const base::TevContext& ctx) {
  bool ok = true;
  auto text = [&](const char* key, const char* value) { ok = ProfileWrite(kInfoSection, key, value) && ok; };
  auto number = [&](const char* key, int32_t value) { ok = ProfileWriteSigned(kInfoSection, key, value) && ok; };

  text(kPrintName, DriverName().c_str());
  text(kTaskName, ctx.TaskName);
  number("Send", ctx.Send);
  text("SendList", ctx.SendList);
  number("HowToSend", ctx.HowToSend);
  number("Resolution", ctx.Resolution);
  number("Duplicate", ctx.Duplicate);
  if (ctx.StartTime == base::kNoStartTime) {
    number("StartTime", base::kNoStartTime);
  } else {
    text("StartTime", contract::HhmmText(static_cast<uint32_t>(ctx.StartTime)).c_str());
  }
  number("TTI", ctx.TTI);
  number("Compress", ctx.Compress);
  number("LineType", ctx.LineType);
  return ok;
}

// A legacy driver knows the first line types only (3 included), where a
// printer context asks its printer; the other options take the ranges of
// base/option_rules.h.
constexpr base::OptionRange kLegacyLineTypeRange{&base::TevContext::LineType, TEV_LINE_G3, TEV_LINE_G3_2};

// Before the context is taken: a setter of the context that holds the lock
// is refused. This may wait for the profile's mutex.
int32_t NotWhileLocked(TevHandle h) { return HoldsLock(h) ? TEV_ERR_LOCKED : TEV_OK; }

int32_t SetOption(TevHandle h, const base::OptionRange& rule, int32_t value) {
  auto check = [&] {
    if (int32_t rc = NotWhileLocked(h); rc != TEV_OK) return rc;
    return rule.Holds(value) ? TEV_OK : TEV_ERR_PARAM;
  };
  return base::WithContext(h, check, [&](base::TevContext& ctx) {
    ctx.*rule.field = value;
    return TEV_OK;
  });
}

}  // namespace

int32_t CheckDefaultFaxPrinter() {
  char entry[kDeviceEntryChars + 1];
  uint32_t n = os::ProfileReadString("windows", "device", ",,,", entry, sizeof entry);
  if (n == 0) return kPrinterRefused;
  entry[n < sizeof entry ? n : sizeof entry - 1] = '\0';
  if (char* comma = std::strchr(entry, ',')) *comma = '\0';
  // An empty name would open the print server instead of a printer.
  if (entry[0] == '\0') return kPrinterRefused;

  os::UniquePrinter printer(os::PrinterOpen(entry, 0));
  if (!printer) return kPrinterRefused;

  const base::PrinterDriverName driver = base::ReadPrinterDriverName(printer.get());
  if (driver.out_of_memory) return kPrinterNoMemory;
  if (!driver.name || !std::strstr(driver.name->c_str(), kFaxMarker)) return kPrinterRefused;
  // A longer name could never be read back whole for the driver's check.
  if (driver.name->size() >= base::kNameSize) return kPrinterRefused;
  SetDriverName(driver.name->c_str());

  if (os::PrinterDevModeSize(printer.get(), entry) < 0) return kPrinterRefused;
  return kPrinterQualifies;
}

TevHandle Open(uint32_t* refusal) {
  *refusal = 0;  // not a legacy printer, as far as is known
  SetDriverName("");
  if (!ComputeIniPath()) return nullptr;
  if (CheckDefaultFaxPrinter() != kPrinterQualifies) {
    // A driver name was recorded: it qualified, and its device settings did not come.
    if (!DriverName().empty()) *refusal = TEV_OPEN_PRINTER_UNREADABLE;
    return nullptr;
  }
  ProfileGuard guard;
  if (!guard.held()) {
    *refusal = base::OpenMutexRefusal(guard);
    return nullptr;
  }
  ProfileWrite(kStatusSection, kVersion, contract::kInterfaceVersion);
  // Why the count refuses the open; the write's failure when it does not.
  auto count_refusal = [](const std::optional<uint32_t>& count) {
    return !count ? TEV_OPEN_STORE_UNREADABLE : *count > kMaxOpenCount ? TEV_OPEN_TOO_MANY : TEV_OPEN_STORE_UNWRITABLE;
  };
  if (std::optional<uint32_t> count = ProfileReadNumber(kStatusSection, kOpenCount); !count || *count > kMaxOpenCount) {
    *refusal = count_refusal(count);
    return nullptr;
  }

  TevHandle h = nullptr;
  base::TevContext* ctx = base::AllocContext(&h, TEV_KIND_LEGACY);
  if (!ctx) {
    *refusal = TEV_OPEN_NO_MEMORY;
    return nullptr;
  }
  SetLegacyDefaults(*ctx);

  const std::optional<uint32_t> count = ProfileReadNumber(kStatusSection, kOpenCount);
  const bool counted = count && *count <= kMaxOpenCount && ProfileWriteUnsigned(kStatusSection, kOpenCount, *count + 1);
  if (!counted) *refusal = count_refusal(count);
  return base::FinishOpen(h, counted, TEV_KIND_LEGACY, kProfileMutexName);
}

int32_t Close(TevHandle h) {
  // Its one TEV_ERR_LOCKED is this context's own lock.
  const int32_t rc = base::WithContextUnderMutex(h, [&](base::ContextCall& call, const os::MutexGuard& mutex) {
    if (!mutex.held()) return TEV_ERR_HANDLE;  // the count cannot be lowered safely
    if (HoldsLock(h, ReadProfileLockMark().value_or(0))) return TEV_ERR_LOCKED;
    std::optional<uint32_t> count = ProfileReadNumber(kStatusSection, kOpenCount);
    if (!count || *count == 0 || !ProfileWriteUnsigned(kStatusSection, kOpenCount, *count - 1)) return TEV_ERR_HANDLE;

    // A later context of this process may get the same handle value.
    if (ProcessLockHolder() == h) SetProcessLockHolder(nullptr);
    call.EndContext();
    return TEV_OK;
  });
  return base::WithLockReason(rc, TEV_LOCK_HELD_BY_THIS);
}

int32_t Lock(TevHandle h) {
  // The test of "Lock" and the write of the new holder must not interleave
  // with another process doing the same.
  return base::LockProtocolCall(h, TEV_ERR_LOCK_FAILED, [&](base::ContextCall& call, uint32_t& reason) {
    std::optional<uint32_t> holder = ReadProfileLockMark();
    if (!holder) {  // never taken over a mark that may be anyone's
      reason = TEV_LOCK_STORE_UNREADABLE;
      return TEV_ERR_LOCK_FAILED;
    }
    if (*holder != 0) {
      reason = HoldsLock(h, *holder) ? TEV_LOCK_HELD_BY_THIS : TEV_LOCK_HELD_BY_OTHER;
      return TEV_ERR_LOCKED;
    }
    // A holder of 0 would read back as "unlocked".
    const uint32_t self = base::LowHalf(h);
    if (self == 0) {
      reason = TEV_LOCK_TICKET_NOT_MADE;
      return TEV_ERR_LOCK_FAILED;
    }
    if (!WriteInfoSection(call.ctx())) {
      reason = TEV_LOCK_STORE_UNWRITABLE;
      return TEV_ERR_LOCK_FAILED;
    }
    const bool holder_object = OpenHolderObject();
    if (!holder_object || !ProfileWriteSigned(kStatusSection, kLock, static_cast<int32_t>(self))) {
      reason = holder_object ? TEV_LOCK_STORE_UNWRITABLE : TEV_LOCK_TICKET_NOT_MADE;
      SetProcessLockHolder(nullptr);
      return TEV_ERR_LOCK_FAILED;
    }
    SetProcessLockHolder(h);
    if (!ProfileWriteSigned(kStatusSection, kOperation, 1)) {  // held all the same
      reason = TEV_LOCK_STORE_UNWRITABLE;
      return TEV_ERR_LOCK_FAILED;
    }
    return TEV_OK;
  });
}

int32_t Unlock(TevHandle h) {
  // Keeps a reset or another process's lock from landing between the checks
  // and the release.
  return base::LockProtocolCall(h, TEV_ERR_LOCK_FAILED, [&](base::ContextCall&, uint32_t& reason) {
    std::optional<uint32_t> holder = ReadProfileLockMark();
    if (!holder) {
      reason = TEV_LOCK_STORE_UNREADABLE;
      return TEV_ERR_LOCK_FAILED;
    }
    if (*holder == 0) return TEV_ERR_NOT_LOCKED;
    if (!HoldsLock(h, *holder)) return TEV_ERR_HANDLE;
    // The driver has not taken the options yet (a marker that is no number is
    // not 0 either); the application tries again later.
    if (ProfileReadNumber(kStatusSection, kOperation) != 0u) {
      reason = TEV_LOCK_DRIVER_PENDING;
      return TEV_ERR_LOCKED;
    }
    ProfileDeleteSection(kInfoSection);
    if (!ProfileWriteSigned(kStatusSection, kLock, 0)) {
      reason = TEV_LOCK_STORE_UNWRITABLE;
      return TEV_ERR_LOCK_FAILED;
    }
    SetProcessLockHolder(nullptr);
    return TEV_OK;
  });
}

int32_t HowToSend(TevHandle h, int32_t value) { return SetOption(h, base::kHowToSendRange, value); }
int32_t Compress(TevHandle h, int32_t value) { return SetOption(h, base::kCompressRange, value); }
int32_t Resolution(TevHandle h, int32_t value) { return SetOption(h, base::kResolutionRange, value); }
int32_t TTI(TevHandle h, int32_t value) { return SetOption(h, base::kTtiRange, value); }
int32_t LineType(TevHandle h, int32_t line_type) { return SetOption(h, kLegacyLineTypeRange, line_type); }
int32_t Duplicate(TevHandle h, int32_t value) { return SetOption(h, base::kDuplexRange, value); }

int32_t StartTime(TevHandle h, int32_t mode, uint32_t hhmm) {
  const std::optional<int32_t> start = base::RequestedStartTime(mode, hhmm);
  auto check = [&] {
    if (int32_t rc = NotWhileLocked(h); rc != TEV_OK) return rc;
    return start ? TEV_OK : TEV_ERR_PARAM;
  };
  return base::WithContext(h, check, [&](base::TevContext& ctx) {
    ctx.StartTime = *start;
    return TEV_OK;
  });
}

int32_t Sender(TevHandle h, uint32_t count, const char* list) {
  auto check = [&] {
    if (int32_t rc = NotWhileLocked(h); rc != TEV_OK) return rc;
    return count > kMaxDestinations ? TEV_ERR_PARAM : TEV_OK;
  };
  return base::WithContext(h, check, [&](base::TevContext& ctx) {
    // A refused list leaves the context with no destinations.
    ctx.Send = 0;
    ctx.SendList[0] = '\0';

    uint32_t found = 0;
    if (!list || ::strnlen(list, base::kSendListMax + 1) > base::kSendListMax || !CheckSendList(list, &found) ||
        found != count)
      return TEV_ERR_DESTINATION;
    // CheckSendList passed, so the list fits SendList with its terminator.
    std::memcpy(ctx.SendList, list, std::strlen(list) + 1);
    ctx.Send = static_cast<int32_t>(count);
    return TEV_OK;
  });
}

int32_t Initialize() {
  ComputeIniPath();  // an earlier path serves when the directory cannot be had
  ProfileGuard guard;
  if (!guard.held()) return 0;
  // Success only when both are gone: a surviving lock or count is no reset.
  bool status = ProfileDeleteSection(kStatusSection);
  bool info = ProfileDeleteSection(kInfoSection);
  if (status) SetProcessLockHolder(nullptr);  // the lock went with the section
  return status && info ? 1 : 0;
}

int32_t CheckLockProc(const char* driver_name) {
  // No longer name can match what the profile holds.
  if (!driver_name || ::strnlen(driver_name, base::kNameSize) >= base::kNameSize || IniPath().empty()) return 0;
  char token[base::kNameSize];
  ReadLegacyTaskName(token, sizeof token);
  // The profile functions hand back a value without the quotes around it,
  // so a quoted program path ("C:\App\fax.exe") must be compared the same way.
  const char* task = token;
  if (size_t n = std::strlen(token); n >= 2 && (token[0] == '"' || token[0] == '\'') && token[n - 1] == token[0]) {
    token[n - 1] = '\0';
    ++task;
  }

  // One character of extra room tells a value of more than 259 characters
  // from one that fits, so a cut value never matches.
  char value[base::kNameSize + 1];
  ProfileGuard guard;  // read even without it, as a lone reader would
  uint32_t n = ProfileReadText(kInfoSection, kTaskName, value, sizeof value);
  if (n == 0 || n >= base::kNameSize || std::strcmp(value, task) != 0) return 0;
  n = ProfileReadText(kInfoSection, kPrintName, value, sizeof value);
  if (n == 0 || n >= base::kNameSize || std::strcmp(value, driver_name) != 0) return 0;
  return 1;
}

}  // namespace tev::legacy
