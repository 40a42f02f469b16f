// Stand-in for the fax driver's settings library. It keeps each printer's
// settings where a test or the driver simulator can write them:
//   HKCU\Software\TevFakes\KOVFAXSC64\<printer>   "Item<n>" (text), "Value<n>" (number)
// and counts its loads and calls under HKCU\Software\TevFakes\KOVFAXSC64, so a
// test can see how often it was loaded, opened, closed and disposed of.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "drivers/driver_bridge.h"
#include "fake_library.h"

namespace {

namespace abi = tev::drivers::settings_abi;

const wchar_t kRoot[] = L"Software\\TevFakes\\KOVFAXSC64";
constexpr uint32_t kErrorNotFound = ERROR_NOT_FOUND;
constexpr int kMaxOpen = 16;
// A handle is this base plus a slot index from 0 to 15, so the first open gives 0x5E77000000000000
// and a second one beside it 0x5E77000000000001.
constexpr uint64_t kHandleBase = 0x5E77'0000'0000'0000ull;

std::wstring g_open[kMaxOpen];  // printer names by settings handle
bool g_used[kMaxOpen];

void Count(const wchar_t* what) { tevfake::CountCall(kRoot, what); }

const std::wstring* PrinterOf(uint64_t settings) {
  // Unsigned subtraction lets one comparison reject both sides: handle 0 wraps to
  // 0xA189000000000000, far above kMaxOpen.
  uint64_t i = settings - kHandleBase;
  return i < kMaxOpen && g_used[i] ? &g_open[i] : nullptr;
}

// Reads one value of the printer's settings; the registry's error number.
LONG ReadSetting(const std::wstring& printer, const std::wstring& name, void* data, DWORD* size) {
  std::wstring path = std::wstring(kRoot) + L"\\" + printer;
  HKEY key;
  LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key);
  if (rc != ERROR_SUCCESS) return rc;
  // With null data this reports only the size, which GetText relies on for its first read.
  rc = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, static_cast<BYTE*>(data), size);
  RegCloseKey(key);
  return rc;
}

uint32_t Open(const char16_t* printer, uint64_t* settings) {
  // Counted before the search for a slot, so an open that fails for want of one counts too.
  Count(L"Opens");
  for (int i = 0; i < kMaxOpen; ++i) {
    // The lowest free slot wins, so a closed handle's number can come back with the next open.
    if (g_used[i]) continue;
    g_used[i] = true;
    g_open[i] = reinterpret_cast<const wchar_t*>(printer);
    *settings = kHandleBase + i;
    return 0;
  }
  return ERROR_TOO_MANY_OPEN_FILES;
}

uint32_t Close(uint64_t settings) {
  Count(L"Closes");
  // An unknown handle changes no slot but is still counted and answered with 0; "Closes" therefore
  // tells calls made, not slots freed.
  uint64_t i = settings - kHandleBase;
  if (i < kMaxOpen) {
    g_used[i] = false;
    g_open[i].clear();
  }
  return 0;
}

uint32_t GetText(uint64_t settings, uint32_t item, uint32_t, char16_t* buffer, uint32_t size, uint32_t* needed) {
  const std::wstring* printer = PrinterOf(settings);
  if (!printer) return ERROR_INVALID_HANDLE;
  DWORD bytes = 0;
  std::wstring name = L"Item" + std::to_wstring(item);
  LONG rc = ReadSetting(*printer, name, nullptr, &bytes);
  if (rc != ERROR_SUCCESS) {
    *needed = 0;
    return kErrorNotFound;
  }
  *needed = bytes;
  // A null buffer asks for the size alone. It is in bytes, not characters: "ABC" stored with its
  // terminator needs 8.
  if (!buffer) return 0;
  if (size < bytes) return ERROR_INSUFFICIENT_BUFFER;
  DWORD got = size;
  return ReadSetting(*printer, name, buffer, &got) == ERROR_SUCCESS ? 0 : kErrorNotFound;
}

uint32_t SetMode(uint64_t, uint32_t a, uint32_t b) {
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kRoot, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    // Both numbers share one DWORD, a in the upper half: a=2, b=5 is stored as 0x00020005. They
    // stay apart only while b fits 16 bits.
    DWORD mode = (a << 16) | b;
    RegSetValueExW(key, L"LastMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode), sizeof mode);
    RegCloseKey(key);
  }
  return 0;
}

uint32_t GetValue(uint64_t settings, uint32_t item, uint32_t, uint32_t, void* buffer, uint32_t size,
                  uint32_t* needed) {
  const std::wstring* printer = PrinterOf(settings);
  if (!printer) return ERROR_INVALID_HANDLE;
  *needed = sizeof(DWORD);
  // Checked before the registry is read, so a short buffer gets this error even for an item that
  // has no value.
  if (size < sizeof(DWORD)) return ERROR_INSUFFICIENT_BUFFER;
  DWORD value = 0, bytes = sizeof value;
  if (ReadSetting(*printer, L"Value" + std::to_wstring(item), &value, &bytes) != ERROR_SUCCESS) return kErrorNotFound;
  std::memcpy(buffer, &value, sizeof value);
  return 0;
}

// Callers reach these functions by position, so the order and the null places must stay. The casts
// drop the signatures, and the compiler won't notice when one changes.
abi::Interface g_interface = {{reinterpret_cast<void*>(&Open), reinterpret_cast<void*>(&Close),
                               reinterpret_cast<void*>(&GetText), nullptr, nullptr, nullptr,
                               reinterpret_cast<void*>(&SetMode), reinterpret_cast<void*>(&GetValue)}};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void* reserved) {
  tevfake::CountLoad(kRoot, reason, reserved);
  return TRUE;
}

extern "C" uint32_t ScGetInterface(uint32_t version, abi::Interface** out) {
  Count(L"GetInterfaces");
  if (version != tev::drivers::kSettingsInterfaceVersion || !out) return ERROR_INVALID_PARAMETER;
  *out = &g_interface;
  return 0;
}

extern "C" uint32_t ScDisposeInterface(abi::Interface* iface) {
  Count(L"Disposes");
  // The table is static, so there is nothing to free; only the pointer is checked.
  return iface == &g_interface ? 0 : ERROR_INVALID_PARAMETER;
}
