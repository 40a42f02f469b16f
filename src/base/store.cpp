// The printer's registry store: one key open per operation, numbers and texts by name.
#include "base/store.h"

#include <cstring>

#include "contract/numbers.h"
#include "contract/store_contract.h"
#include "platform/owners.h"
#include "trace/trace.h"

namespace tev {
namespace {

// Opens (creating when missing) the printer's key for one operation.
os::UniqueKey OpenStoreKey(const char* printer, os::KeyAccess access) {
  std::optional<std::string> path = StoreKeyPath(printer);
  if (!path) return os::UniqueKey();
  return os::UniqueKey(os::RegCreateUserKey(path->c_str(), access));
}

// The registry's answer for a number: 0 with *number read, kErrorFileNotFound
// when it is missing, another error when it cannot be read or is no number.
uint32_t QueryNumber(const char* printer, const char* value, uint32_t* number) {
  constexpr uint32_t kNoNumber = ~0u;
  os::UniqueKey key = OpenStoreKey(printer, os::KeyAccess::QueryValue);
  if (!key) return kNoNumber;
  uint32_t size = sizeof *number;
  uint32_t type = 0;
  uint32_t rc = os::RegQueryValue(key.get(), value, os::kRegDword, number, &size, &type);
  if (rc == 0 && !contract::IsStoreNumber(type, size)) return kNoNumber;
  return rc == os::kErrorMoreData ? kNoNumber : rc;
}

}  // namespace

bool PrinterNameFits(const char* printer_name) {
  return printer_name && ::strnlen(printer_name, kMaxStorePrinterName + 1) <= kMaxStorePrinterName;
}

std::optional<std::string> StoreKeyPath(const char* printer_name) {
  if (!PrinterNameFits(printer_name)) return std::nullopt;
  return contract::PrinterStoreKey(printer_name);
}

int StoreWrite(const char* printer, const char* value, uint32_t type, const void* data, uint32_t size) {
  os::UniqueKey key = OpenStoreKey(printer, os::KeyAccess::SetValue);
  const bool written = key && os::RegSetValue(key.get(), value, type, data, size) == 0;
  trace::StoreWritten(printer, value, type, data, size, written);
  return written ? 1 : 0;
}

int StoreReadSized(const char* printer, const char* value, uint32_t type, void* buf, uint32_t* size) {
  os::UniqueKey key = OpenStoreKey(printer, os::KeyAccess::QueryValue);
  if (!key) return 0;
  return os::RegQueryValue(key.get(), value, type, buf, size) == 0 ? 1 : 0;
}

int StoreRead(const char* printer, const char* value, uint32_t type, void* buf, uint32_t size) {
  return StoreReadSized(printer, value, type, buf, &size);
}

int StoreWriteString(const char* printer, const char* value, const char* text) {
  return StoreWrite(printer, value, os::kRegSz, text, static_cast<uint32_t>(std::strlen(text) + 1));
}

int StoreWriteDword(const char* printer, const char* value, uint32_t number) {
  return StoreWrite(printer, value, os::kRegDword, &number, sizeof number);
}

std::optional<uint32_t> StoreReadNumber(const char* printer, const char* value) {
  uint32_t number = 0;
  if (QueryNumber(printer, value, &number) != 0) return std::nullopt;
  return number;
}

uint32_t StoreReadDword(const char* printer, const char* value) { return StoreReadNumber(printer, value).value_or(0); }

std::optional<uint32_t> StoreReadDwordForUpdate(const char* printer, const char* value) {
  uint32_t number = 0;
  uint32_t rc = QueryNumber(printer, value, &number);
  if (rc == os::kErrorFileNotFound) return 0;
  if (rc != 0) return std::nullopt;
  return number;
}

int WriteVersion(const char* printer) { return StoreWriteString(printer, "Version", "2.5"); }
std::optional<uint32_t> ReadOpenCount(const char* printer) { return StoreReadDwordForUpdate(printer, "OpenCount"); }
int WriteOpenCount(const char* printer, uint32_t count) { return StoreWriteDword(printer, "OpenCount", count); }
uint32_t ReadLock(const char* printer) { return StoreReadDword(printer, "Lock"); }
std::optional<uint32_t> ReadLockForUpdate(const char* printer) { return StoreReadDwordForUpdate(printer, "Lock"); }
int WriteLock(const char* printer, uint32_t holder) { return StoreWriteDword(printer, "Lock", holder); }
int WriteTaskName(const char* printer, const char* task_name) {
  return StoreWriteString(printer, "TaskName", task_name);
}
int ReadStoredTaskName(const char* printer, char (&buf)[os::kPathRoom]) {
  std::memset(buf, 0, sizeof buf);
  uint32_t size = sizeof buf;
  if (!StoreReadSized(printer, "TaskName", os::kRegSz, buf, &size)) return 0;
  // A value that fills the buffer without its terminator does not fit either.
  if (size == sizeof buf && buf[sizeof buf - 1] != '\0') {
    std::memset(buf, 0, sizeof buf);
    return 0;
  }
  return 1;
}
int WriteMultiJob(const char* printer, int32_t multi_job) {
  return StoreWriteDword(printer, "MultiJob", static_cast<uint32_t>(multi_job));
}
int WriteMultiJobCount(const char* printer) { return StoreWriteDword(printer, "MultiJobCount", 0); }
int WriteTempFileName(const char* printer, const char* path) {
  return StoreWriteString(printer, "TevTempFileName", path);
}
int ClearTempFileName(const char* printer) { return StoreWriteString(printer, "TevTempFileName", ""); }
int WriteFaxSettings(const char* printer, uint32_t mapping_low32) {
  return StoreWriteDword(printer, "FaxSettings", mapping_low32);
}
int ClearFaxSettings(const char* printer) { return StoreWriteDword(printer, "FaxSettings", 0); }
int WriteFileTitle(const char* printer, const char* title) { return StoreWriteString(printer, "FileTitle", title); }

std::string PrinterMutexName(const char* printer) {
  return contract::PrinterMutexName(printer);
}

}  // namespace tev
