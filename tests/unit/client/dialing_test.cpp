// The user's dialling settings as every face reads them, and a written
// number on the destinations' one road: the library gets the dial string.
#include <gtest/gtest.h>

#include <string>

#include "client/destinations.h"
#include "contract/dialing.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"
#include "tevdialstr.h"
#include "destinations/helpers.h"

namespace {

using namespace tev::contract;

// Stores dialling settings in the simulated registry and follows them through three layers:
// ReadDialingSettings, which judges each stored value, the client's AddDestination, which converts
// a written number and hands it to the library, and TevDialConvert, the C function that only
// converts. Set writes a well-formed value under the name its rule gives; SetBerlinOffice must run
// before a conversion whose result depends on the settings.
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
    // A fresh machine for each case, so that a bad value from the row before cannot be the one
    // reported.
    NewMachine();
    // Written raw and not through Set, so that a wrong type or a missing terminator can be stored.
    // Type 1 is a registry string, type 4 a 32-bit number.
    tev::sim::SetRegValue(kDialingSettingKey, kDialingRules[c.field].value, c.type,
                          std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
    const DialingSettings s = ReadDialingSettings();
    if (c.read) {
      // The field count, one past the last field, means that no field is unusable.
      EXPECT_EQ(s.unusable, kDialingFieldCount) << c.shows;
      EXPECT_STREQ(s[c.field], c.read) << c.shows;
    } else {
      // The result names the field at fault, and that field reads as empty.
      EXPECT_EQ(s.unusable, c.field) << c.shows;
      EXPECT_STREQ(s[c.field], "") << c.shows;
    }
  }
  NewMachine();
  const DialingSettings none = ReadDialingSettings();
  EXPECT_FALSE(tev::sim::KeyExists(kDialingSettingKey)) << "looking for the settings leaves no key behind";
  for (int i = 0; i < kDialingFieldCount; ++i) EXPECT_STREQ(none.field[i], "") << kDialingRules[i].value;
  EXPECT_EQ(none.unusable, kDialingFieldCount);
}

TEST_F(DialingSettingsTest, AWrittenNumberReachesTheLibraryAsItsDialString) {
  SetBerlinOffice();
  const std::string printer = AddFaxPrinter(5);
  TevHandle h = TevOpenEx(printer.c_str());
  // Stops the test here, as everything after it needs the handle.
  ASSERT_NE(h, nullptr);
  const tev::client::DestinationRequest abroad{"+44 (20) 7946 0958", "London", TEV_LINE_G3};
  const tev::client::DestinationVerdict v = tev::client::AddDestination(h, printer.c_str(), abroad);
  EXPECT_TRUE(v.ok()) << v.why;
  EXPECT_TRUE(v.converted);
  // 0 for the outside line, 00 for abroad, 44, then 20 and 79460958 without blanks and brackets.
  EXPECT_EQ(v.address, "000442079460958");
  const desttest::State state = desttest::ReadState(h);
  ASSERT_EQ(state.records.size(), 1u);
  EXPECT_EQ(state.records[0].address, "000442079460958");

  // The X is the tenth character, counted from 1 with the plus sign and the blanks.
  const tev::client::DestinationRequest stray{"+49 30 12X", "", TEV_LINE_G3};
  const tev::client::DestinationVerdict refused = tev::client::AddDestination(h, printer.c_str(), stray);
  EXPECT_EQ(refused.code, TEV_ERR_PARAM);
  EXPECT_EQ(refused.why, "cannot be dialled as written: a character that a written number does not take (digits, "
                         "blanks, ( ) / - . and one + first) (character 10)");
  // Finding the text at position 0 checks only how the sentence begins.
  EXPECT_EQ(tev::client::DescribeRefusal(stray, refused).rfind("\"+49 30 12X\" as g3 (line type 1): cannot", 0), 0u);
  EXPECT_EQ(TevClose(h), TEV_OK);
}

TEST_F(DialingSettingsTest, TheKitsConversionForCTellsWhatItMadeAndWhy) {
  SetBerlinOffice();
  const struct {
    const char* shows;
    const char* text;
    int32_t line_type;
    // The size told to the function, which may be less than the real buffer. "+49 40 1" becomes
    // 00401, five characters and a terminator, so 6 is just enough; "+49 40 1234567" needs 12 and
    // gets 11.
    uint32_t room;
    int32_t rc;
    const char* dial;
    int32_t converted;
    int32_t position;
  } cases[] = {
      {"a written number", "+44 (20) 7946 0958", TEV_LINE_G3, 350, TEV_OK, "000442079460958", 1, 0},
      {"a dial string as it is", "0301234S11", TEV_LINE_G3, 350, TEV_OK, "0301234S11", 0, 0},
      {"room for the dial string and its terminator", "+49 40 1", TEV_LINE_G3, 6, TEV_OK, "00401", 1, 0},
      {"one byte less", "+49 40 1234567", TEV_LINE_G3, 11, TEV_ERR_PARAM, "", 0, 0},
      {"why and where", "+49 (30 1", TEV_LINE_G3, 350, TEV_ERR_DESTINATION, "", 0, 5},
      {"an e-mail line takes no dial string", "+49 30 1", TEV_LINE_MAIL, 350, TEV_ERR_PARAM, "", 0, 0},
  };
  for (const auto& c : cases) {
    // Old content shows that a refusal empties the buffer.
    char dial[350] = "stale";
    // Start values that no row expects, so an output left unwritten is noticed.
    TevDialConversion how{7, 7, nullptr};
    EXPECT_EQ(TevDialConvert(c.text, c.line_type, dial, c.room, &how), c.rc) << c.shows;
    EXPECT_STREQ(dial, c.dial) << c.shows;
    EXPECT_EQ(how.Converted, c.converted) << c.shows;
    // Counted from 1, with 0 for no position: in "+49 (30 1" the open bracket is character 5.
    EXPECT_EQ(how.Position, c.position) << c.shows;
    // Why is read on every outcome, so it must point to a string even on success; it has words
    // only when the number itself is at fault.
    EXPECT_EQ(*how.Why != '\0', c.rc == TEV_ERR_DESTINATION) << c.shows << ": " << how.Why;
  }
  TevDialConversion how;
  char dial[8];
  // Each of the three pointers is required; one is null in each call.
  EXPECT_EQ(TevDialConvert(nullptr, TEV_LINE_G3, dial, sizeof dial, &how), TEV_ERR_PARAM);
  EXPECT_EQ(TevDialConvert("1", TEV_LINE_G3, nullptr, 0, &how), TEV_ERR_PARAM);
  EXPECT_EQ(TevDialConvert("1", TEV_LINE_G3, dial, sizeof dial, nullptr), TEV_ERR_PARAM);
}

}  // namespace
