// What the automation objects make of script values before they call the
// library, and how they tell a dial-string verdict: start times, text lines,
// result-mail flags, line-type names, the first fault and where it is.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "automation/values.h"

namespace {

using namespace tev::dialstr;
using tevauto::DialVerdict;
using tevauto::JudgeDialString;

// Runs the automation layer's conversions over tables of inputs and compares each result with the
// one written beside it. Where a row expects std::nullopt, the conversion has to refuse the text
// instead of returning a substitute value. The tests share no state, and a row's description or
// name is attached to its failure message. The first dial-string test feeds UsualMaxLength and the
// line type into JudgeDialString and reads the verdict's fault name, position and flags.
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
    const auto value = tevauto::ParseStartTime(c.text);
    if (!c.hhmm) {
      EXPECT_FALSE(value) << c.shows;
      continue;
    }
    ASSERT_TRUE(value) << c.shows;
    // 0xFFFFFFFF is the table's own mark and is not expected in hhmm; the conversion reports an
    // immediate start through at_once.
    if (*c.hhmm == 0xFFFFFFFFu) {
      EXPECT_TRUE(value->at_once) << c.shows;
    } else {
      EXPECT_FALSE(value->at_once) << c.shows;
      // Hours count as hundreds: 07:30 becomes 7 * 100 + 30 = 730, and 24:60 becomes 2460 without
      // a range check.
      EXPECT_EQ(value->hhmm, *c.hhmm) << c.shows;
    }
  }
  EXPECT_EQ(tevauto::StartTimeText(730), "07:30");
  EXPECT_EQ(tevauto::StartTimeText(0), "00:00");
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
  // The limit is 4: the first row fills it exactly, and the five-line row is refused as a whole
  // rather than cut to four lines.
  for (const auto& c : cases) EXPECT_EQ(tevauto::SplitTextLines(c.text, 4), c.lines) << c.shows;
}

TEST(AutomationValues, ResultMailDigitsAreAMachineAddress) {
  // Bit 1 says the address is all digits, bit 0 repeats the second argument: digits with true give
  // 0x2 | 0x1 = 0x3. An empty address has no digits and leaves bit 1 clear.
  EXPECT_EQ(tevauto::MailNotificationFlags("42", false), 0x2u);
  EXPECT_EQ(tevauto::MailNotificationFlags("00042", true), 0x3u);
  EXPECT_EQ(tevauto::MailNotificationFlags("office@example.com", true), 0x1u);
  EXPECT_EQ(tevauto::MailNotificationFlags("42a", false), 0x0u);
  EXPECT_EQ(tevauto::MailNotificationFlags("", false), 0x0u);
}

TEST(AutomationValues, LibraryLineTypesByTheToolsNames) {
  const struct {
    const char* name;
    std::optional<LibfaxLineType> line;
  } cases[] = {
      {"g3", LIBFAX_LINE_G3},           {"G3_AUTO", LIBFAX_LINE_G3_AUTO},    {"ig3_ext", LIBFAX_LINE_IG3_EXT},
      {"LIBFAX_LINE_SIP", LIBFAX_LINE_SIP}, {"libfax_line_h323", LIBFAX_LINE_H323}, {"sip2", std::nullopt},
      {"", std::nullopt},               {"LIBFAX_LINE_", std::nullopt},      {"g3-2", std::nullopt},
  };
  // Letter case does not matter and the LIBFAX_LINE_ prefix may be left out, but the prefix alone,
  // or a name with something added such as sip2, finds nothing.
  for (const auto& c : cases) EXPECT_EQ(tevauto::LibraryLineTypeByName(c.name), c.line) << c.name;
  EXPECT_EQ(tevauto::UsualMaxLength(LIBFAX_LINE_G3), 254);
  EXPECT_EQ(tevauto::UsualMaxLength(LIBFAX_LINE_SIP), 128);
  EXPECT_EQ(tevauto::UsualMaxLength(LIBFAX_LINE_H323), 128);
}

TEST(AutomationValues, DialVerdictNamesTheFirstFaultAndWhereItIs) {
  // One more than the 254 that UsualMaxLength gives for G3, so character 255 is the first too
  // many.
  const std::string too_long(255, '1');
  const struct {
    const char* shows;
    std::string text;
    LibfaxLineType line;
    const char* fault;
    // Counted from 1, with 0 for no place: in 01a3 the letter is third, and in 0123/45 the slash
    // is fifth, so the code behind it begins at 6.
    long position;
  } cases[] = {
      {"a plain number is valid", "0123456", LIBFAX_LINE_G3, "", 0},
      {"a sub-address code is valid on G3", "0123S45", LIBFAX_LINE_G3, "", 0},
      {"a letter in the number is shown where it stands", "01a3", LIBFAX_LINE_G3, "FAX_INVALID_DATA", 3},
      {"a code letter at the end is shown on the letter", "0123S", LIBFAX_LINE_G3, "FAX_INVALID_DATA", 5},
      {"a code the line does not carry is shown where its code begins", "0123/45", LIBFAX_LINE_G3,
       "FAX_LINE_EXT_MISSMATCH", 6},
      {"the same code on IG3 is valid", "0123/45", LIBFAX_LINE_IG3, "", 0},
      {"a number longer than the maximum is shown at the first character too many", too_long, LIBFAX_LINE_G3,
       "FAX_FAX_CODE_OVER", 255},
      {"an empty text has no place to show", "", LIBFAX_LINE_G3, "FAX_ILLEGAL_USE", 0},
  };
  for (const auto& c : cases) {
    const DialVerdict v = JudgeDialString(c.text, tevauto::UsualMaxLength(c.line), c.line);
    EXPECT_STREQ(v.fault_name(), c.fault) << c.shows;
    EXPECT_EQ(v.position, c.position) << c.shows;
    EXPECT_EQ(v.flags == FAX_CODE_OK, *c.fault == 0) << c.shows;
  }
}

TEST(AutomationValues, DialVerdictSaysItInWords) {
  const DialVerdict ok = JudgeDialString("0123456", 254, LIBFAX_LINE_G3);
  EXPECT_STREQ(ok.message(), "the dial string is valid");
  EXPECT_EQ(ok.fault_names(), "");
  const DialVerdict letter = JudgeDialString("0123S", 254, LIBFAX_LINE_G3);
  EXPECT_STREQ(letter.message(), "a character that does not belong here, or a misplaced code letter");
  // Every flag the library set is named, the first one first.
  EXPECT_EQ(letter.fault_names().rfind("FAX_INVALID_DATA", 0), 0u);
  // 0123S sets more than one flag; find accepts the second name at any place, unlike the check
  // above, which wants its name in front.
  EXPECT_NE(letter.fault_names().find("FAX_EXTCODE_NONE"), std::string::npos);
}

}  // namespace
