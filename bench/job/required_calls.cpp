// The calls, in their order, that each step of the job is required to make:
// the store opened, used once and closed for every value; the printer's
// level-2 information asked for its size first; the record and its buffers
// in movable blocks, the record locked for each call; the destinations'
// block grown by one entry each; the ticket in a named mapping over a
// delete-on-close file; each read of the driver's settings loads, opens,
// reads, closes and unloads KOVFAXSC64.DLL, each print-notification query
// loads and unloads NTFYINF.DLL. No mutex, no holder object and no driver
// table on disk: those are the library's own choices, not the interface's.
#include "required_calls.h"

#include <windows.h>
#include <commdlg.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "drivers/driver_bridge.h"

namespace {

namespace abi = tev::drivers::settings_abi;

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

template <class F>
F Slot(const abi::Interface* iface, int slot) {
  return reinterpret_cast<F>(iface->slot[slot]);
}

template <class F>
F Entry(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// One read of the driver's settings, whole: the name in UTF-16, the library
// loaded from the driver directory's "3" folder, its interface, the printer's
// settings opened with the read mode, the read; closed, disposed of, unloaded.
template <class Read>
DWORD SettingsRead(const char* printer, bool alternate_mode, Read read) {
  const size_t chars = std::strlen(printer);
  auto* name = static_cast<char16_t*>(GlobalAlloc(GPTR, 2 * chars + 2));
  MultiByteToWideChar(CP_ACP, 0, printer, -1, reinterpret_cast<wchar_t*>(name), static_cast<int>(chars + 1));
  DWORD rc = ERROR_MOD_NOT_FOUND;
  char path[MAX_PATH] = {};
  DWORD needed = 0;
  GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(path), MAX_PATH, &needed);
  const std::string file = std::string(path) + tev::drivers::kSettingsLibrarySubdir + tev::drivers::kSettingsLibrary;
  if (HMODULE library = LoadLibraryA(file.c_str())) {
    auto get_interface = Entry<abi::GetInterfaceFn>(library, tev::drivers::kSettingsGetInterface);
    auto dispose = Entry<abi::DisposeInterfaceFn>(library, tev::drivers::kSettingsDisposeInterface);
    abi::Interface* iface = nullptr;
    if (get_interface && dispose && (rc = get_interface(tev::drivers::kSettingsInterfaceVersion, &iface)) == 0) {
      uint64_t settings = 0;
      if ((rc = Slot<abi::Open>(iface, abi::kOpen)(name, &settings)) == 0) {
        Slot<abi::SetMode>(iface, abi::kSetMode)(settings, alternate_mode ? 2 : 0, alternate_mode ? 0 : 2);
        rc = read(iface, settings);
        Slot<abi::Close>(iface, abi::kClose)(settings);
        dispose = Entry<abi::DisposeInterfaceFn>(library, tev::drivers::kSettingsDisposeInterface);
      }
      dispose(iface);
    }
    FreeLibrary(library);
  }
  GlobalFree(name);
  return rc;
}

DWORD ReadSettingsText(const char* printer, uint32_t item, bool alternate_mode, char* dest, int dest_size) {
  return SettingsRead(printer, alternate_mode, [&](const abi::Interface* iface, uint64_t settings) {
    auto get_text = Slot<abi::GetText>(iface, abi::kGetText);
    uint32_t needed = 0;
    DWORD rc = get_text(settings, item, tev::drivers::kSettingsScope, nullptr, 0, &needed);
    if (needed != 0) {
      auto* text = static_cast<char16_t*>(GlobalAlloc(GPTR, needed));
      rc = get_text(settings, item, tev::drivers::kSettingsScope, text, needed, &needed);
      WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(text), -1, dest, dest_size - 1, nullptr,
                          nullptr);
      GlobalFree(text);
    }
    return rc;
  });
}

DWORD ReadSettingsValue(const char* printer, uint32_t item, bool alternate_mode, DWORD* value) {
  return SettingsRead(printer, alternate_mode, [&](const abi::Interface* iface, uint64_t settings) {
    uint32_t needed = 0;
    return Slot<abi::GetValue>(iface, abi::kGetValue)(settings, item, tev::drivers::kSettingsScope, tev::drivers::kSettingsValueType,
                                                      value, sizeof *value, &needed);
  });
}

// The print-notification query: the library loaded by its bare name, asked
// and unloaded again. The value, 0 when there is none.
DWORD PrintNotification(const char* printer) {
  HMODULE library = LoadLibraryA(tev::drivers::kNotificationLibrary);
  if (!library) return 0;
  uint32_t capability = 0, value = 0;
  auto capability_of = Entry<tev::drivers::notification_abi::CapabilityFn>(library, tev::drivers::kNotificationCapability);
  if (capability_of && capability_of(printer, &capability) == 0 && (capability & tev::drivers::kNotificationAvailableBits)) {
    auto value_of = Entry<tev::drivers::notification_abi::ValueFn>(library, tev::drivers::kNotificationValue);
    if (!value_of || value_of(&value) != 0) value = 0;
  }
  FreeLibrary(library);
  return value;
}

}  // namespace

bool RequiredCallsJob(const char* printer_name, const char* driver, const FamilyAsks& family) {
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
    if (family.max_by_hw_options) PrinterDword(printer, "HWOption");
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
  // capabilities and the driver's libraries, published and named in the
  // store; the buffers released; the mark written.
  LockRecord(record);
  ok = store.ReadDword("Lock") == 0 && ok;
  void* ticket_data = nullptr;
  HGLOBAL ticket = NewLockedBlock(kHeaderBytes + 10 * kEntryBytes, &ticket_data);
  DWORD notification = family.print_notification ? PrintNotification(printer_name) : 0;
  std::memcpy(options_data, &notification, sizeof notification);
  PrinterDword(printer, "PinCodeOption");
  if (PrinterDword(printer, "SecureFlag") & 0x1) {  // the device asks for authentication
    DWORD flags = 0;
    const bool alternate =
        family.auth_flags_first && ReadSettingsValue(printer_name, tev::drivers::kItemAuthFlags, true, &flags) == 0 &&
        (flags & tev::drivers::kAuthFlagAlternateMode);
    char user[129] = {}, password[129] = {};
    ok = ReadSettingsText(printer_name, tev::drivers::kItemAuthUser, alternate, user, sizeof user) == 0 &&
         ReadSettingsText(printer_name, tev::drivers::kItemAuthPassword, alternate, password, sizeof password) == 0 && ok;
  }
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
