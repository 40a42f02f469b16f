// Loading the fax driver's libraries from the folders the driver installs them in.
#include "drivers/loader.h"

#include <string>

#include "platform/os.h"
#include "trace/trace.h"

namespace tev::drivers {
namespace {

uint32_t MajorVersion(uint32_t version_word) { return version_word & 0xFF; }

}  // namespace

os::UniqueModule LoadFromDirectory(const char* dir, const char* file) {
  std::string path = dir;
  if (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  if (file[0] != '\\' && file[0] != '/') path += '\\';
  path += file;
  if (path.size() + 1 > os::kPathRoom) {
    os::SetLastError(os::kErrorInsufficientBuffer);  // too long is not "not found": no fallback
    return {};
  }
  os::UniqueModule module(os::ModuleLoad(path.c_str()));
  trace::LibraryLoad(path.c_str(), module.get());
  return module;
}

os::UniqueModule LoadVersionedDriverLibrary(const char* v3_file, const char* v2_file) {
  const uint32_t version = os::WindowsVersion();
  if (version == 0) return {};
  char dir[os::kPathRoom] = {};
  uint32_t needed = 0;
  if (!os::PrinterDriverDirectory(dir, os::kPathRoom, &needed)) return {};
  dir[os::kPathRoom - 1] = '\0';

  if (MajorVersion(version) < 5) return LoadFromDirectory(dir, v2_file);
  os::UniqueModule module = LoadFromDirectory(dir, v3_file);
  if (!module && os::LastError() == os::kErrorModNotFound) module = LoadFromDirectory(dir, v2_file);
  return module;
}

}  // namespace tev::drivers
