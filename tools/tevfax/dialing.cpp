// tevfax dialing: shows and sets the current user's dialling settings, by
// which every face dials numbers written as people write them.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "contract/dialing.h"
#include "dialstr/written.h"
#include "platform/os.h"
#include "platform/owners.h"

namespace tevtools::tevfax {
namespace {

namespace os = tev::os;
namespace contract = tev::contract;
using contract::DialingField;
using contract::kDialingRules;

// Each setting's option, and what it is for; its rule comes from the
// settings' one table.
struct DialingOption {
  const char* name;
  const char* value_name;
  // DialingOptions joins this with the field's rule to make the help text.
  const char* purpose;
};
// Indexed by DialingField, so the rows must follow that enum's order. A missing row would still
// compile and leave null pointers, which Option cannot turn into a string.
constexpr DialingOption kOptions[contract::kDialingFieldCount] = {
    {"--country", "CC", "the country dialled from (49)"},
    {"--area", "AREA", "its area code (30), left out of numbers there"},
    {"--international", "PREFIX", "what opens a call abroad (00; 011 in North America)"},
    {"--national", "PREFIX", "what opens a call to another area (0; 1 in North America, none in Italy)"},
    {"--outside", "DIGITS", "what opens an outside line, before every converted number (0 or 9)"},
};

std::string Option(DialingField f) { return kOptions[f].name; }

// A few numbers in the international form and what they dial by these settings.
void ShowExamples(const contract::DialingSettings& s) {
  const std::string country = s[contract::kDialCountry], area = s[contract::kDialArea];
  // An entry left empty is skipped when printing: without a country only the call abroad is shown.
  std::string examples[3];
  if (!country.empty()) {
    // Country 49 and area 30 give +49 30 1234567, a call within the area, and +49 40 1234567, one
    // to another area. The second switches to 89 when the user's own area is 40, so the two
    // examples never share an area.
    examples[0] = "+" + country + " " + (area.empty() ? "30" : area) + " 1234567";
    examples[1] = "+" + country + " " + (area == "40" ? "89" : "40") + " 1234567";
  }
  // This example must be a call abroad, hence another number for users in country 44.
  examples[2] = country == "44" ? "+1 212 555 0100" : "+44 (20) 7946 0958";
  std::printf("numbers as people write them dial so:\n");
  for (const std::string& e : examples) {
    if (e.empty()) continue;
    const tev::dialstr::Conversion c = tev::dialstr::ConvertWritten(e, s);
    // The temporary string lives until printf returns, so its c_str() stays valid for the call.
    std::printf("  %-20s %s\n", e.c_str(), c.ok() ? ("-> " + std::string(c.dial)).c_str() : c.why);
  }
  std::printf("a text the line takes as a dial string (0301234567, 0301234S11) is dialled as written\n");
}

int Show() {
  const contract::DialingSettings s = contract::ReadDialingSettings();
  std::printf("dialling settings of this user (HKCU\\%s):\n", contract::kDialingSettingKey);
  for (int i = 0; i < contract::kDialingFieldCount; ++i) {
    const auto f = static_cast<DialingField>(i);
    const char* value = s[f];
    std::printf("  %-22s %-10s %s %s\n", kDialingRules[f].label,
                s.unusable == f ? "unusable" : *value ? value : "(not set)", Option(f).c_str(),
                kDialingRules[f].value);
  }
  // kDialingFieldCount in `unusable` means that no field is unusable. Otherwise the examples are
  // left out, and the exit code is still kExitOk.
  if (s.unusable != contract::kDialingFieldCount) {
    std::printf("%s: set it again with %s\n", kDialingRules[s.unusable].unusable, Option(s.unusable).c_str());
    return kExitOk;
  }
  ShowExamples(s);
  return kExitOk;
}

}  // namespace

std::vector<OptionRule> DialingOptions() {
  static const auto kAll = [] {
    // The option rows get pointers into these strings. Static storage keeps the pointers valid
    // after the lambda returns, and no string changes once its pointer is taken.
    static std::string helps[contract::kDialingFieldCount];
    std::vector<OptionRule> all;
    for (int i = 0; i < contract::kDialingFieldCount; ++i) {
      helps[i] = std::string(kOptions[i].purpose) + ": " + kDialingRules[i].rule;
      all.push_back({kOptions[i].name, kOptions[i].value_name, false, helps[i].c_str()});
    }
    all.push_back({"--clear", nullptr, false, "unset every setting first (the options given then set theirs)"});
    all.push_back({"--help", nullptr, false, "show this help"});
    return all;
  }();
  return kAll;
}

int RunDialing(const Args& args) {
  if (!args.positional.empty()) return Complain(kExitUsage, "dialing takes its settings as options, not \"" +
                                                                 args.positional[0] + "\"");
  // Every value is checked before any is written: a half-changed set would
  // dial someone else.
  std::string values[contract::kDialingFieldCount];
  bool given[contract::kDialingFieldCount] = {};
  const bool clear = args.Has("--clear");
  for (int i = 0; i < contract::kDialingFieldCount; ++i) {
    const auto f = static_cast<DialingField>(i);
    // With --clear every field counts as given, and its value stays empty unless its own option
    // sets one: --clear --area 30 writes 30 for the area and an empty text for the others, in
    // whichever order the two options stand.
    given[f] = clear;
    const auto value = args.Value(Option(f));
    if (!value) continue;
    if (!contract::IsDialingValue(f, *value))
      return Complain(kExitUsage, "dialing: " + Option(f) + " takes " + kDialingRules[f].rule + " (\"\" unsets it), not \"" +
                                      *value + "\"");
    values[f] = *value;
    given[f] = true;
  }
  bool any = false;
  for (bool g : given) any = any || g;
  // With nothing to write, the settings are only shown and the key is not opened.
  if (!any) return Show();
  os::UniqueKey key(os::RegCreateUserKey(contract::kDialingSettingKey, os::KeyAccess::SetValue));
  // A key that did not open skips the loop, and the check after it reports that.
  for (int i = 0; key && i < contract::kDialingFieldCount; ++i) {
    if (!given[i]) continue;
    const std::string& v = values[i];
    // The size counts the terminating zero, as a REG_SZ value requires: 00 takes 3 bytes.
    // Unsetting writes an empty text of 1 byte and does not delete the value.
    if (os::RegSetValue(key.get(), kDialingRules[i].value, os::kRegSz, v.c_str(), static_cast<uint32_t>(v.size() + 1)) != 0)
      return Complain(kExitRefused, std::string("dialing: the ") + kDialingRules[i].label + " could not be written");
  }
  if (!key) return Complain(kExitRefused, "dialing: the settings key could not be opened to write");
  return Show();
}

}  // namespace tevtools::tevfax
