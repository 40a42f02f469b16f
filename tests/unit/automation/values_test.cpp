// What the automation objects make of script values before they call the
// library: start times, text lines, result-mail flags.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "automation/values.h"

namespace {


// Checks three conversions of script text as pure functions, with no printer or library set up.
// Start times and text lines come back as optionals, where an empty one means refused, while the
// mail flags are a plain bit set. Most cases sit in tables whose first column is the message shown
// on failure.
TEST(AutomationValues, StartTimeTakesHoursAndMinutesOrNothing) {
  const struct {
    const char* shows;
    const char* text;
    std::optional<uint32_t> hhmm;  // nullopt: refused; 0xFFFFFFFF: at once
  } cases[] = {
      {"an empty text sends at once", "", 0xFFFFFFFFu},
      {"HH:MM", "07:30", 730u},
      {"HHMM", "0730", 730u},
      {"midnight", "00:00", 0u},
      {"the range is the library's to judge", "24:60", 2460u},
      {"one hour digit is not a time", "7:30", std::nullopt},
      {"another separator is not a time", "07-30", std::nullopt},
      {"three digits are not a time", "073", std::nullopt},
      {"letters are not a time", "ab:cd", std::nullopt},
      {"a blank is not part of a time", " 0730", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto value = tev::automation::ParseStartTime(c.text);
    // A refused text has no value to look into, so the case ends here.
    if (!c.hhmm) {
      EXPECT_FALSE(value) << c.shows;
      continue;
    }
    ASSERT_TRUE(value) << c.shows;
    // The table's 0xFFFFFFFF only stands for at_once; hhmm is not checked in that case.
    if (*c.hhmm == 0xFFFFFFFFu) {
      EXPECT_TRUE(value->at_once) << c.shows;
    } else {
      EXPECT_FALSE(value->at_once) << c.shows;
      EXPECT_EQ(value->hhmm, *c.hhmm) << c.shows;
    }
  }
  // The way back pads both halves to two digits: 730 is hour 7 and minute 30.
  EXPECT_EQ(tev::automation::StartTimeText(730), "07:30");
  EXPECT_EQ(tev::automation::StartTimeText(0), "00:00");
}

TEST(AutomationValues, TextSplitsIntoAtMostSoManyLines) {
  using Lines = std::vector<std::string>;
  const struct {
    const char* shows;
    const char* text;
    std::optional<Lines> lines;
  } cases[] = {
      {"CR LF, LF and CR all end a line", "a\r\nb\nc\rd", Lines{"a", "b", "c", "d"}},
      {"an empty text is one empty line", "", Lines{""}},
      {"a final line end leaves an empty last line", "a\r\n", Lines{"a", ""}},
      {"empty lines in between are kept", "a\n\nb", Lines{"a", "", "b"}},
      {"more lines than allowed are refused", "1\n2\n3\n4\n5", std::nullopt},
  };
  // The limit is four lines, so the row with five expects nullopt and not a shortened list.
  for (const auto& c : cases) EXPECT_EQ(tev::automation::SplitTextLines(c.text, 4), c.lines) << c.shows;
}

TEST(AutomationValues, ResultMailDigitsAreAMachineAddress) {
  // Bit 0x2 appears for a text of digits only and bit 0x1 follows the second argument, so "00042"
  // with true gives 0x3.
  EXPECT_EQ(tev::automation::MailNotificationFlags("42", false), 0x2u);
  EXPECT_EQ(tev::automation::MailNotificationFlags("00042", true), 0x3u);
  EXPECT_EQ(tev::automation::MailNotificationFlags("office@example.com", true), 0x1u);
  EXPECT_EQ(tev::automation::MailNotificationFlags("42a", false), 0x0u);
  // An empty text holds no digits and so does not count as a machine address.
  EXPECT_EQ(tev::automation::MailNotificationFlags("", false), 0x0u);
}

}  // namespace
