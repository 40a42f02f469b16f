// Building dial strings from their parts, in both build modes: the order of
// the pieces, the IP separator, the cuts at M + 42 and at 349 characters,
// and the parse stage that checks the result.

#include "helpers.h"

namespace dialtest {
namespace {

// One call of LibfaxSetDialStr and everything it should leave behind. A row is run in one build
// mode only, so behaviour that differs between the modes needs a pair of rows.
struct BuildCase {
  const char* what;
  LibfaxMode mode;
  LibfaxLineType line;
  // This is M, the length limit given by the caller. Build mode cuts the string at M + 42, while
  // code checking has only the 349-character limit of the field.
  uint16_t max;
  Parts parts;
  std::string number;  // DialNumber after the call
  // For a valid string this is its full length. For a bad character it is the position of that
  // character: "55a5" gives 2 and "555/1-2" gives 5.
  uint16_t length;     // DialLength after the call
  LibfaxResult flags;
  // Matters where the builder refuses the address and leaves the dial code alone, because the
  // parse then works on this old text. With "55 5" it reports the space at position 2.
  std::string initial = "";  // DialNumber before the call (DialLength kUntouched)
};

// GoogleTest finds this function by its name and argument type, and uses it to name the row and
// its mode when a case fails.
void PrintTo(const BuildCase& c, std::ostream* os) {
  *os << c.what << (c.mode == FAX_BUILD_STR ? " (build)" : " (check codes)");
}

class BuildTest : public DialStrTest, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(BuildTest, BuiltStringLengthAndFlags) {
  const BuildCase& c = GetParam();
  // The length starts at a marker value, so a call that never writes it can be told from one that
  // writes 0.
  DialCode dial = Dial(c.initial, kUntouched);
  // The call gets a copy of the parts, and the original in the row is what the copy is compared
  // with afterwards.
  FaxCode fax = c.parts;
  EnableInfo enable{};

  const LibfaxResult r = LibfaxSetDialStr(c.mode, c.max, c.line, &dial, &fax, &enable);

  EXPECT_FLAGS(c.flags, r);
  EXPECT_EQ(c.number, Text(dial.DialNumber));
  EXPECT_EQ(c.length, dial.DialLength);
  EXPECT_EQ(0, std::memcmp(&fax, &c.parts.fax(), sizeof fax)) << "the caller's parts are input only";
}

constexpr LibfaxMode B = FAX_BUILD_STR;
constexpr LibfaxMode C = FAX_CHK_FAX_CODE;

// Every field at its full width, without terminators: 350 characters of pieces.
Parts FullWidthParts() {
  // The sum is 129 for the number, 112 for U, 21 for the slash and 4 times 22 for S, I, P and W,
  // which makes 350, one more than the field takes.
  return Parts(Digits(129))
      .G2('U', Digits(111))
      .G1('/', Digits(20))
      .F1('S', Digits(21))
      .F2('I', Digits(21))
      .F3('P', Digits(21))
      .F4('W', Digits(21));
}
// The same pieces in the order they are written, with the last digit of the W code missing: 349
// characters. It must stay above kBuilds, because objects in a file are initialised from top to
// bottom and two rows copy it.
const std::string kFullWidthCut = Digits(129) + "U" + Digits(111) + "/" + Digits(20) + "S" + Digits(21) +
                                  "I" + Digits(21) + "P" + Digits(21) + "W" + Digits(20);

// The flags combine two stages: the builder's own, and those of the parse that follows. With M 10,
// "555S" and 12 digits make 16 characters. Build mode keeps them all, since 16 is below 52, but
// sets FAX_LENGTH_TOO_LONG and reports 10, while code checking reports 16. With a 110-digit U
// code, build mode stops at 52, which is "555U" and 48 digits, and the "/" code is lost.
const BuildCase kBuilds[] = {
    {"S and I", B, LIBFAX_LINE_G3, 254, Parts("555").F1('S', "12").F2('I', "3"), "555S12I3", 8, 0},
    {"S and I", C, LIBFAX_LINE_G3, 254, Parts("555").F1('S', "12").F2('I', "3"), "555S12I3", 8, 0},
    {"order of the pieces", C, LIBFAX_LINE_IG3, 254,
     Parts("555").F1('S', "1").F2('I', "2").F3('P', "3").F4('W', "4").G1('/', "5").G2('U', "6"),
     "555U6/5S1I2P3W4", 15, 0},
    {"order of the pieces, S and P together", B, LIBFAX_LINE_IG3, 254,
     Parts("555").F1('S', "1").F2('I', "2").F3('P', "3").F4('W', "4").G1('/', "5").G2('U', "6"),
     "555U6/5S1I2P3W4", 15, FAX_INVALID_COBINATION},
    {"S from slot 3, P from slot 1", C, LIBFAX_LINE_G3, 254, Parts("555").F1('P', "1").F3('S', "2"), "555S2P1", 7, 0},
    {"I from slot 4, W from slot 2", C, LIBFAX_LINE_G3, 254,
     Parts("555").F1('P', "1").F2('W', "2").F3('S', "3").F4('I', "4"), "555S3I4P1W2", 11, 0},
    {"slot 1 wins over slot 3", C, LIBFAX_LINE_G3, 254, Parts("555").F1('S', "1").F3('S', "2"), "555S1", 5, 0},
    {"empty slot 1 hides slot 3", B, LIBFAX_LINE_G3, 254, Parts("555").F1('S', "").F3('S', "7"), "555", 3, 0},
    {"S and P together", B, LIBFAX_LINE_G3, 254, Parts("555").F1('S', "1").F3('P', "2"), "555S1P2", 7, FAX_INVALID_COBINATION},
    {"S and P together", C, LIBFAX_LINE_G3, 254, Parts("555").F1('S', "1").F3('P', "2"), "555S1P2", 7, 0},
    {"lone I is written and reported", B, LIBFAX_LINE_G3, 254, Parts("555").F2('I', "3"), "555I3", 3,
     FAX_INVALID_DATA | FAX_INVALID_COBINATION},
    {"code without its letter stops the build", B, LIBFAX_LINE_IG3, 254, Parts("555").G1(0, "12").F1('S', "1"), "555", 254,
     FAX_ILLEGAL_USE},
    {"code without its letter stops the build", C, LIBFAX_LINE_IG3, 254, Parts("555").G2(0, "12").G1('/', "1"), "555", 254,
     FAX_ILLEGAL_USE},
    {"stray G4 letter", B, LIBFAX_LINE_G3, 254, Parts("555").G2('X', "5"), "555X5", 3, FAX_INVALID_DATA},
    {"G4 letter without code", C, LIBFAX_LINE_IG3, 254, Parts("555").G2('U', "").G1('/', ""), "555", 3, 0},
    {"empty parts", B, LIBFAX_LINE_G3, 254, Parts(""), "", 0, FAX_ILLEGAL_USE},
    {"no number", B, LIBFAX_LINE_G3, 254, Parts("").F1('S', "1"), "S1", 0, FAX_INVALID_DATA},
    // Character tests of the builder; the parse stage then reports the position.
    {"bad number character", B, LIBFAX_LINE_G3, 254, Parts("55a5"), "55a5", 2, FAX_INVALID_DATA},
    {"bad code in an unused slot", B, LIBFAX_LINE_G3, 254, Parts("555").F3(0, "x"), "555", 254, FAX_INVALID_DATA},
    {"hyphen in a / code", C, LIBFAX_LINE_IG3, 254, Parts("555").G1('/', "1-2"), "555/1-2", 5, FAX_INVALID_DATA},
    {"space in a U code", C, LIBFAX_LINE_IG3, 254, Parts("555").G2('U', "1 2"), "555U1 2", 5, FAX_INVALID_DATA},
    {"space in an address", B, LIBFAX_LINE_SIP, 254, Parts("sip:a b"), "sip:a b", 5, FAX_INVALID_DATA},
    // IP lines: one ^ before the first code letter.
    {"address with S", B, LIBFAX_LINE_SIP, 254, Parts("sip:555").F1('S', "12"), "sip:555^S12", 11, 0},
    {"address with both pairs", C, LIBFAX_LINE_H323, 254,
     Parts("a@b").F1('S', "1").F2('I', "2").F3('P', "3").F4('W', "4"), "a@b^S1I2P3W4", 12, 0},
    {"U on an IP line", B, LIBFAX_LINE_SIP, 254, Parts("555").G2('U', "1"), "555^U1", 4, FAX_LINE_EXT_MISSMATCH},
    {"/ and S on an IP line", B, LIBFAX_LINE_H323, 254, Parts("sip:x").G1('/', "1").F1('S', "2"), "sip:x^/1S2", 6,
     FAX_LINE_EXT_MISSMATCH},
    {"stray letter never takes the ^", B, LIBFAX_LINE_SIP, 254, Parts("555").G1('Q', "1").F1('S', "2"), "555Q1^S2", 128,
     FAX_INVALID_DATA},
    {"caret in the address leaves the dial code", B, LIBFAX_LINE_SIP, 254, Parts("555^S1"), "555", kUntouched,
     FAX_INVALID_DATA, "555"},
    {"caret in the address, old string reparsed", C, LIBFAX_LINE_H323, 254, Parts("a^S1"), "55 5", 2,
     FAX_INVALID_DATA, "55 5"},
    // Length bounds.
    {"number longer than M", B, LIBFAX_LINE_G3, 10, Parts(Digits(11)), Digits(11), 10, FAX_LENGTH_TOO_LONG | FAX_FAX_CODE_OVER},
    {"number longer than M", C, LIBFAX_LINE_G3, 10, Parts(Digits(11)), Digits(11), 10, FAX_LENGTH_TOO_LONG | FAX_FAX_CODE_OVER},
    {"code past M, within M + 42", B, LIBFAX_LINE_G3, 10, Parts("555").F1('S', Digits(12)), "555S" + Digits(12), 10,
     FAX_LENGTH_TOO_LONG | FAX_ERR__PATTERN_1},
    {"code past M, no bound", C, LIBFAX_LINE_G3, 10, Parts("555").F1('S', Digits(12)), "555S" + Digits(12), 16,
     FAX_ERR__PATTERN_1},
    {"cut at M + 42", B, LIBFAX_LINE_IG3, 10, Parts("555").G2('U', Digits(110)).G1('/', "5"), "555U" + Digits(48), 10,
     FAX_LENGTH_TOO_LONG | FAX_ERR__PATTERN_3 | FAX_ERR__PATTERN_4},
    {"no cut without the bound", C, LIBFAX_LINE_IG3, 10, Parts("555").G2('U', Digits(110)).G1('/', "5"),
     "555U" + Digits(110) + "/5", 116, FAX_ERR__PATTERN_3 | FAX_ERR__PATTERN_4},
    {"letter that just fits", B, LIBFAX_LINE_G3, 4, Parts("555").F1('S', "1"), "555S1", 4, FAX_LENGTH_TOO_LONG | FAX_ERR__PATTERN_1},
    {"cut at 349", C, LIBFAX_LINE_IG3, 400, FullWidthParts(), kFullWidthCut, 400,
     FAX_LENGTH_TOO_LONG | FAX_G4CODE_CODE2_OVER},
    {"cut at 349 below M + 42", B, LIBFAX_LINE_IG3, 400, FullWidthParts(), kFullWidthCut, 400,
     FAX_LENGTH_TOO_LONG | FAX_G4CODE_CODE2_OVER | FAX_INVALID_COBINATION},
    {"unterminated code read within its width", B, LIBFAX_LINE_G3, 254, Parts("555").F1('S', Digits(21)).F2('I', "3"),
     "555S" + Digits(21) + "I3", 27, FAX_FCODE_CODE1_OVER},
};
// Registers one test for each row, so a failing row does not stop the others.
INSTANTIATE_TEST_SUITE_P(Builds, BuildTest, ::testing::ValuesIn(kBuilds));

TEST_F(DialStrTest, TooLongNumberLeavesLengthZeroBeforeTheParse) {
  // The old text and the marker length show that the builder really replaces both.
  DialCode dial = Dial("old", kUntouched);
  // Calls the builder alone, without the parse. The 11 digits exceed M 10, so only the length flag
  // comes back. The same number through LibfaxSetDialStr gives length 10 and FAX_FAX_CODE_OVER as
  // well, as the table above shows.
  EXPECT_FLAGS(FAX_LENGTH_TOO_LONG, BuildDialStr(&dial, Parts(Digits(11)).F1('S', "1"), 10, LIBFAX_LINE_G3, FAX_BUILD_STR));
  EXPECT_EQ(0, dial.DialLength);
  EXPECT_EQ(Digits(11), Text(dial.DialNumber)) << "the number is copied, no code follows";

  // A build that stops on a code without letter keeps M, then the parse overrides it.
  dial = Dial("", kUntouched);
  // The U slot has a code but no letter, so the build stops right after the number with M, here
  // 20, as the length.
  EXPECT_FLAGS(FAX_ILLEGAL_USE, BuildDialStr(&dial, Parts("555").G2(0, "1"), 20, LIBFAX_LINE_G4, FAX_CHK_FAX_CODE));
  EXPECT_EQ(20, dial.DialLength);
}

// Tests the length rule on its own: a piece is cut at the smaller of M + 42 and 349 in build mode,
// and at 349 alone when checking codes. The flag is set as soon as the total passes M in build
// mode, even if nothing is cut.
TEST_F(DialStrTest, AppendPieceBoundsEveryPiece) {
  struct Row {
    const char* what;
    LibfaxMode mode;
    uint16_t max;
    // Length of the text already in the field. It may lie beyond M + 42, and then it must not be
    // shortened.
    size_t before;
    size_t piece;
    size_t after;
    LibfaxResult flags;
  } rows[] = {
      {"fits", FAX_BUILD_STR, 10, 5, 5, 10, 0},
      {"past M, kept within M + 42", FAX_BUILD_STR, 10, 5, 6, 11, FAX_LENGTH_TOO_LONG},
      {"cut at M + 42", FAX_BUILD_STR, 10, 50, 5, 52, FAX_LENGTH_TOO_LONG},
      {"nothing once at M + 42", FAX_BUILD_STR, 10, 52, 3, 52, FAX_LENGTH_TOO_LONG},
      {"nothing beyond M + 42", FAX_BUILD_STR, 10, 60, 1, 60, FAX_LENGTH_TOO_LONG},
      {"M + 42 beyond the field", FAX_BUILD_STR, 330, 340, 20, 349, FAX_LENGTH_TOO_LONG},
      {"no bound when checking codes", FAX_CHK_FAX_CODE, 10, 50, 100, 150, 0},
      {"checking codes, cut at 349", FAX_CHK_FAX_CODE, 10, 345, 10, 349, FAX_LENGTH_TOO_LONG},
      {"checking codes, full", FAX_CHK_FAX_CODE, 10, 349, 1, 349, FAX_LENGTH_TOO_LONG},
      {"exactly 349", FAX_CHK_FAX_CODE, 10, 339, 10, 349, 0},
  };
  // Longer than any piece length in the table. Nothing ends the text at row.piece, so AppendPiece
  // has to go by the length it is given.
  const std::string piece(200, '7');
  for (const Row& row : rows) {
    DialCode dial = Dial(std::string(row.before, '5'));
    EXPECT_FLAGS(row.flags, AppendPiece(&dial, piece.data(), row.piece, row.max, row.mode)) << row.what;
    // The old text is all fives and the new piece all sevens, so the comparison shows exactly how
    // much was added. In the row with 50 characters before and M 10, only two of the five sevens
    // fit below 52.
    EXPECT_EQ(std::string(row.before, '5') + std::string(row.after - row.before, '7'), Text(dial.DialNumber))
        << row.what;
  }
}

// The order of the two letters does not matter, and other codes may stand between them. On IP
// lines only the part after the ^ counts: "aP^P2" has a P on both sides but no S, so it passes.
TEST_F(DialStrTest, SubAndPollTogetherAreRefusedInBuiltStrings) {
  struct Row {
    LibfaxLineType line;
    const char* text;
    LibfaxResult flags;
  } rows[] = {
      {LIBFAX_LINE_G3, "555S1P2", FAX_INVALID_COBINATION},
      {LIBFAX_LINE_G3, "555P2", 0},
      {LIBFAX_LINE_IG3, "5P1U2S3", FAX_INVALID_COBINATION},
      {LIBFAX_LINE_SIP, "Sam.Pole^S1", 0},          // letters of the address do not count
      {LIBFAX_LINE_SIP, "SP", 0},                   // no ^, no codes
      {LIBFAX_LINE_H323, "a^S1P2", FAX_INVALID_COBINATION},
      {LIBFAX_LINE_H323, "aP^P2", 0},
  };
  for (const Row& row : rows) {
    EXPECT_FLAGS(row.flags, CheckSubPollCombination(row.line, Dial(row.text))) << row.text;
  }
}

// The built string is still checked when there is no dial code to receive it. S and P together are
// refused in build mode, and the same parts pass when only the codes are checked.
TEST_F(DialStrTest, BuildWorksWithoutDialCodeOrEnableInfo) {
  FaxCode fax = Parts("555").F1('S', "1").F3('P', "2");
  EXPECT_FLAGS(FAX_INVALID_COBINATION, LibfaxSetDialStr(FAX_BUILD_STR, 254, LIBFAX_LINE_G3, nullptr, &fax, nullptr));
  EXPECT_FLAGS(0, LibfaxSetDialStr(FAX_CHK_FAX_CODE, 254, LIBFAX_LINE_G3, nullptr, &fax, nullptr));
}

TEST_F(DialStrTest, BuildFillsEnableInfoFromTheBuiltString) {
  DialCode dial{};
  FaxCode fax = Parts("555").F1('S', "12");
  // Starts at zero, so the bits compared below come from the call.
  EnableInfo enable{};
  EXPECT_FLAGS(0, LibfaxSetDialStr(FAX_BUILD_STR, 254, LIBFAX_LINE_G3, &dial, &fax, &enable));
  // Both masks are compared for equality, so a surplus bit fails as well as a missing one. The S
  // code rules out the G4 line and leaves the other lines enabled.
  EXPECT_EQ(line_bits::kAll & ~line_bits::g4, enable.EnableLine);
  EXPECT_EQ(EXT_SET_FSID | EXT_SET_FSEP, enable.EnableCode);
}

}  // namespace
}  // namespace dialtest
