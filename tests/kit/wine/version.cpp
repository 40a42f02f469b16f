// The version resources of the shipped files, read back the way Explorer and
// installers read them, and the interface version of the header and the DLL.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tevapi.h"
#include "wine_test.h"

using namespace tevwine;

namespace {

// Reads the version block of each listed file into a VersionInfo and compares it with the words
// and texts derived from TEV_VERSION_STRING, then compares the interface numbers the DLL reports
// with those of the header. ExpectedWords serves both tests, so file versions and interface
// version are held to the same string. Paths are relative to the current folder, so the program
// has to start in the suite's own folder. Finish supplies the exit code.
struct VersionInfo {
  bool found = false;
  DWORD file_ms = 0, file_ls = 0, product_ms = 0, product_ls = 0, file_type = 0;
  std::string description, file_version, product_version, product_name, copyright, original_name;
  bool self_registering = false;  // carries "OLESelfRegister"
};

bool Has(const std::string& block, const char* name, void** value) {
  // On success value points into block and not to a copy, so block must outlive it. Only this one
  // language block is searched; a string stored under another counts as absent.
  UINT size = 0;
  std::string path = "\\StringFileInfo\\040904B0\\" + std::string(name);
  return VerQueryValueA(block.data(), path.c_str(), value, &size) && *value;
}

std::string Text(const std::string& block, const char* name) {
  void* value = nullptr;
  if (!Has(block, name, &value)) return "";
  // Copies the text out up to its terminator, so the result stays valid when ReadVersion's block
  // is gone.
  return std::string(static_cast<const char*>(value));
}

VersionInfo ReadVersion(const char* file) {
  VersionInfo info;
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(file, &ignored);
  if (size == 0) return info;
  std::string block(size, '\0');
  if (!GetFileVersionInfoA(file, 0, size, block.data())) return info;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The root path asks for the fixed part; its length is checked before a field is read through
  // the pointer.
  if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof *fixed)
    return info;
  info.found = fixed->dwSignature == 0xFEEF04BD;
  info.file_ms = fixed->dwFileVersionMS;
  info.file_ls = fixed->dwFileVersionLS;
  info.product_ms = fixed->dwProductVersionMS;
  info.product_ls = fixed->dwProductVersionLS;
  info.file_type = fixed->dwFileType;
  info.description = Text(block, "FileDescription");
  info.file_version = Text(block, "FileVersion");
  info.product_version = Text(block, "ProductVersion");
  info.product_name = Text(block, "ProductName");
  info.copyright = Text(block, "LegalCopyright");
  info.original_name = Text(block, "OriginalFilename");
  void* ignored_value = nullptr;
  // Only presence counts here, so an empty string marks the file too; Text could not tell empty
  // from absent.
  info.self_registering = Has(block, "OLESelfRegister", &ignored_value);
  return info;
}

// "2.5.0" as the two words of VS_FIXEDFILEINFO.
void ExpectedWords(DWORD& ms, DWORD& ls) {
  unsigned major = 0, minor = 0, patch = 0;
  std::sscanf(TEV_VERSION_STRING, "%u.%u.%u", &major, &minor, &patch);
  // The major number goes in the high half: 2.5.0 gives 0x00020005. In ls the patch is the high
  // half and the fourth number stays 0, so 2.5.3 would give 0x00030000.
  ms = MAKELONG(minor, major);
  ls = MAKELONG(0, patch);
}

void ShippedFilesCarryTheProductVersion() {
  Group("version resources");
  DWORD ms = 0, ls = 0;
  ExpectedWords(ms, ls);
  struct File { const char* path; const char* name; DWORD type; bool self_registering; };
  // The tools and the automation server lie in the build tree above this
  // suite's folder; only the COM server asks to be registered.
  const File files[] = {
      {"tevapi64.dll", "tevapi64.dll", VFT_DLL, false},
      {"..\\..\\tevauto64.dll", "tevauto64.dll", VFT_DLL, true},
      {"..\\..\\tools\\dialstr\\dialstr.exe", "dialstr.exe", VFT_APP, false},
      {"..\\..\\tools\\tevticket\\tevticket.exe", "tevticket.exe", VFT_APP, false},
      {"..\\..\\tools\\driversim\\driversim.exe", "driversim.exe", VFT_APP, false},
  };
  for (const File& f : files) {
    VersionInfo v = ReadVersion(f.path);
    if (!WT_CHECK(v.found)) {
      std::printf("      no version resource in %s\n", f.path);
      // Without this the empty fields of a missing file would add a string of further failures.
      continue;
    }
    WT_CHECK_EQ(v.file_ms, ms);
    WT_CHECK_EQ(v.file_ls, ls);
    WT_CHECK_EQ(v.product_ms, ms);
    WT_CHECK_EQ(v.product_ls, ls);
    WT_CHECK_EQ(v.file_type, f.type);
    WT_CHECK_TEXT(v.file_version.c_str(), TEV_VERSION_STRING);
    WT_CHECK_TEXT(v.product_version.c_str(), TEV_VERSION_STRING);
    WT_CHECK_TEXT(v.product_name.c_str(), "tevapi64");
    WT_CHECK_TEXT(v.original_name.c_str(), f.name);
    WT_CHECK(!v.description.empty());
    WT_CHECK(v.copyright.rfind("Copyright", 0) == 0);
    WT_CHECK_EQ(v.self_registering, f.self_registering);
  }
}

void HeaderAndDllAgreeOnTheInterface() {
  Group("interface version");
  int16_t major = 0, minor = 0;
  TevAPIStatus(&major, &minor);
  WT_CHECK_EQ(major, TEVAPI_VERSION_MAJOR);
  WT_CHECK_EQ(minor, TEVAPI_VERSION_MINOR);
  // The product's first two numbers are the interface's.
  DWORD ms = 0, ls = 0;
  ExpectedWords(ms, ls);
  // ls is left out: the patch number may change with the interface unchanged.
  WT_CHECK_EQ(ms, static_cast<DWORD>(MAKELONG(TEVAPI_VERSION_MINOR, TEVAPI_VERSION_MAJOR)));
}

}  // namespace

int main() {
  ShippedFilesCarryTheProductVersion();
  HeaderAndDllAgreeOnTheInterface();
  return Finish();
}
