// `tevfax dialing`: every value is checked before any is written, so a
// refused one leaves the settings as they were; "" and --clear unset.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "contract/dialing.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"

namespace {

using namespace tev::contract;

int Dialing(std::vector<std::string> argv) {
  argv.insert(argv.begin(), "tevfax");
  std::vector<char*> given;
  for (std::string& a : argv) given.push_back(a.data());
  tevtools::Arguments line(static_cast<int>(given.size()), given.data());
  const std::vector<tevtools::tevfax::OptionRule> rules = tevtools::tevfax::DialingOptions();
  std::string error;
  std::optional<tevtools::tevfax::Args> parsed = tevtools::tevfax::ParseArgs(
      std::span<char* const>(line.argv() + 1, static_cast<size_t>(line.argc() - 1)), rules, &error);
  if (!parsed) return -1;
  parsed->line = &line;
  return tevtools::tevfax::RunDialing(*parsed);
}

std::string Stored(DialingField f) {
  return tev::sim::RegString(kDialingSettingKey, kDialingRules[f].value).value_or("(absent)");
}

class TevfaxDialingTest : public tevtest::SimTest {};

TEST_F(TevfaxDialingTest, ARefusedValueChangesNothing) {
  ASSERT_EQ(Dialing({"--country", "49", "--area", "30", "--outside", "0"}), tevtools::tevfax::kExitOk);
  EXPECT_EQ(Stored(kDialCountry), "49");
  EXPECT_EQ(Stored(kDialInternational), "(absent)");  // only what was given is written

  const struct {
    const char* option;
    const char* value;
  } refused[] = {{"--country", "+49"}, {"--country", "049"}, {"--international", "12345"},
                 {"--international", "0x"}, {"--national", "*"}, {"--outside", "0,"}};
  for (const auto& r : refused) {
    EXPECT_EQ(Dialing({"--area", "40", r.option, r.value}), tevtools::tevfax::kExitUsage) << r.option << " " << r.value;
    EXPECT_EQ(Stored(kDialArea), "30") << r.option << " " << r.value;
  }

  ASSERT_EQ(Dialing({"--outside", ""}), tevtools::tevfax::kExitOk);
  EXPECT_EQ(ReadDialingSettings()[kDialOutside], std::string());
  EXPECT_EQ(ReadDialingSettings()[kDialArea], std::string("30"));
  ASSERT_EQ(Dialing({"--clear", "--national", "0"}), tevtools::tevfax::kExitOk);
  const DialingSettings s = ReadDialingSettings();
  EXPECT_STREQ(s[kDialCountry], "");
  EXPECT_STREQ(s[kDialArea], "");
  EXPECT_STREQ(s[kDialNational], "0");
}

}  // namespace
