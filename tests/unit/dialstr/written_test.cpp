// Numbers as people write them: what each form dials from an office with
// settings, from one without, and that every dial string keeps its meaning.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "contract/dialing.h"
#include "dialstr/vocabulary.h"
#include "dialstr/written.h"

namespace {

using namespace tev::dialstr;
using tev::contract::DialingSettings;

// country, area, international, national, outside
DialingSettings Settings(const char* country, const char* area, const char* abroad, const char* national,
                         const char* outside) {
  DialingSettings s;
  // The order here must be the index order of DialingSettings::field, and the list must hold at
  // least kDialingFieldCount texts, each short enough for its field with the terminator.
  const char* values[] = {country, area, abroad, national, outside};
  for (int i = 0; i < tev::contract::kDialingFieldCount; ++i) std::strcpy(s.field[i], values[i]);
  return s;
}

// Outside digit, prefix and number are joined in that order. "+49 40 1234567" gives 0, 0 and
// 401234567, so 00401234567; "+44 20 7946 0958" gives 0, 00 and 442079460958, so 000442079460958.
const DialingSettings kBerlinOffice = Settings("49", "30", "00", "0", "0");
// Prefixes of differing lengths show that none is assumed: "+49 30 1234567" dials 9, 011 and
// 49301234567, and a number of the own area only 9 and the number.
const DialingSettings kNewYork = Settings("1", "212", "011", "1", "9");
// All texts empty, so nothing is put before a number and no area code can be recognised as the own
// one.
const DialingSettings kNothingSet{};
// No outside digit either: "+49 40 1234567" becomes 0 and 401234567, so 0401234567.
const DialingSettings kNoInternationalPrefix = Settings("49", "30", "", "0", "");

TEST(WrittenNumbers, EachFormDialsByTheSettings) {
  const struct {
    const char* shows;
    const char* text;
    const DialingSettings* settings;
    const char* dial;  // null when refused
    const char* why;   // the start of the refusal
    // Counted from 1 over the text as typed, blanks included; 0 means that the refusal has no
    // single place. In "+49 30 12X4567" the X is the tenth character. For too many digits it is
    // the first one over the limit: in "+49 3012345678901234" the sixteenth digit is character 18.
    int position;
  } cases[] = {
      {"own area: the local number alone", "+49 30 1234567", &kBerlinOffice, "01234567", nullptr, 0},
      {"own country, other area: national prefix", "+49 40 1234567", &kBerlinOffice, "00401234567", nullptr, 0},
      {"abroad, area in brackets", "+44 (20) 7946 0958", &kBerlinOffice, "000442079460958", nullptr, 0},
      {"the (0) for national readers is left out", "+44 (0)20 7946 0958", &kBerlinOffice, "000442079460958", nullptr, 0},
      {"no separators at all: country codes are prefix-free", "+493012345", &kBerlinOffice, "012345", nullptr, 0},
      {"slashes, dashes and dots", "+49 40/123-45.67", &kBerlinOffice, "00401234567", nullptr, 0},
      {"a national form with the own area", "030/123 45 67", &kBerlinOffice, "01234567", nullptr, 0},
      {"a national form of another area", "(040) 123 45 67", &kBerlinOffice, "00401234567", nullptr, 0},
      {"a local form", "123 45 67", &kBerlinOffice, "01234567", nullptr, 0},
      {"North America: 011 abroad, 1 national, 9 outside", "+49 30 1234567", &kNewYork, "901149301234567", nullptr, 0},
      {"North America: own area", "+1 (212) 555-0100", &kNewYork, "95550100", nullptr, 0},
      {"nothing set: a national form dials its digits", "030/123 45 67", &kNothingSet, "0301234567", nullptr, 0},
      {"nothing set: a number after + cannot be placed", "+49 30 1234567", &kNothingSet, nullptr,
       "a number after a + needs the dialling settings' country code or international prefix", 0},
      {"a country and no international prefix: abroad refused", "+44 20 7946 0958", &kNoInternationalPrefix,
       nullptr, "a number abroad needs", 0},
      {"... and at home dialled all the same", "+49 40 1234567", &kNoInternationalPrefix, "0401234567", nullptr, 0},
      {"a stray letter, at its place", "+49 30 12X4567", &kBerlinOffice, nullptr, "a character that a written number",
       10},
      {"a bracket not closed, at the bracket", "+44 (20 7946", &kBerlinOffice, nullptr, "a bracket that is not closed", 5},
      {"a closing bracket alone", "+44 20) 7946", &kBerlinOffice, nullptr, "a closing bracket without", 7},
      {"a second +", "+49 +30 1", &kBerlinOffice, nullptr, "a + that does not stand first", 5},
      {"more than 15 digits after +", "+49 3012345678901234", &kBerlinOffice, nullptr, "more than 15 digits", 18},
      {"nothing after +", "+ ", &kBerlinOffice, nullptr, "no digits after the +", 0},
      {"the country code alone", "+49", &kBerlinOffice, nullptr, "no number after the country code", 0},
      {"positions count the blanks before it", "  +49 3X", &kBerlinOffice, nullptr, "a character", 8},
  };
  for (const auto& c : cases) {
    const Conversion got = ConvertWritten(c.text, *c.settings);
    if (c.dial) {
      EXPECT_TRUE(got.ok()) << c.shows << ": " << (got.why ? got.why : "");
      EXPECT_STREQ(got.dial, c.dial) << c.shows;
    } else {
      // Must be an ASSERT, since the next line builds a string from got.why, which is null in the
      // rows that convert.
      ASSERT_FALSE(got.ok()) << c.shows << " dialled " << got.dial;
      // rfind with position 0 matches only at the start, so a row needs just the opening words and
      // the rest of the sentence may change.
      EXPECT_EQ(std::string(got.why).rfind(c.why, 0), 0u) << c.shows << ": " << got.why;
      EXPECT_EQ(got.position, c.position) << c.shows;
      // A refusal leaves no half-built number behind that a caller could dial by mistake.
      EXPECT_STREQ(got.dial, "") << c.shows;
    }
  }
}

TEST(WrittenNumbers, AnUnusableSettingStopsEveryConversion) {
  DialingSettings s = kBerlinOffice;
  // Only the mark is set; the area text is still "30" and the number would otherwise convert to
  // 01234567. The mark is the index of the field, and the same index picks the expected sentence
  // from kDialingRules.
  s.unusable = tev::contract::kDialArea;
  const Conversion got = ConvertWritten("+49 30 1234567", s);
  ASSERT_FALSE(got.ok());
  EXPECT_STREQ(got.why, tev::contract::kDialingRules[tev::contract::kDialArea].unusable);
}

TEST(WrittenNumbers, ADialStringKeepsItsMeaning) {
  const struct {
    const char* shows;
    const char* text;
    // The line type can decide the reading of one text: "0301234/567" stays a sub-address on G4,
    // but on G3 the slash is a mere separator, the own area 030 is dropped and the outside 0 put
    // first, giving 01234567.
    LibfaxLineType line;
    // A leading + commits the text to being a number, so "+49 30 12X" is refused, while "0123X45"
    // without it is passed on as written.
    DialForm form;
    // Compared only in converted rows; the "" elsewhere is a filler and says nothing about the
    // result.
    const char* dial;  // of a conversion
  } cases[] = {
      {"a plain number: no outside digit added", "0301234567", LIBFAX_LINE_G3, DialForm::kAsWritten, ""},
      {"a dash is a dial string's own", "030-1234567", LIBFAX_LINE_G3, DialForm::kAsWritten, ""},
      {"codes stay codes", "0301234S11", LIBFAX_LINE_G3, DialForm::kAsWritten, ""},
      {"a G4 sub-address stays one", "0301234/567", LIBFAX_LINE_G4, DialForm::kAsWritten, ""},
      {"... even one too long, with its fault", "555/12345678901234567890", LIBFAX_LINE_IG3, DialForm::kAsWritten, ""},
      {"... and blanks do not make it a number", "0301234/567 8", LIBFAX_LINE_G4, DialForm::kAsWritten, ""},
      {"+ first is a number on G4 too", "+49 40/1234567", LIBFAX_LINE_G4, DialForm::kConverted, "00401234567"},
      {"the same / on G3 is a written number", "0301234/567", LIBFAX_LINE_G3, DialForm::kConverted, "01234567"},
      {"a SIP address with + is a SIP address", "+493012345@example.com", LIBFAX_LINE_SIP, DialForm::kAsWritten, ""},
      {"a bad dial string that is no number keeps its fault", "0123X45", LIBFAX_LINE_G3, DialForm::kAsWritten, ""},
      {"digits alone keep their fault", "0123456789012345678901234567890123456789012345678901234567890123456789"
       "01234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "012345678901234567890123456789012345678901234567890123456789012345678901234567890",
       LIBFAX_LINE_G3, DialForm::kAsWritten, ""},
      {"blanks alone are no number", "   ", LIBFAX_LINE_G3, DialForm::kAsWritten, ""},
      {"+ first is meant as a number", "+49 30 12X", LIBFAX_LINE_G3, DialForm::kRefused, ""},
      {"the international form", "+49 40 1234567", LIBFAX_LINE_G3, DialForm::kConverted, "00401234567"},
  };
  for (const auto& c : cases) {
    // The settings hold an outside digit on purpose: if a dial string were taken for a written
    // number, it would be converted and its form would no longer be kAsWritten.
    const DialledNumber d = Dialled(c.text, c.line, kDestinationMaxLength, kBerlinOffice);
    // Cast to int so that a mismatch prints the two values as plain numbers.
    EXPECT_EQ(static_cast<int>(d.form), static_cast<int>(c.form)) << c.shows;
    if (c.form == DialForm::kConverted) EXPECT_STREQ(d.conversion.dial, c.dial) << c.shows;
  }
}

}  // namespace
