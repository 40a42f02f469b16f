// The printer's registry store: one key open per operation, numbers and texts by name.
#include "base/store.h"

#include <cstring>

#include "contract/numbers.h"
#include "contract/store_contract.h"
#include "platform/owners.h"
#include "trace/trace.h"

namespace tev::base {
namespace {

// What a read of a number found; the registry's own error stays at the seam.
enum class NumberRead { kRead, kMissing, kUnreadable };

// kRead with *number set, kMissing when the value is not there, kUnreadable
// when the store cannot be read or the value is no number.
NumberRead QueryNumber(const StoreKey& store, const char* value, uint32_t* number) {
  if (!store.get()) return NumberRead::kUnreadable;
  uint32_t size = sizeof *number;
  uint32_t type = 0;
  const uint32_t rc = os::RegQueryValue(store.get(), value, os::kRegDword, number, &size, &type);
  if (rc == os::kErrorFileNotFound) return NumberRead::kMissing;
  if (rc != 0 || !contract::IsStoreNumber(type, size)) return NumberRead::kUnreadable;
  return NumberRead::kRead;
}

// The key path for a printer, or nullopt when the name does not fit; no value
// is ever written under a cut path.
std::optional<std::string> StoreKeyPath(const char* printer_name) {
  if (!PrinterNameFits(printer_name)) return std::nullopt;
  return contract::PrinterStoreKey(printer_name);
}

bool StoreWrite(const StoreKey& store, const char* value, uint32_t type, const void* data, uint32_t size) {
  const bool written = store.get() && os::RegSetValue(store.get(), value, type, data, size) == 0;
  trace::StoreWritten(store.printer(), value, type, data, size, written);
  return written;
}

bool StoreWriteString(const StoreKey& store, const char* value, const char* text) {  // with terminator
  return StoreWrite(store, value, os::kRegSz, text, static_cast<uint32_t>(std::strlen(text) + 1));
}

bool StoreWriteDword(const StoreKey& store, const char* value, uint32_t number) {
  return StoreWrite(store, value, os::kRegDword, &number, sizeof number);
}

// For a read that a following write depends on: a missing value reads as 0,
// but a store that cannot be read, or a value that is no number, gives
// nullopt, so that it is never taken for a free printer or a count of 0.
std::optional<uint32_t> StoreReadDwordForUpdate(const StoreKey& store, const char* value) {
  uint32_t number = 0;
  switch (QueryNumber(store, value, &number)) {
    case NumberRead::kRead: return number;
    case NumberRead::kMissing: return 0;
    case NumberRead::kUnreadable: break;
  }
  return std::nullopt;
}

}  // namespace

bool PrinterNameFits(const char* printer_name) {
  // The count stops at 238 bytes: a name of 237 passes, and finding a 238th is enough to refuse.
  return printer_name && ::strnlen(printer_name, kMaxStorePrinterName + 1) <= kMaxStorePrinterName;
}

StoreKey::StoreKey(const char* printer) : printer_(printer) {
  if (std::optional<std::string> path = StoreKeyPath(printer))
    key_.reset(os::RegCreateUserKey(path->c_str(), os::KeyAccess::QueryAndSetValue));
}

bool StoreReadSized(const StoreKey& store, const char* value, uint32_t type, void* buf, uint32_t* size) {
  return store.get() && os::RegQueryValue(store.get(), value, type, buf, size) == 0;
}

bool StoreRead(const StoreKey& store, const char* value, uint32_t type, void* buf, uint32_t size) {
  return StoreReadSized(store, value, type, buf, &size);
}

std::optional<uint32_t> StoreReadNumber(const StoreKey& store, const char* value) {
  uint32_t number = 0;
  if (QueryNumber(store, value, &number) != NumberRead::kRead) return std::nullopt;
  return number;
}

uint32_t StoreReadDword(const StoreKey& store, const char* value) { return StoreReadNumber(store, value).value_or(0); }

bool WriteVersion(const StoreKey& store) {
  return StoreWriteString(store, contract::kValueVersion, contract::kInterfaceVersion);
}
std::optional<uint32_t> ReadOpenCount(const StoreKey& store) {
  return StoreReadDwordForUpdate(store, contract::kValueOpenCount);
}
bool WriteOpenCount(const StoreKey& store, uint32_t count) {
  return StoreWriteDword(store, contract::kValueOpenCount, count);
}
uint32_t ReadLock(const StoreKey& store) { return StoreReadDword(store, contract::kValueLock); }
std::optional<uint32_t> ReadLockForUpdate(const StoreKey& store) {
  return StoreReadDwordForUpdate(store, contract::kValueLock);
}
bool WriteLock(const StoreKey& store, uint32_t holder) { return StoreWriteDword(store, contract::kValueLock, holder); }
bool WriteTaskName(const StoreKey& store, const char* task_name) {
  return StoreWriteString(store, contract::kValueTaskName, task_name);
}
bool ReadStoredTaskName(const StoreKey& store, char (&buf)[os::kPathRoom]) {
  std::memset(buf, 0, sizeof buf);
  uint32_t size = sizeof buf;
  if (!StoreReadSized(store, contract::kValueTaskName, os::kRegSz, buf, &size)) return false;
  // A value that fills the buffer without its terminator does not fit either.
  if (size == sizeof buf && buf[sizeof buf - 1] != '\0') {
    std::memset(buf, 0, sizeof buf);
    return false;
  }
  return true;
}
bool WriteMultiJob(const StoreKey& store, int32_t multi_job) {
  return StoreWriteDword(store, contract::kValueMultiJob, static_cast<uint32_t>(multi_job));
}
bool WriteMultiJobCount(const StoreKey& store) {
  return StoreWriteDword(store, contract::kValueMultiJobCount, 0);
}
bool WriteTempFileName(const StoreKey& store, const char* path) {
  return StoreWriteString(store, contract::kValueTempFileName, path);
}
bool ClearTempFileName(const StoreKey& store) {
  return StoreWriteString(store, contract::kValueTempFileName, "");
}
bool WriteFaxSettings(const StoreKey& store, uint32_t mapping_low32) {
  return StoreWriteDword(store, contract::kValueFaxSettings, mapping_low32);
}
bool ClearFaxSettings(const StoreKey& store) { return StoreWriteDword(store, contract::kValueFaxSettings, 0); }
bool WriteFileTitle(const StoreKey& store, const char* title) {
  return StoreWriteString(store, contract::kValueFileTitle, title);
}

}  // namespace tev::base
