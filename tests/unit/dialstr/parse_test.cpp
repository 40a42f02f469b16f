// Taking dial strings apart: the number scan, the code scan, fault flags and
// their positions, and EnableLine.

#include "helpers.h"

namespace dialtest {
namespace {

// Drives LibfaxSetDialStr, mostly in FAX_PARSE_STR mode, and checks the result flags, the position
// left in DialLength, the parts in FaxCode and the mask in EnableLine. Four tables of rows feed
// one parameterised body, which runs each row on fresh records. The free-standing tests cover what
// a row cannot express: a second call after a first, raw bytes behind a terminator, a field
// without one, and the difference between parsing and checking. DialLength goes in as kUntouched
// where a test must tell a written position from one left alone.
constexpr int kKeep = -1;  // DialLength keeps the caller's value
constexpr uint32_t kAllLines = line_bits::kAll;
constexpr uint32_t kNoG4 = line_bits::kAll & ~line_bits::g4;
// Expected once a / or U code has been taken. Where a text has both kinds the masks intersect:
// kNoG4 & kG4Only leaves ig3 | ig3_ext, which rows such as "55S1/2" spell out.
constexpr uint32_t kG4Only = line_bits::ig3 | line_bits::ig3_ext | line_bits::g4;
// Expected on an IP line whose address holds characters that a plain number cannot, such as
// "sip:555". An address of number characters alone, such as "T03-45#", keeps kAllLines.
constexpr uint32_t kIpOnly = line_bits::sip | line_bits::h323;

struct ParseCase {
  const char* what;
  LibfaxLineType line;
  std::string text;
  LibfaxResult flags;
  // Zero-based index of the first fault that records one. Later faults add their flags but do not
  // move it: "555S1xP2P3" stays at 5 for the x although the repeated P stands at 8. It is an int
  // so that -1 cannot collide with a real uint16_t position.
  int position;          // expected DialLength, or kKeep
  std::string view;      // the FaxCode, see View(); "*": not checked
  uint32_t enable_line;
  // Kept last so that rows may leave it out; only rows about the length limit pass their own
  // value.
  uint16_t max = 254;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. Without it a failing row would be reported as a dump of the struct's bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.what; }

class ParseTest : public DialStrTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ParseTest, FlagsPositionPartsAndLines) {
  const ParseCase& c = GetParam();
  DialCode dial = Dial(c.text, kUntouched);
  FaxCode fax;
  // 0x5A is 'Z', so an uncleared slot shows up in View() as a run of Z where the row expects ".".
  // Rows with view "*" do not look at this.
  std::memset(&fax, 0x5A, sizeof fax);  // the parse must clear what it does not fill
  // Starts with every bit set, so a narrowed mask such as kNoG4 can match only if the call stored
  // it.
  EnableInfo enable{0xFFFFFFFF, 0xFFFFFFFF};

  const LibfaxResult r = LibfaxSetDialStr(FAX_PARSE_STR, c.max, c.line, &dial, &fax, &enable);

  EXPECT_FLAGS(c.flags, r);
  // For kKeep the expected value is the kUntouched that Dial() put in, which proves that no
  // position was written; an expected 0 is therefore a real result, as for the empty text.
  EXPECT_EQ(c.position == kKeep ? kUntouched : c.position, dial.DialLength);
  if (c.view != "*") {
    EXPECT_EQ(c.view, View(fax));
  }
  EXPECT_EQ(c.enable_line, enable.EnableLine) << std::hex << enable.EnableLine;
  EXPECT_EQ(c.text, Text(dial.DialNumber)) << "the dial string is input only";
}

// Faults in the leading number. The position is the index of the offending character, and what
// stands before it is still delivered: "55I45" gives 2 and "55". When the limit is passed, the
// position equals the limit, the index of the first character too many: 11 digits with a maximum
// of 10 give 10. One character can raise two flags, as the x in "1234x" does with a maximum of 4.
// EnableLine stays at kAllLines throughout, since no code is taken.
const ParseCase kNumberScan[] = {
    {"plain number", LIBFAX_LINE_G3, "555", 0, kKeep, "555|.|.|.|.|.|.", kAllLines},
    {"every number character", LIBFAX_LINE_G3, "T03-45#*t", 0, kKeep, "T03-45#*t|.|.|.|.|.|.", kAllLines},
    {"empty text", LIBFAX_LINE_G3, "", FAX_ILLEGAL_USE, 0, "|.|.|.|.|.|.", kAllLines},
    {"code letter first", LIBFAX_LINE_G3, "S12", FAX_INVALID_DATA, 0, "*", kAllLines},
    {"code letter last", LIBFAX_LINE_G3, "555S", FAX_INVALID_DATA | FAX_EXTCODE_NONE, 3, "555|.|.|.|.|.|.", kAllLines},
    {"lone letter", LIBFAX_LINE_IG3, "U", FAX_INVALID_DATA | FAX_EXTCODE_NONE, 0, "*", kAllLines},
    {"I in the number", LIBFAX_LINE_G3, "55I45", FAX_INVALID_DATA | FAX_INVALID_COBINATION, 2, "55|.|.|.|.|.|.", kAllLines},
    {"W in the number", LIBFAX_LINE_G3, "5W", FAX_INVALID_DATA | FAX_INVALID_COBINATION, 1, "*", kAllLines},
    {"bad character", LIBFAX_LINE_G3, "55x5", FAX_INVALID_DATA, 2, "55|.|.|.|.|.|.", kAllLines},
    {"byte above 0x7F", LIBFAX_LINE_G3, "55\xE9", FAX_INVALID_DATA, 2, "*", kAllLines},
    {"lower-case code letter", LIBFAX_LINE_G3, "555s12", FAX_INVALID_DATA, 3, "*", kAllLines},
    {"number at the maximum", LIBFAX_LINE_G3, "1234567890", 0, kKeep, "*", kAllLines, 10},
    {"number past the maximum", LIBFAX_LINE_G3, "12345678901", FAX_FAX_CODE_OVER, 10, "1234567890|.|.|.|.|.|.", kAllLines, 10},
    {"bad character past the maximum", LIBFAX_LINE_G3, "1234x", FAX_INVALID_DATA | FAX_FAX_CODE_OVER, 4, "*", kAllLines, 4},
    {"maximum 0", LIBFAX_LINE_G3, "5", FAX_FAX_CODE_OVER, 0, "*", kAllLines, 0},
};
// Instances are named by their index in the table, so inserting a row renumbers the ones after it;
// the text from PrintTo is the steadier way to identify a case.
INSTANTIATE_TEST_SUITE_P(NumberScan, ParseTest, ::testing::ValuesIn(kNumberScan));

const ParseCase kCodeScan[] = {
    {"S and I", LIBFAX_LINE_G3, "03S12I34", 0, kKeep, "03|S12|I34|.|.|.|.", kNoG4},
    {"W after S goes to slot 4 and lacks its P", LIBFAX_LINE_G3, "03S12W34", FAX_INVALID_COBINATION, 5, "03|S12|.|.|W34|.|.", kNoG4},
    {"both pairs, polling first", LIBFAX_LINE_G3, "03P1S2I3W4", 0, kKeep, "03|P1|W4|S2|I3|.|.", kNoG4},
    {"I after P goes to slot 4 and lacks its S", LIBFAX_LINE_G3, "03P1I2", FAX_INVALID_COBINATION, 4, "03|P1|.|.|I2|.|.", kNoG4},
    {"P repeated", LIBFAX_LINE_G3, "03S1P2P3", FAX_FCODE_SUB_OR_SEP_DOUBLE, 6, "03|S1|.|P3|.|.|.", kNoG4},
    {"S repeated right away", LIBFAX_LINE_G3, "03S12S345", FAX_FCODE_SUB_OR_SEP_DOUBLE, 5, "03|S12|.|S345|.|.|.", kNoG4},
    {"repeated slot starts clean", LIBFAX_LINE_G3, "03S1P22P3", FAX_FCODE_SUB_OR_SEP_DOUBLE, 7, "03|S1|.|P3|.|.|.", kNoG4},
    {"second S/P letter last", LIBFAX_LINE_G3, "03S12P", FAX_EXTCODE_NONE, 5, "03|S12|.|P|.|.|.", kNoG4},
    {"I repeated", LIBFAX_LINE_G3, "555S1I2I3", FAX_FCODE_SID_OR_PWD_DOUBLE | FAX_INVALID_COBINATION, 7, "555|S1|I2|.|I3|.|.", kNoG4},
    {"third I/W replaces slot 4", LIBFAX_LINE_G3, "03S1I2P3W4I5", FAX_FCODE_SID_OR_PWD_DOUBLE | FAX_INVALID_COBINATION, 10, "03|S1|I2|P3|I5|.|.", kNoG4},
    {"letter right after a letter", LIBFAX_LINE_G3, "03SI5", FAX_EXTCODE_NONE, 3, "03|S|I5|.|.|.|.", kNoG4},
    {"two S/P letters in a row", LIBFAX_LINE_G3, "55SP1", FAX_EXTCODE_NONE, 3, "55|S|.|P1|.|.|.", kNoG4},
    {"I last", LIBFAX_LINE_G3, "55S1I", FAX_EXTCODE_NONE, 4, "55|S1|I|.|.|.|.", kNoG4},
    {"space in an F-code", LIBFAX_LINE_G3, "555S1 2", 0, kKeep, "555|S1 2|.|.|.|.|.", kNoG4},
    {"hyphen in an F-code is kept and flagged", LIBFAX_LINE_G3, "555S1-2", FAX_INVALID_DATA, 5, "555|S1-2|.|.|.|.|.", kNoG4},
    {"flags of the code part accumulate", LIBFAX_LINE_G3, "555S1xP2P3", FAX_INVALID_DATA | FAX_FCODE_SUB_OR_SEP_DOUBLE, 5, "555|S1x|.|P3|.|.|.", kNoG4},
    {"S code of 20", LIBFAX_LINE_G3, "555S" + Digits(20), 0, kKeep, "*", kNoG4},
    {"S code of 21 stops, no position", LIBFAX_LINE_G3, "555S" + Digits(21), FAX_FCODE_CODE1_OVER, kKeep, "555|S" + Digits(20) + "|.|.|.|.|.", kNoG4},
    {"length stop keeps an earlier position", LIBFAX_LINE_G3, "55S1P2P" + Digits(21), FAX_FCODE_SUB_OR_SEP_DOUBLE | FAX_FCODE_CODE1_OVER, 6, "*", kNoG4},
    {"I code of 21", LIBFAX_LINE_G3, "555S1I" + Digits(21), FAX_FCODE_CODE2_OVER, kKeep, "*", kNoG4},
    {"/ code of 19", LIBFAX_LINE_G4, "555/" + Digits(19), 0, kKeep, "*", kG4Only},
    {"/ code of 20", LIBFAX_LINE_G4, "555/" + Digits(20), FAX_G4CODE_CODE1_OVER, kKeep, "*", kG4Only},
    {"U code of 110", LIBFAX_LINE_G4, "555U" + Digits(110), 0, kKeep, "*", kG4Only},
    {"U code of 111", LIBFAX_LINE_G4, "555U" + Digits(111), FAX_G4CODE_CODE2_OVER, kKeep, "*", kG4Only},
    {"hyphen in a U code", LIBFAX_LINE_IG3, "555U1-2", 0, kKeep, "555|.|.|.|.|.|U1-2", kG4Only},
    {"hyphen in a / code", LIBFAX_LINE_IG3, "555/1-2", FAX_INVALID_DATA, 5, "555|.|.|.|.|/1-2|.", kG4Only},
    {"U then / in parse mode", LIBFAX_LINE_G4, "55U34/12", 0, kKeep, "55|.|.|.|.|/12|U34", kG4Only},
    {"/ then U in parse mode", LIBFAX_LINE_G4, "55/12U34", 0, kKeep, "55|.|.|.|.|/12|U34", kG4Only},
    {"second /", LIBFAX_LINE_IG3, "55/1/2", FAX_INVALID_COBINATION, 4, "55|.|.|.|.|/2|.", kG4Only},
    {"second U right after the first", LIBFAX_LINE_IG3, "55UU1", FAX_EXTCODE_NONE | FAX_INVALID_COBINATION, 3, "55|.|.|.|.|.|U1", kG4Only},
    {"/ on a G3 line", LIBFAX_LINE_G3, "55/12", FAX_LINE_EXT_MISSMATCH, 2, "55|.|.|.|.|/12|.", kG4Only},
    {"U on a G3 line", LIBFAX_LINE_G3_2_EXT, "55U12", FAX_LINE_EXT_MISSMATCH, 2, "*", kG4Only},
    {"S on a G4 line", LIBFAX_LINE_G4, "55S1/2", FAX_LINE_EXT_MISSMATCH, 2, "55|S1|.|.|.|/2|.", line_bits::ig3 | line_bits::ig3_ext},
    {"S after / is not end-tested", LIBFAX_LINE_IG3, "55/12S", 0, kKeep, "55|S|.|.|.|/12|.", line_bits::ig3 | line_bits::ig3_ext},
    {"all codes on IG3", LIBFAX_LINE_IG3_EXT, "5U6/5S1I2P3W4", 0, kKeep, "5|S1|I2|P3|W4|/5|U6", line_bits::ig3 | line_bits::ig3_ext},
    {"caret in a G3 number", LIBFAX_LINE_G3, "555^S1", FAX_INVALID_DATA, 3, "*", kAllLines},
};
// The length rows sit on both sides of each limit: 20 characters for S and I, 19 for /, 110 for U.
// One more raises the OVER flag and ends the scan without recording a position, so DialLength
// keeps either the caller's value or an earlier fault.
INSTANTIATE_TEST_SUITE_P(CodeScan, ParseTest, ::testing::ValuesIn(kCodeScan));

const ParseCase kIpLines[] = {
    {"address with codes", LIBFAX_LINE_SIP, "sip:555^S12", 0, kKeep, "sip:555|S12|.|.|.|.|.", kIpOnly},
    {"code letters inside the address", LIBFAX_LINE_H323, "Sam.Pole@example.com", 0, kKeep, "Sam.Pole@example.com|.|.|.|.|.|.", kIpOnly},
    {"digits only keep every line", LIBFAX_LINE_SIP, "T03-45#", 0, kKeep, "T03-45#|.|.|.|.|.|.", kAllLines},
    {"both pairs after the caret", LIBFAX_LINE_SIP, "a^S1I2P3W4", 0, kKeep, "a|S1|I2|P3|W4|.|.", kIpOnly},
    {"no address", LIBFAX_LINE_SIP, "^S12", FAX_INVALID_DATA, 1, "|.|.|.|.|.|.", kAllLines},
    {"no address, nothing after the letter", LIBFAX_LINE_SIP, "^S", FAX_INVALID_DATA | FAX_EXTCODE_NONE, 1, "*", kAllLines},
    {"nothing after the letter", LIBFAX_LINE_SIP, "555^S", FAX_INVALID_DATA | FAX_EXTCODE_NONE, 4, "555|.|.|.|.|.|.", kAllLines},
    {"nothing after the caret", LIBFAX_LINE_SIP, "555^", FAX_INVALID_DATA | FAX_EXTCODE_NONE, 4, "*", kAllLines},
    {"U after the caret", LIBFAX_LINE_SIP, "555^U5", FAX_LINE_EXT_MISSMATCH, 4, "*", kAllLines},
    {"/ after the caret", LIBFAX_LINE_H323, "555^/5", FAX_LINE_EXT_MISSMATCH, 4, "*", kAllLines},
    {"I after the caret", LIBFAX_LINE_SIP, "555^I5", FAX_INVALID_DATA, 4, "*", kAllLines},
    {"bad address character", LIBFAX_LINE_SIP, "55|5", FAX_INVALID_DATA, 2, "55|.|.|.|.|.|.", kAllLines},
    {"failed scan keeps every line", LIBFAX_LINE_SIP, "sip:5 5", FAX_INVALID_DATA, 5, "*", kAllLines},
    {"bad code character", LIBFAX_LINE_SIP, "a^S1a", FAX_INVALID_DATA, 4, "a|S1a|.|.|.|.|.", kIpOnly},
    {"second caret is a code character", LIBFAX_LINE_SIP, "a^S1^P2", FAX_INVALID_DATA, 4, "a|S1^|.|P2|.|.|.", kIpOnly},
    {"address of 128", LIBFAX_LINE_SIP, Digits(128), 0, kKeep, "*", kAllLines},
    {"address of 129 on a 254 call", LIBFAX_LINE_H323, Digits(129), FAX_FAX_CODE_OVER, 128, "*", kAllLines},
};
INSTANTIATE_TEST_SUITE_P(IpLines, ParseTest, ::testing::ValuesIn(kIpLines));

// Numbers longer than tel_number holds are possible when the maximum length
// is above 128. The field keeps the first 128 characters; the codes and the
// length checks still see the whole number.
const ParseCase kLongNumbers[] = {
    {"129 digits", LIBFAX_LINE_G3, Digits(129), 0, kKeep, Digits(128) + "|.|.|.|.|.|.", kAllLines},
    {"200 digits with codes", LIBFAX_LINE_G3, Digits(200) + "S12I3", 0, kKeep, Digits(128) + "|S12|I3|.|.|.|.", kNoG4},
    {"pattern uses the whole number: fits", LIBFAX_LINE_G3, Digits(250) + "S12", 0, kKeep, "*", kNoG4},
    {"pattern uses the whole number: too long", LIBFAX_LINE_G3, Digits(251) + "S12", FAX_ERR__PATTERN_1, kKeep, "*", kNoG4},
    {"past the maximum", LIBFAX_LINE_G3, Digits(255), FAX_FAX_CODE_OVER, 254, Digits(128) + "|.|.|.|.|.|.", kAllLines},
    {"bad character at 200", LIBFAX_LINE_G3, Digits(200) + "x", FAX_INVALID_DATA, 200, "*", kAllLines},
    {"G4 code after a long number", LIBFAX_LINE_G4, Digits(230) + "/12U3", 0, kKeep, Digits(128) + "|.|.|.|.|/12|U3", kG4Only},
};
INSTANTIATE_TEST_SUITE_P(LongNumbers, ParseTest, ::testing::ValuesIn(kLongNumbers));

TEST_F(DialStrTest, LongNumberNeverSpillsOutOfTelNumber) {
  DialCode dial = Dial(Digits(254));
  FaxCode fax;
  // Zeroed first, so that any digit found in the Fcode fields below must have come from this call.
  std::memset(&fax, 0, sizeof fax);
  EnableInfo enable{};
  EXPECT_FLAGS(0, LibfaxSetDialStr(FAX_PARSE_STR, 254, LIBFAX_LINE_G3, &dial, &fax, &enable));
  EXPECT_EQ(0, fax.tel_number[128]) << "tel_number stays terminated within its width";
  EXPECT_EQ(0, fax.Fcode.Mode1);
  EXPECT_EQ("", Text(fax.Fcode.Code1));
  EXPECT_EQ(0u, enable.EnableCode) << "a number of 254 leaves no room for codes";
}

TEST_F(DialStrTest, RepeatedLetterLeavesNoStaleTail) {
  // The caller's record holds nothing past a terminator once a slot is taken over again.
  DialCode dial = Dial("03S1P222P3U12345U6");
  FaxCode fax;
  std::memset(&fax, 0x5A, sizeof fax);
  LibfaxSetDialStr(FAX_PARSE_STR, 254, LIBFAX_LINE_IG3, &dial, &fax, nullptr);
  // The remaining elements are zero, and memcmp covers the full width. The "22" left from P222, or
  // the "2345" from U12345, would be caught here, whereas Text() stops at the terminator and would
  // miss it.
  const char code3[kFcodeSize] = {'3'};
  const char uui[kUuiSize] = {'6'};
  EXPECT_EQ(0, std::memcmp(fax.Fcode.Code3, code3, sizeof code3));
  EXPECT_EQ(0, std::memcmp(fax.G4code.Code2, uui, sizeof uui));
}

TEST_F(DialStrTest, PriorityRuleHoldsOnlyWhenCheckingDialStrings) {
  struct Row {
    // Both modes get the same text with / ahead of U. Only the checking mode refuses it, and the
    // lines it reports are the same as when parsing.
    LibfaxMode mode;
    LibfaxResult flags;
  } rows[] = {{FAX_CHK_DIAL_STR, FAX_ILLEGAL_PRIORITY}, {FAX_PARSE_STR, 0}};
  for (const Row& row : rows) {
    DialCode dial = Dial("55/12U34", kUntouched);
    FaxCode fax{};
    EnableInfo enable{};
    EXPECT_FLAGS(row.flags, LibfaxSetDialStr(row.mode, 254, LIBFAX_LINE_G4, &dial, &fax, &enable));
    EXPECT_EQ(kUntouched, dial.DialLength) << "the priority stop records no position";
    EXPECT_EQ(kG4Only, enable.EnableLine);
  }
  // The opposite order, U ahead of /, satisfies the rule, so the checking mode accepts it.
  DialCode dial = Dial("55U34/12");
  EXPECT_FLAGS(0, LibfaxSetDialStr(FAX_CHK_DIAL_STR, 254, LIBFAX_LINE_G4, &dial, nullptr, nullptr));

  // The stop comes before the pattern checks and keeps an earlier position.
  dial = Dial("55S1S2/3U4", kUntouched);
  EXPECT_FLAGS(FAX_FCODE_SUB_OR_SEP_DOUBLE | FAX_ILLEGAL_PRIORITY,
               LibfaxSetDialStr(FAX_CHK_DIAL_STR, 254, LIBFAX_LINE_IG3, &dial, nullptr, nullptr));
  // Index of the second S in "55S1S2/3U4", recorded before the scan reached the / and U that
  // caused the stop.
  EXPECT_EQ(4, dial.DialLength);
}

TEST_F(DialStrTest, ParseStateStartsAfreshOnEveryCall) {
  // A URI seen by a failed scan must not narrow the lines of the next call.
  DialCode dial = Dial("sip:x|");
  EnableInfo enable{};
  LibfaxSetDialStr(FAX_CHK_DIAL_STR, 128, LIBFAX_LINE_SIP, &dial, nullptr, &enable);
  dial = Dial("555");
  EXPECT_FLAGS(0, LibfaxSetDialStr(FAX_CHK_DIAL_STR, 128, LIBFAX_LINE_SIP, &dial, nullptr, &enable));
  EXPECT_EQ(kAllLines, enable.EnableLine);

  // Slots seen by one call do not make the next call's letters doubles.
  dial = Dial("555S1I2");
  EXPECT_FLAGS(0, LibfaxSetDialStr(FAX_CHK_DIAL_STR, 254, LIBFAX_LINE_G3, &dial, nullptr, nullptr));
  // The same record goes in twice. If slot 1 were still taken from the first call, this S would
  // count as a second one and raise FAX_FCODE_SUB_OR_SEP_DOUBLE.
  EXPECT_FLAGS(0, LibfaxSetDialStr(FAX_CHK_DIAL_STR, 254, LIBFAX_LINE_G3, &dial, nullptr, nullptr));
}

TEST_F(DialStrTest, UnterminatedDialNumberIsReadWithinItsField) {
  DialCode dial;
  // Fills the field to its last byte, leaving no terminator for the scan to find.
  std::memset(dial.DialNumber, '5', sizeof dial.DialNumber);
  dial.DialLength = kUntouched;
  EnableInfo enable{};
  // 350 characters on a line whose maximum is 254: flagged where the limit is passed.
  EXPECT_FLAGS(FAX_FAX_CODE_OVER,
               LibfaxSetDialStr(FAX_CHK_DIAL_STR, 254, LIBFAX_LINE_G3, &dial, nullptr, &enable));
  EXPECT_EQ(254, dial.DialLength);
  // With a maximum above the field's width the length limit cannot end the scan; only the bound of
  // the field itself can.
  EXPECT_FLAGS(0, LibfaxSetDialStr(FAX_CHK_DIAL_STR, 400, LIBFAX_LINE_G3, &dial, nullptr, &enable));
}

}  // namespace
}  // namespace dialtest
