// The text rules themselves: length bounds, character sets, the empty text,
// and the cover-page extension test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ticket/text_rules.h"

namespace text = tev::ticket::text;
using text::CharSet;
using text::TextRule;

namespace {

TEST(CharSets, MembersRangesAndExclusions) {
  constexpr CharSet restricted = CharSet::Range(0x21, 0x7E).Without("\":");
  static_assert(restricted.has('!') && restricted.has('~') && restricted.has('A'));
  static_assert(!restricted.has(' ') && !restricted.has('"') && !restricted.has(':') && !restricted.has('\x7F'));
  constexpr CharSet pin = text::kDigits | CharSet::Of("#*-");
  static_assert(pin.has('0') && pin.has('9') && pin.has('#') && pin.has('*') && pin.has('-'));
  static_assert(!pin.has(' ') && !pin.has('/') && !pin.has(':'));
  // Bytes from 0x80 up are their own values, not negative indexes.
  EXPECT_TRUE(text::kAnyChar.has('\xFF'));
  EXPECT_TRUE(text::kAnyChar.has('\x80'));
  EXPECT_FALSE(text::kAnyChar.has('\0'));
  EXPECT_FALSE(text::kLettersAndDigits.has('\xC4'));
  EXPECT_FALSE(text::kPrintableAscii.has('\xA0'));
  for (int c = 0; c < 256; ++c) {
    const bool letter_or_digit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    EXPECT_EQ(text::kLettersAndDigits.has(static_cast<unsigned char>(c)), letter_or_digit) << c;
  }
}

TEST(TextRules, LengthThenCharacters) {
  constexpr TextRule digits8 = text::AtMost(8, text::kDigits);
  constexpr TextRule box{4, 8, text::kDigits, /*empty_ok=*/true};
  constexpr TextRule name{1, 32, text::kPrintableAscii};
  struct Case {
    const char* what;
    const TextRule& rule;
    const char* text;
    bool fits;
  } cases[] = {
      {"empty within at most 8", digits8, "", true},
      {"8 digits", digits8, "12345678", true},
      {"9 digits", digits8, "123456789", false},
      {"a letter", digits8, "12a", false},
      {"a space", digits8, "1 2", false},
      {"null", digits8, nullptr, false},
      {"empty where empty is allowed", box, "", true},
      {"3 digits below the minimum", box, "123", false},
      {"4 digits", box, "1234", true},
      {"9 digits above the maximum", box, "123456789", false},
      {"empty below a minimum of 1", name, "", false},
      {"one character", name, "x", true},
      {"32 characters", name, "abcdefghijklmnopqrstuvwxyz012345", true},
      {"33 characters", name, "abcdefghijklmnopqrstuvwxyz0123456", false},
      {"a byte above 0x7F", name, "ab\xE9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::Fits(c.text, c.rule), c.fits) << c.what;
    if (c.text) {
      EXPECT_EQ(text::Fits(std::string_view(c.text), c.rule), c.fits) << c.what << " (view)";
    }
  }
}

TEST(TextRules, NeverReadsPastTheLongestTextPlusOne) {
  // A caller's 9-byte field filled completely: the rule of at most 8 must
  // refuse it by looking at those 9 bytes alone. The byte after the field
  // would end the text if the scan went on.
  struct Block {
    char field[9];
    char after[2];
  } block;
  std::memset(block.field, '1', sizeof block.field);
  block.after[0] = '\0';
  EXPECT_FALSE(text::Fits(block.field, text::AtMost(8, text::kDigits)));
  EXPECT_EQ(text::LengthUpTo(block.field, 8), 9u);
  block.field[8] = '\0';
  EXPECT_TRUE(text::Fits(block.field, text::AtMost(8, text::kDigits)));
  EXPECT_EQ(text::ViewOf(block.field, text::AtMost(8)), "11111111");
}

TEST(CoverPageExtension, FromTheLastDotOfTheFileName) {
  struct Case {
    const char* path;
    bool fcp;
  } cases[] = {
      {"memo.fcp", true},
      {"C:\\Covers\\Memo.FCP", true},
      {"C:\\Covers\\memo.Fcp", true},
      {"\\\\server\\share\\cover.fcp", true},
      {"covers/memo.fcp", true},
      {"C:\\Covers\\.fcp", true},  // a name that is all extension
      {"C:.fcp", true},
      {"memo.old.fcp", true},
      {"memo.fcp.bak", false},
      {"memo", false},
      {"memo.fcpx", false},
      {"memo.fc", false},
      {"memofcp", false},
      {"C:\\dir.fcp\\memo", false},  // the dot is in a folder name
      {"dir.fcp/memo", false},
      {"C:\\dir.fcp\\", false},
      {"", false},
      {".", false},
  };
  for (const Case& c : cases) EXPECT_EQ(text::HasExtension(c.path, ".fcp"), c.fcp) << c.path;
}

}  // namespace
