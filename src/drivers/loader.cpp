// Loading the fax driver's libraries from the folders the driver installs them in.
#include "drivers/loader.h"

#include <string>

#include "platform/os.h"

namespace tev {
namespace {

constexpr uint32_t kPathRoom = 260;

uint32_t MajorVersion(uint32_t version_word) { return version_word & 0xFF; }

// dir + file (file starts with a separator), unless it would not fit in a
// Windows path; a trailing separator of dir is not doubled.
bool JoinPath(const char* dir, const char* file, std::string* out) {
  std::string path = dir;
  if (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  path += file;
  if (path.size() + 1 > kPathRoom) return false;
  *out = std::move(path);
  return true;
}

os::UniqueModule LoadFrom(const char* dir, const char* file) {
  std::string path;
  if (!JoinPath(dir, file, &path)) {
    os::SetLastError(os::kErrorInsufficientBuffer);  // too long is not "not found": no fallback
    return {};
  }
  return os::UniqueModule(os::ModuleLoad(path.c_str()));
}

}  // namespace

os::UniqueModule LoadVersionedDriverLibrary(const char* v3_file, const char* v2_file) {
  const uint32_t version = os::WindowsVersion();
  if (version == 0) return {};
  char dir[kPathRoom] = {};
  uint32_t needed = 0;
  if (!os::PrinterDriverDirectory(dir, kPathRoom, &needed)) return {};
  dir[kPathRoom - 1] = '\0';

  if (MajorVersion(version) < 5) return LoadFrom(dir, v2_file);
  os::UniqueModule module = LoadFrom(dir, v3_file);
  if (!module && os::LastError() == os::kErrorModNotFound) module = LoadFrom(dir, v2_file);
  return module;
}

}  // namespace tev
