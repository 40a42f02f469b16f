// Stand-in for the fax driver's print-notification library. What it answers
// for a printer is kept where a test or the driver simulator can write it:
//   HKCU\Software\TevFakes\NTFYINF\<printer>   "Capability", "Value" (numbers)
// A printer without them has no print notification. Its loads and unloads
// are counted under HKCU\Software\TevFakes\NTFYINF ("Loads", "Unloads").
#include <windows.h>

#include <cstdint>
#include <string>

#include "fake_library.h"

namespace {

std::string g_printer;  // of the last capability call: the value belongs to it

bool ReadNumber(const std::string& printer, const char* name, DWORD* value) {
  std::string path = "Software\\TevFakes\\NTFYINF\\" + printer;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD size = sizeof *value;
  LONG rc = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void* reserved) {
  tevfake::CountLoad(L"Software\\TevFakes\\NTFYINF", reason, reserved);
  return TRUE;
}

extern "C" uint32_t NqGetPrintNotificationCapability(const char* printer, uint32_t* capability) {
  if (!printer || !capability) return ERROR_INVALID_PARAMETER;
  g_printer = printer;
  DWORD value = 0;
  *capability = ReadNumber(g_printer, "Capability", &value) ? value : 0;
  return 0;
}

extern "C" uint32_t NqGetPrintNotificationValue(uint32_t* value) {
  DWORD v = 0;
  if (!value || !ReadNumber(g_printer, "Value", &v)) return ERROR_NOT_FOUND;
  *value = v;
  return 0;
}
