// A simulated machine whose default printer runs a legacy "(FAX)" driver,
// with readers and writers of the shared profile.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "tevapi.h"

namespace legacytest {

inline constexpr char kPrinter[] = "Legacy Fax";
inline constexpr char kDriver[] = "KOVRA LF-7 (FAX) Driver";
// The fixture's command line is "\"C:\\Apps\\faxapp.exe\" -job": the legacy
// task name keeps the quotes.
inline constexpr char kTaskName[] = "\"C:\\Apps\\faxapp.exe\"";

// "%d" of the handle's low 32 bits, as "Lock" holds it.
std::string LockText(TevHandle h);

class LegacyTest : public tevtest::SimTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // TevOpen; the test fails when it gives no legacy context.
  TevHandle Open();
  // Closes every context Open gave out, releasing a held lock first.
  void CloseLegacy();

  // The profile file as text: "[SECTION]" and "key=value" lines, each ending
  // in "\n", in file order, blank lines left out; empty when there is no file.
  static std::string Profile();
  static std::string ProfilePath();
  // One value through the profile functions; "<absent>" when missing.
  static std::string Value(const char* section, const char* key);
  // What the driver does: writes a value of the profile.
  static void SetValue(const char* section, const char* key, const char* value);
  static void DeleteSection(const char* section);

  std::vector<TevHandle> legacy_;
};

}  // namespace legacytest
