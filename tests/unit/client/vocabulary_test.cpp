// The one vocabulary of the clients: a line type means the same in every
// face whichever spelling or number space a person uses, the dial-string
// verdict carries the library's own fault position, and a destination is
// refused with the fault by name, where it lies and what it means.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "client/destinations.h"
#include "client/line_types.h"
#include "dialstr/vocabulary.h"
#include "support/fixture.h"

namespace {

using namespace tev::dialstr;
using tev::client::ParseLineType;

TEST(ClientLineTypes, EverySpellingNamesOneLineType) {
  // Each row gives one spelling and both numbers it stands for. Case, dashes and prefixes do not
  // matter, but a number must be written plainly: "12" is taken while "012" is refused. Several
  // job types share a library line, as 10, 14 and 16 do with G3, so the line alone does not tell
  // the job type.
  const struct {
    const char* text;
    int32_t job_type;  // 0: a library line only; -1: refused
    LibfaxLineType line;
  } cases[] = {
      {"g3", 1, LIBFAX_LINE_G3},           {"G3-AUTO", 7, LIBFAX_LINE_G3_AUTO},
      {"g3_auto", 7, LIBFAX_LINE_G3_AUTO}, {"LIBFAX_LINE_G3_AUTO", 7, LIBFAX_LINE_G3_AUTO},
      {"g3_emp", 7, LIBFAX_LINE_G3_AUTO},  {"TEV_LINE_G3_AUTO", 7, LIBFAX_LINE_G3_AUTO},
      {"g3-2", 4, LIBFAX_LINE_G3_2},       {"ext", 9, LIBFAX_LINE_EXT},
      {"TEV_LINE_IPFAX_SIP", 11, LIBFAX_LINE_SIP}, {"Sip", 11, LIBFAX_LINE_SIP},
      {"2", 2, LIBFAX_LINE_G4},            {"12", 12, LIBFAX_LINE_H323},  // numbers are the job's line types
      {"g4", 2, LIBFAX_LINE_G4},           {"h323", 12, LIBFAX_LINE_H323},
      {"g3_1", 0, LIBFAX_LINE_G3_1},       {"LIBFAX_LINE_IG3_EXT", 0, LIBFAX_LINE_IG3_EXT},
      {"mail", 10, LIBFAX_LINE_G3},        {"machine14", 14, LIBFAX_LINE_G3},
      {"Machine-Mail", 14, LIBFAX_LINE_G3}, {"mail_2", 16, LIBFAX_LINE_G3},
      {"17", -1, 0},  {"0", -1, 0},  {"012", -1, 0},  {"g5", -1, 0},  {"", -1, 0},  {"libfax_line_", -1, 0},
  };
  for (const auto& c : cases) {
    const std::optional<tev::client::LineChoice> got = ParseLineType(c.text);
    // Only -1 means refused. A job type of 0 is still an accepted answer that carries a library
    // line, so callers must test the optional and not the number.
    if (c.job_type < 0) {
      EXPECT_FALSE(got) << c.text;
      continue;
    }
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(got->job_type, c.job_type) << c.text;
    EXPECT_EQ(got->line, c.line) << c.text;
  }
  // What a face prints is taken back by every face.
  for (int32_t t = tev::client::kFirstJobLineType; t <= tev::client::kLastJobLineType; ++t) {
    const std::string name = tev::client::JobLineTypeName(t);
    // Number 3 is a gap in the range: its name is empty, and an empty text is refused by the
    // parser, so there is nothing to take back.
    if (t == 3) {
      EXPECT_EQ(name, "");
      continue;
    }
    const auto back = ParseLineType(name);
    ASSERT_TRUE(back) << name;
    // The job type is compared because it is what must survive the round trip; types such as 10
    // and 14 would look alike by their line.
    EXPECT_EQ(back->job_type, t) << name;
  }
}

// Positions count from one: in "0123X45" the X has index 4 and is reported as 5. Zero means either
// that the text is valid or that the library gave no place, so only the fault tells the two apart.
// With 255 digits the place is 255, the first character past a maximum of 254.
TEST(DialVerdict, ThePositionIsTheLibrarysCountedFromOne) {
  const std::string too_long(255, '1');
  const struct {
    const char* shows;
    std::string text;
    LibfaxLineType line;
    const char* fault;  // "" when valid
    int position;
  } cases[] = {
      {"a plain number is valid", "0123456", LIBFAX_LINE_G3, "", 0},
      {"a sub-address code is valid on G3", "0301234S11", LIBFAX_LINE_G3, "", 0},
      {"a bad character where it stands", "0123X45", LIBFAX_LINE_G3, "FAX_INVALID_DATA", 5},
      {"a code letter at the end, on the letter", "0123S", LIBFAX_LINE_G3, "FAX_INVALID_DATA", 5},
      {"a code the line does not carry, on its letter", "0123/45", LIBFAX_LINE_G3, "FAX_LINE_EXT_MISSMATCH", 5},
      {"the same code on IG3 is valid", "0123/45", LIBFAX_LINE_IG3, "", 0},
      {"past the maximum, at the first character too many", too_long, LIBFAX_LINE_G3, "FAX_FAX_CODE_OVER", 255},
      {"an empty text, at its start", "", LIBFAX_LINE_G3, "FAX_ILLEGAL_USE", 1},
      {"a U after a /: the library reports no place", "55/12U34", LIBFAX_LINE_G4, "FAX_ILLEGAL_PRIORITY", 0},
      {"too long for DialNumber never reaches the library", std::string(350, '1'), LIBFAX_LINE_G3,
       "FAX_LENGTH_TOO_LONG", 350},
  };
  for (const auto& c : cases) {
    const DialVerdict v = CheckDialString(c.text, c.line);
    // A valid text has no first fault and gives a null pointer, which is turned into "" to match
    // the table.
    EXPECT_STREQ(v.first() ? v.first()->name : "", c.fault) << c.shows;
    EXPECT_EQ(v.position, c.position) << c.shows;
  }
}

// Adds nothing to the simulated machine's fixture; it gives these tests a suite name of their own,
// while the tests above need no machine.
class DestinationRoad : public tevtest::SimTest {};

TEST_F(DestinationRoad, ARefusalNamesTheFaultWhereItLiesAndWhy) {
  // The same kind of bad dial string is judged by family: the row for family 5 expects the fault
  // and its position in the reason. The name of 65 letters is one more than the 64 that fit.
  const struct {
    const char* shows;
    uint16_t family;
    tev::client::DestinationRequest d;
    int32_t code;
    const char* why;  // the start of the reason
  } cases[] = {
      {"a sub-address goes through on any family", 1, {"0301234S11", "Sales", TEV_LINE_G3}, TEV_OK, ""},
      {"the PIN families check the dial string", 5, {"0123X45", "", TEV_LINE_G3}, TEV_ERR_PARAM,
       "FAX_INVALID_DATA at character 5: a character that does not belong where it stands"},
      {"a line type the printer does not offer", 1, {"0123", "", TEV_LINE_IPFAX_SIP}, TEV_ERR_PARAM,
       "the printer does not offer sip (line type 11)"},
      {"a name too long for its field", 1, {"0123", std::string(65, 'n'), TEV_LINE_G3}, TEV_ERR_PARAM,
       "the name is longer than 64 characters"},
  };
  for (const auto& c : cases) {
    NewMachine();
    const std::string printer = AddFaxPrinter(c.family);
    // Each case opens its own printer of its own family, and the handle must exist before a
    // destination can be added to it.
    TevHandle h = TevOpenEx(printer.c_str());
    ASSERT_NE(h, nullptr) << c.shows;
    const tev::client::DestinationVerdict v = tev::client::AddDestination(h, printer.c_str(), c.d);
    EXPECT_EQ(v.code, c.code) << c.shows;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test
    // and the rest of the reason is free. An empty expected text matches every reason; for the
    // accepted destination the code is what decides.
    EXPECT_EQ(v.why.rfind(c.why, 0), 0u) << c.shows << ": " << v.why;
    EXPECT_EQ(TevClose(h), TEV_OK);
  }
}

}  // namespace
