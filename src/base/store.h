// The printer's per-user registry store, shared with the fax driver:
// HKEY_CURRENT_USER\Software\KOVRA\TELDOC\<printer name>. Each routine opens
// the key for one operation and closes it again; 1 on success, 0 on failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "contract/store_contract.h"
#include "platform/os.h"

namespace tev {

inline constexpr size_t kStorePathSize = os::kPathRoom;  // root, printer name, terminator
inline constexpr size_t kMaxStorePrinterName = kStorePathSize - 1 - (sizeof(contract::kStoreRoot) - 1);  // 237

// Whether a printer name is one the library can work with: present and short
// enough for the key path. A caller's name is measured no further than one
// past that, so it need not end before its memory does.
bool PrinterNameFits(const char* printer_name);

// The key path for a printer, or nullopt when the name does not fit; no value
// is ever written under a cut path.
std::optional<std::string> StoreKeyPath(const char* printer_name);

int StoreWrite(const char* printer, const char* value, uint32_t type, const void* data, uint32_t size);
int StoreRead(const char* printer, const char* value, uint32_t type, void* buf, uint32_t size);
int StoreReadSized(const char* printer, const char* value, uint32_t type, void* buf, uint32_t* size);

// Named accessors.
int StoreWriteString(const char* printer, const char* value, const char* text);  // with terminator
int StoreWriteDword(const char* printer, const char* value, uint32_t number);
// A number is a REG_DWORD of 4 bytes (contract::IsStoreNumber); any other
// type or size under its name is no number, not even a cut one: its bytes
// taken as one would restart a count or free a held printer.
// The number, or nullopt when it is missing or unreadable.
std::optional<uint32_t> StoreReadNumber(const char* printer, const char* value);
// A missing or unreadable number reads as 0.
uint32_t StoreReadDword(const char* printer, const char* value);
// For a read that a following write depends on: a missing value reads as 0,
// but a store that cannot be read, or a value that is no number, gives
// nullopt, so that it is never taken for a free printer or a count of 0.
std::optional<uint32_t> StoreReadDwordForUpdate(const char* printer, const char* value);

int WriteVersion(const char* printer);
// nullopt when the store cannot be read; a missing count is 0.
std::optional<uint32_t> ReadOpenCount(const char* printer);
int WriteOpenCount(const char* printer, uint32_t count);
uint32_t ReadLock(const char* printer);
// nullopt when the store cannot be read; a missing mark is a free printer.
std::optional<uint32_t> ReadLockForUpdate(const char* printer);
int WriteLock(const char* printer, uint32_t holder);
int WriteTaskName(const char* printer, const char* task_name);
// Reads "TaskName" into kPathRoom bytes; 0 when missing or too long.
int ReadStoredTaskName(const char* printer, char (&buf)[os::kPathRoom]);
int WriteMultiJob(const char* printer, int32_t multi_job);
int WriteMultiJobCount(const char* printer);  // always 0
int WriteTempFileName(const char* printer, const char* path);
int ClearTempFileName(const char* printer);
int WriteFaxSettings(const char* printer, uint32_t mapping_low32);
int ClearFaxSettings(const char* printer);
int WriteFileTitle(const char* printer, const char* title);

// Name of the system-wide mutex that serialises a printer's count and lock updates.
std::string PrinterMutexName(const char* printer);

}  // namespace tev
