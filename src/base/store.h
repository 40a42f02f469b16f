// The printer's per-user registry store, shared with the fax driver:
// HKEY_CURRENT_USER\Software\KOVRA\TELDOC\<printer name>. An operation opens
// the key once (StoreKey) and every routine it calls uses that key; a write
// answers whether it was written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "contract/store_contract.h"
#include "platform/os.h"
#include "platform/owners.h"

namespace tev::base {

inline constexpr size_t kStorePathSize = os::kPathRoom;  // root, printer name, terminator
inline constexpr size_t kMaxStorePrinterName = kStorePathSize - 1 - (sizeof(contract::kStoreRoot) - 1);  // 237

// Whether a printer name is one the library can work with: present and short
// enough for the key path. A caller's name is measured no further than one
// past that, so it need not end before its memory does.
bool PrinterNameFits(const char* printer_name);

// The printer's key, opened (created when missing) once for one operation
// (an open, a lock, an unlock, a close...) and handed down to every value
// that operation reads or writes. A key that could not be opened fails every
// read and write, as each of them would have failed on its own.
class StoreKey {
 public:
  explicit StoreKey(const char* printer);
  StoreKey(const StoreKey&) = delete;
  StoreKey& operator=(const StoreKey&) = delete;
  os::Handle get() const { return key_.get(); }
  const char* printer() const { return printer_; }

 private:
  const char* printer_;  // outlives the key: the caller's name for the operation
  os::UniqueKey key_;
};

bool StoreRead(const StoreKey& store, const char* value, uint32_t type, void* buf, uint32_t size);
bool StoreReadSized(const StoreKey& store, const char* value, uint32_t type, void* buf, uint32_t* size);

// A number is a REG_DWORD of 4 bytes (contract::IsStoreNumber); any other
// type or size under its name is no number, not even a cut one: its bytes
// taken as one would restart a count or free a held printer.
// The number, or nullopt when it is missing or unreadable.
std::optional<uint32_t> StoreReadNumber(const StoreKey& store, const char* value);
// A missing or unreadable number reads as 0.
uint32_t StoreReadDword(const StoreKey& store, const char* value);

bool WriteVersion(const StoreKey& store);
// nullopt when the store cannot be read; a missing count is 0.
std::optional<uint32_t> ReadOpenCount(const StoreKey& store);
bool WriteOpenCount(const StoreKey& store, uint32_t count);
uint32_t ReadLock(const StoreKey& store);
// nullopt when the store cannot be read; a missing mark is a free printer.
std::optional<uint32_t> ReadLockForUpdate(const StoreKey& store);
bool WriteLock(const StoreKey& store, uint32_t holder);
bool WriteTaskName(const StoreKey& store, const char* task_name);
// Reads "TaskName" into kPathRoom bytes; false when missing or too long.
bool ReadStoredTaskName(const StoreKey& store, char (&buf)[os::kPathRoom]);
bool WriteMultiJob(const StoreKey& store, int32_t multi_job);
bool WriteMultiJobCount(const StoreKey& store);  // always 0
bool WriteTempFileName(const StoreKey& store, const char* path);
bool ClearTempFileName(const StoreKey& store);
bool WriteFaxSettings(const StoreKey& store, uint32_t mapping_low32);
bool ClearFaxSettings(const StoreKey& store);
bool WriteFileTitle(const StoreKey& store, const char* title);

}  // namespace tev::base
