// The ticket a printer has published right now, read as the driver reads it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

#include "published.h"
#include "base/layout.h"

namespace tevtools {
namespace {

bool ReadStore(const std::string& printer, const char* value, void* data, DWORD size) {
  std::string path = "Software\\KOVRA\\TELDOC\\" + printer;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  LONG rc = RegQueryValueExA(key, value, nullptr, nullptr, static_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

}  // namespace

std::optional<Published> ReadPublishedTicket(const std::string& printer, std::string* why) {
  Published p;
  if (!ReadStore(printer, "FaxSettings", &p.fax_settings, sizeof p.fax_settings) || p.fax_settings == 0) {
    if (why) *why = "no ticket is published for \"" + printer + "\" (\"FaxSettings\" is 0 or missing)";
    return std::nullopt;
  }
  char title[MAX_PATH + 1] = {};
  if (!ReadStore(printer, "FileTitle", title, MAX_PATH)) {
    if (why) *why = "the store of \"" + printer + "\" names no mapping (\"FileTitle\")";
    return std::nullopt;
  }
  p.title = title;
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, title);
  if (!mapping) {
    if (why) *why = "the mapping \"" + p.title + "\" cannot be opened (error " + std::to_string(GetLastError()) + ")";
    return std::nullopt;
  }
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, tev::ticket::kMappingSize);
  if (!view) {
    if (why) *why = "the mapping \"" + p.title + "\" cannot be viewed (error " + std::to_string(GetLastError()) + ")";
    CloseHandle(mapping);
    return std::nullopt;
  }
  const auto* bytes = static_cast<const uint8_t*>(view);
  p.bytes.assign(bytes, bytes + tev::ticket::kMappingSize);
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  return p;
}

}  // namespace tevtools
