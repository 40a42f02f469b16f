// Where the dialog and the tracking identifier find their driver library:
// the version-3 folder of the printer-driver directory, the version-2 folder
// only when the version-3 file is not there, and version 2 alone on old
// Windows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "support/fixture.h"
#include "support/ui_libs.h"
#include "tevapi.h"

namespace {

using namespace tevtest;

constexpr uint32_t kWindows10 = 0x4A65000A;
// The low byte carries the major version: 5 here, 10 and 4 in the constants around it. This makes
// it the lowest version in the table that still uses the version-3 folder.
constexpr uint32_t kWindows2000 = 0x08930005;
constexpr uint32_t kWindowsNT4 = 0x05650004;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorBadExeFormat = 193;

// What the cases need to know about a library, so that the same table can run against both the
// dialog and the tracking identifier.
struct Library {
  const char* name;
  void (*install)(Where);
  std::string (*path)(Where);
  int32_t (*call)(TevHandle);
};

// InstallFaxUi returns a reference and takes a second argument, so its address does not fit the
// install pointer and a lambda wraps it.
const Library kLibraries[] = {
    {"dialog", [](Where w) { InstallFaxUi(w); }, &FaxUiPath, [](TevHandle h) { return TevShowFAXUI(h); }},
    {"tracking", [](Where w) { InstallTrackLibrary(w); }, &TrackLibraryPath,
     [](TevHandle h) {
       char id[21];
       return TevGetTrackID(h, id, 64);
     }},
};

struct Case {
  const char* what;
  uint32_t windows_version;
  std::vector<Where> present;
  // Applies only to the version-3 file. A version-2 file that is present still loads.
  uint32_t v3_load_error;  // 0: loads normally when present
  int32_t expected;
  std::vector<Where> asked;  // ModuleLoad calls, in order
};

// Only a missing version-3 file leads on to version 2. When the file is there but fails to load,
// the search ends, even with a working version 2 beside it.
const Case kCases[] = {
    {"version 3 present", kWindows10, {Where::V3, Where::V2}, 0, TEV_OK, {Where::V3}},
    {"Windows 2000 counts as version 5", kWindows2000, {Where::V3}, 0, TEV_OK, {Where::V3}},
    {"version 3 missing: version 2", kWindows10, {Where::V2}, 0, TEV_OK, {Where::V3, Where::V2}},
    {"version 3 refused: no fallback", kWindows10, {Where::V3, Where::V2}, kErrorAccessDenied, TEV_ERR_UNAVAILABLE,
     {Where::V3}},
    {"version 3 not loadable: no fallback", kWindows10, {Where::V3, Where::V2}, kErrorBadExeFormat,
     TEV_ERR_UNAVAILABLE, {Where::V3}},
    {"neither present", kWindows10, {}, 0, TEV_ERR_UNAVAILABLE, {Where::V3, Where::V2}},
    {"old Windows: version 2 only", kWindowsNT4, {Where::V3, Where::V2}, 0, TEV_OK, {Where::V2}},
    {"old Windows without version 2", kWindowsNT4, {Where::V3}, 0, TEV_ERR_UNAVAILABLE, {Where::V2}},
};

class LibraryLocationTest : public SimTest {};

TEST_F(LibraryLocationTest, VersionFoldersAreTriedInOrder) {
  // Each library runs through all eight cases, which makes sixteen runs.
  for (const Library& lib : kLibraries) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(lib.name) + ": " + c.what);
      NewMachine();
      TevHandle h = OpenFax(3);
      tev::sim::SetWindowsVersion(c.windows_version);
      for (Where w : c.present) lib.install(w);
      // The error is tied to the version-3 path, so a wrong fallback to version 2 would succeed
      // and show up as TEV_OK.
      if (c.v3_load_error) tev::sim::SetModuleLoadError(lib.path(Where::V3), c.v3_load_error);
      // The load list may already hold earlier entries, so only those added after this point are
      // compared.
      const size_t loads_before = tev::sim::ModuleLoads().size();

      EXPECT_EQ(lib.call(h), c.expected);
      std::vector<std::string> asked(tev::sim::ModuleLoads().begin() + loads_before, tev::sim::ModuleLoads().end());
      std::vector<std::string> expected;
      for (Where w : c.asked) expected.push_back(lib.path(w));
      // Failed attempts count too: with neither file present, two paths are expected, version 3
      // first.
      EXPECT_EQ(asked, expected);
      EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Module), 0);
    }
  }
}

}  // namespace
