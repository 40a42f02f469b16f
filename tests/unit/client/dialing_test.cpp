// The user's dialling settings as every face reads them, and a written
// number on the destinations' one road: the library gets the dial string.
#include <gtest/gtest.h>

#include <string>

#include "client/destinations.h"
#include "contract/dialing.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"
#include "destinations/helpers.h"

namespace {

using namespace tev::contract;

class DialingSettingsTest : public tevtest::SimTest {
 protected:
  static void Set(DialingField f, const std::string& v) { tev::sim::SetRegString(kDialingSettingKey, kDialingRules[f].value, v); }
  static void SetBerlinOffice() {
    Set(kDialCountry, "49");
    Set(kDialArea, "30");
    Set(kDialInternational, "00");
    Set(kDialNational, "0");
    Set(kDialOutside, "0");
  }
};

TEST_F(DialingSettingsTest, AStoredValueIsReadOnlyWhenItKeepsItsRule) {
  const struct {
    const char* shows;
    DialingField field;
    uint32_t type;
    std::string bytes;  // with its terminator where it has one
    const char* read;   // null: unusable
  } cases[] = {
      {"a value as tevfax dialing writes it", kDialArea, 1, std::string("30\0", 3), "30"},
      {"an empty value is not set", kDialArea, 1, std::string("\0", 1), ""},
      {"without its terminator", kDialCountry, 1, "49", "49"},
      {"the longest area code", kDialArea, 1, std::string("12345678\0", 9), "12345678"},
      {"one digit more is not cut but refused", kDialArea, 1, std::string("123456789\0", 10), nullptr},
      {"a country code with +", kDialCountry, 1, std::string("+49\0", 4), nullptr},
      {"a country code of 00", kDialCountry, 1, std::string("049\0", 4), nullptr},
      {"* and # open some outside lines", kDialOutside, 1, std::string("*9#\0", 4), "*9#"},
      {"but no prefix takes them", kDialNational, 1, std::string("*\0", 2), nullptr},
      {"a number of another type", kDialOutside, 4, std::string("\0\0\0\0", 4), nullptr},
  };
  for (const auto& c : cases) {
    NewMachine();
    tev::sim::SetRegValue(kDialingSettingKey, kDialingRules[c.field].value, c.type,
                          std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
    const DialingSettings s = ReadDialingSettings();
    if (c.read) {
      EXPECT_EQ(s.unusable, kDialingFieldCount) << c.shows;
      EXPECT_STREQ(s[c.field], c.read) << c.shows;
    } else {
      EXPECT_EQ(s.unusable, c.field) << c.shows;
      EXPECT_STREQ(s[c.field], "") << c.shows;
    }
  }
  NewMachine();
  const DialingSettings none = ReadDialingSettings();
  for (int i = 0; i < kDialingFieldCount; ++i) EXPECT_STREQ(none.field[i], "") << kDialingRules[i].value;
  EXPECT_EQ(none.unusable, kDialingFieldCount);
}

TEST_F(DialingSettingsTest, AWrittenNumberReachesTheLibraryAsItsDialString) {
  SetBerlinOffice();
  const std::string printer = AddFaxPrinter(5);
  TevHandle h = TevOpenEx(printer.c_str());
  ASSERT_NE(h, nullptr);
  const tev::client::DestinationRequest abroad{"+44 (20) 7946 0958", "London", TEV_LINE_G3};
  const tev::client::DestinationVerdict v = tev::client::AddDestination(h, printer.c_str(), abroad);
  EXPECT_TRUE(v.ok()) << v.why;
  EXPECT_TRUE(v.converted);
  EXPECT_EQ(v.address, "000442079460958");
  const desttest::State state = desttest::ReadState(h);
  ASSERT_EQ(state.records.size(), 1u);
  EXPECT_EQ(state.records[0].address, "000442079460958");

  const tev::client::DestinationRequest stray{"+49 30 12X", "", TEV_LINE_G3};
  const tev::client::DestinationVerdict refused = tev::client::AddDestination(h, printer.c_str(), stray);
  EXPECT_EQ(refused.code, TEV_ERR_PARAM);
  EXPECT_EQ(refused.why, "cannot be dialled as written: a character that a written number does not take (digits, "
                         "blanks, ( ) / - . and one + first) (character 10)");
  EXPECT_EQ(tev::client::DescribeRefusal(stray, refused).rfind("\"+49 30 12X\" as g3 (line type 1): cannot", 0), 0u);
  EXPECT_EQ(TevClose(h), TEV_OK);
}

}  // namespace
