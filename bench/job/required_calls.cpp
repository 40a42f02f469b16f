// The calls, in their order, that each step of the job is required to make:
// the store opened, used once and closed for every value; the printer's
// level-2 information asked for its size first; the record and its buffers
// in movable blocks, the record locked for each call; the destinations'
// block grown by one entry each; the ticket in a named mapping over a
// delete-on-close file. No mutex, no holder object and no driver table on
// disk: those are the library's own choices, not the interface's.
#include "required_calls.h"

#include <windows.h>
#include <commdlg.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr size_t kRecordBytes = 5000;  // about the context record
constexpr DWORD kHeaderBytes = 282, kOptionsBytes = 1636, kEntryBytes = 458;

struct Store {
  std::string path;
  bool Write(const char* value, DWORD type, const void* data, DWORD size) const {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)) return false;
    LONG rc = RegSetValueExA(key, value, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return rc == 0;
  }
  bool Read(const char* value, void* buf, DWORD size) const {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE, nullptr, &key, nullptr))
      return false;
    DWORD type = 0;
    LONG rc = RegQueryValueExA(key, value, nullptr, &type, static_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    return rc == 0;
  }
  bool Dword(const char* value, DWORD n) const { return Write(value, REG_DWORD, &n, sizeof n); }
  bool Text(const char* value, const char* text) const {
    return Write(value, REG_SZ, text, static_cast<DWORD>(std::strlen(text) + 1));
  }
  DWORD ReadDword(const char* value) const {
    DWORD n = 0;
    Read(value, &n, sizeof n);
    return n;
  }
};

DWORD PrinterDword(HANDLE printer, const char* name) {
  DWORD value = 0, needed = 0;
  GetPrinterDataA(printer, const_cast<char*>(name), nullptr, reinterpret_cast<BYTE*>(&value), sizeof value, &needed);
  return value;
}

// Each call on the context locks its record for the call.
void* LockRecord(HGLOBAL record) { return GlobalLock(record); }

HGLOBAL NewLockedBlock(DWORD bytes, void** data) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  *data = block ? GlobalLock(block) : nullptr;
  return block;
}

void FreeLockedBlock(HGLOBAL block) {
  GlobalUnlock(block);
  GlobalFree(block);
}

}  // namespace

bool RequiredCallsJob(const char* printer_name, const char* driver) {
  const Store store{std::string("Software\\KOVRA\\TELDOC\\") + printer_name};

  // Open: the driver check, the record, "Version", "OpenCount".
  PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE printer = nullptr;
  if (!OpenPrinterA(const_cast<char*>(printer_name), &printer, &defaults)) return false;
  DWORD needed = 0;
  GetPrinterA(printer, 2, nullptr, 0, &needed);
  void* info_data = nullptr;
  HGLOBAL info = NewLockedBlock(needed, &info_data);
  bool ok = GetPrinterA(printer, 2, static_cast<BYTE*>(info_data), needed, &needed) &&
            std::strcmp(static_cast<PRINTER_INFO_2A*>(info_data)->pDriverName, driver) == 0;
  FreeLockedBlock(info);
  void* ctx = nullptr;
  HGLOBAL record = NewLockedBlock(kRecordBytes, &ctx);
  std::strncpy(static_cast<char*>(ctx), GetCommandLineA(), 259);
  store.Text("Version", "2.5");
  ok = store.Dword("OpenCount", store.ReadDword("OpenCount") + 1) && ok;
  GlobalUnlock(record);

  // Three options: fields of the record.
  for (int i = 0; i < 3; ++i) {
    LockRecord(record);
    GlobalUnlock(record);
  }

  // Ten destinations: the line type and the count checked against the
  // printer's capabilities, the entry appended to a block grown by one.
  void *header_data = nullptr, *options_data = nullptr, *records_data = nullptr;
  HGLOBAL header = nullptr, options = nullptr, records = nullptr;
  for (int i = 0; i < 10; ++i) {
    LockRecord(record);
    PrinterDword(printer, "HWOption");
    PrinterDword(printer, "HWOption");
    PrinterDword(printer, "SecureFlag");
    if (!header) header = NewLockedBlock(kHeaderBytes, &header_data);
    if (!options) options = NewLockedBlock(kOptionsBytes, &options_data);
    if (!records) {
      records = NewLockedBlock(kEntryBytes, &records_data);
    } else {
      GlobalUnlock(records);
      records = GlobalReAlloc(records, kEntryBytes * (i + 1), GMEM_MOVEABLE | GMEM_ZEROINIT);
      records_data = GlobalLock(records);
    }
    std::snprintf(static_cast<char*>(records_data) + kEntryBytes * i, 32, "0301555%04d", i);
    GlobalUnlock(record);
  }

  // Lock: the mark read; the ticket assembled, completed from the printer's
  // capabilities, published and named in the store; the buffers released;
  // the mark written.
  LockRecord(record);
  ok = store.ReadDword("Lock") == 0 && ok;
  void* ticket_data = nullptr;
  HGLOBAL ticket = NewLockedBlock(kHeaderBytes + 10 * kEntryBytes, &ticket_data);
  PrinterDword(printer, "PinCodeOption");
  PrinterDword(printer, "SecureFlag");
  char dir[MAX_PATH] = {}, path[MAX_PATH] = {}, title[256] = {};
  GetTempPathA(MAX_PATH, dir);
  GetTempFileNameA(dir, "kov", 0, path);
  GetFileTitleA(path, title, sizeof title);
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0x40000, title);
  void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (view) {
    std::memcpy(view, ticket_data, kHeaderBytes + 10 * kEntryBytes);
    UnmapViewOfFile(view);
  }
  ok = mapping && view && ok;
  store.Dword("FaxSettings", static_cast<DWORD>(reinterpret_cast<uintptr_t>(mapping)));
  store.Text("FileTitle", title);
  store.Dword("MultiJob", 2);
  store.Dword("MultiJobCount", 0);
  store.Text("TaskName", static_cast<const char*>(ctx));
  FreeLockedBlock(ticket);
  FreeLockedBlock(header);
  FreeLockedBlock(options);
  FreeLockedBlock(records);
  GlobalUnlock(record);
  ok = store.Dword("Lock", static_cast<DWORD>(reinterpret_cast<uintptr_t>(record))) && ok;

  // Unlock: the mark read, the ticket withdrawn, the mark cleared.
  ok = store.ReadDword("Lock") != 0 && ok;
  LockRecord(record);
  CloseHandle(mapping);
  CloseHandle(file);
  store.Dword("FaxSettings", 0);
  GlobalUnlock(record);
  ok = store.Dword("Lock", 0) && ok;

  // Close: the mark read, the count lowered, the printer closed, the record freed.
  ok = store.ReadDword("Lock") == 0 && ok;
  LockRecord(record);
  ok = store.Dword("OpenCount", store.ReadDword("OpenCount") - 1) && ok;
  ClosePrinter(printer);
  FreeLockedBlock(record);
  return ok;
}
