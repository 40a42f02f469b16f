// The checks that close a parse: length patterns by line class, the
// IPv4-mapped IPv6 literal on IP lines, and EnableCode with its room tests.

#include "helpers.h"

namespace dialtest {
namespace {

// One row of the pattern and IPv6 tables. Its flags field holds the complete expected result, so a
// row also fails when the call reports an additional fault.
struct CheckCase {
  const char* what;
  LibfaxLineType line;
  uint16_t max;
  std::string text;
  LibfaxResult flags;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// CheckCase. With it a failing row is shown by its description rather than as a dump of bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.what; }

// Runs one text through the public check mode on a fresh DialCode whose DialLength starts as
// kUntouched. The optional position hands back DialLength after the call, so a caller can tell a
// reported fault position from a field that was left alone.
LibfaxResult Check(LibfaxLineType line, uint16_t max, const std::string& text,
                   EnableInfo* enable = nullptr, uint16_t* position = nullptr) {
  DialCode dial = Dial(text, kUntouched);
  // The FaxCode may be null in this mode; the parsed parts then stay inside the call.
  const LibfaxResult r = LibfaxSetDialStr(FAX_CHK_DIAL_STR, max, line, &dial, nullptr, enable);
  if (position) *position = dial.DialLength;
  return r;
}

// An own fixture type per table is needed because a TEST_P body runs for the instantiations of its
// own suite.
class PatternTest : public DialStrTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(PatternTest, FlagsOfTheLengthPatterns) {
  const CheckCase& c = GetParam();
  uint16_t position = 0;
  EXPECT_FLAGS(c.flags, Check(c.line, c.max, c.text, nullptr, &position));
  constexpr LibfaxResult kPatternFaults = FAX_ERR__PATTERN_1 | FAX_ERR__PATTERN_2 | FAX_ERR__PATTERN_3 |
                                          FAX_ERR__PATTERN_4 | FAX_ERR__PATTERN_5 | FAX_UNKNOWN_LINE |
                                          FAX_ILLEGAL_USE;
  // Rows with other faults are left out here, since a scan fault does write its position into
  // DialLength. Rows that expect 0 pass this condition too, so a clean check is also held to
  // leaving DialLength alone.
  if ((c.flags & ~kPatternFaults) == 0) {
    EXPECT_EQ(kUntouched, position) << "pattern faults report no position";
  }
}

// These two strings must be defined before kPatterns. Globals of one source file are initialised
// in order of definition, and the table below copies them while it is being built.
const std::string k15 = Digits(15);
const std::string k16 = Digits(16);

// Letters count as well as digits; with M = 20 a G3 pair may reach 19. 15 digits plus S123 give 19
// and fit, S1234 gives 20. In "pairs are measured apart" each pair gives 12 + 4 = 16, though the
// whole text has 20. On IP lines the limit is 127 and ^ is not counted: 120 + 7 fits, 120 + 8 does
// not. On IG3, 16 digits with /123S give 21 against 19 for the S side, while the P side sees 16 +
// 4 = 20 against 20, so PATTERN_3 stands alone.
const CheckCase kPatterns[] = {
    // G3 and IP: each F-code pair with the number, limit M - 1.
    {"S code fits", LIBFAX_LINE_G3, 20, k15 + "S123", 0},
    {"S code one too long", LIBFAX_LINE_G3, 20, k15 + "S1234", FAX_ERR__PATTERN_1},
    {"P code one too long", LIBFAX_LINE_G3_AUTO, 20, k15 + "P1234", FAX_ERR__PATTERN_2},
    {"I counts with its S", LIBFAX_LINE_G3, 20, Digits(10) + "S12I12345", 0},
    {"I counts with its S: too long", LIBFAX_LINE_G3, 20, Digits(10) + "S12I123456", FAX_ERR__PATTERN_1},
    {"W counts with its P", LIBFAX_LINE_EXT, 20, Digits(10) + "P12W1234567", FAX_ERR__PATTERN_2},
    {"pairs are measured apart", LIBFAX_LINE_G3, 20, Digits(12) + "S123P123", 0},
    {"both pairs too long", LIBFAX_LINE_G3, 20, Digits(12) + "S1234567P1234567", FAX_ERR__PATTERN_1 | FAX_ERR__PATTERN_2},
    {"IP line uses 128", LIBFAX_LINE_SIP, 20, Digits(120) + "^S123456", 0},
    {"IP line uses 128: too long", LIBFAX_LINE_H323, 254, Digits(120) + "^S1234567", FAX_ERR__PATTERN_1},
    {"G4 code on G3: a mismatch, no pattern", LIBFAX_LINE_G3, 20, k16 + "/1234", FAX_LINE_EXT_MISSMATCH},
    // IG3: the number with one F-code pair and the G4 codes.
    {"/ code alone, limit M", LIBFAX_LINE_IG3, 20, k16 + "/123", 0},
    {"/ code alone, one too long", LIBFAX_LINE_IG3, 20, k16 + "/1234", FAX_ERR__PATTERN_3 | FAX_ERR__PATTERN_4},
    {"S lowers the limit to M - 1", LIBFAX_LINE_IG3, 20, k16 + "/123S", FAX_ERR__PATTERN_3},
    {"S code and / code", LIBFAX_LINE_IG3_EXT, 30, Digits(20) + "/12S1I2", 0},
    {"P with W and U", LIBFAX_LINE_IG3, 20, Digits(10) + "U1P1W1234", 0},
    {"P with W and U: too long", LIBFAX_LINE_IG3, 20, Digits(10) + "U1P1W12345", FAX_ERR__PATTERN_4},
    {"F-codes alone on IG3", LIBFAX_LINE_IG3, 20, k15 + "S1234", FAX_ERR__PATTERN_3},
    // G4: the number with the G4 codes, limit M.
    {"G4 fits", LIBFAX_LINE_G4, 20, k16 + "/123", 0},
    {"G4 one too long", LIBFAX_LINE_G4, 20, Digits(17) + "/123", FAX_ERR__PATTERN_5},
    {"G4 counts U and /", LIBFAX_LINE_G4, 20, Digits(10) + "U1234/12345", FAX_ERR__PATTERN_5},
    {"G4 number alone", LIBFAX_LINE_G4, 20, Digits(20), 0},
    // Beyond the line types, and patterns that never run.
    {"line type 15", 15, 254, "555", FAX_UNKNOWN_LINE | FAX_ILLEGAL_USE},
    {"highest line type value", 0xFFFFFFFF, 254, "555", FAX_UNKNOWN_LINE | FAX_ILLEGAL_USE},
    {"line type 15 with a code fault", 15, 254, "555Sx", FAX_INVALID_DATA},
    {"no pattern after a code fault", LIBFAX_LINE_G3, 20, k15 + "S1234x", FAX_INVALID_DATA},
};
INSTANTIATE_TEST_SUITE_P(Patterns, PatternTest, ::testing::ValuesIn(kPatterns));

// Calls CheckPatterns directly, which allows combinations of parts, maximum and number length that
// a dial string would not give. In the last case the given length 252 plus the two characters of
// S1 is 254, over the limit of 253, while the one-digit tel_number would have fitted easily.
TEST_F(DialStrTest, PatternOfAnUnknownLineIsTheOnlyCheckWithoutPosition) {
  const FaxCode fax = Parts("555");
  EXPECT_FLAGS(FAX_UNKNOWN_LINE | FAX_ILLEGAL_USE, CheckPatterns(16, fax, 254, 3));
  EXPECT_FLAGS(0, CheckPatterns(LIBFAX_LINE_G3, fax, 254, 3));
  // A code letter with an empty code still counts its letter.
  const FaxCode empty_sub = Parts("555").F1('S', "");
  // Three digits and the bare S make 4, which is exactly M - 1 for a maximum of 5.
  EXPECT_FLAGS(0, CheckPatterns(LIBFAX_LINE_G3, empty_sub, 5, 3));
  // With a maximum of 4 the limit drops to 3, so the same 4 characters are one too many.
  EXPECT_FLAGS(FAX_ERR__PATTERN_1, CheckPatterns(LIBFAX_LINE_G3, empty_sub, 4, 3));
  // On IG3 a second-slot code counts only beside its own first letter.
  const FaxCode sep_sid = Parts(Digits(14)).F1('P', "1").F2('I', "12345");
  // P1 brings the length to 14 + 2 = 16, within 19. The six characters of I12345 are left out
  // because no S stands in the first slot; added to the P side they would make 22.
  EXPECT_FLAGS(0, CheckPatterns(LIBFAX_LINE_IG3, sep_sid, 20, 14));
  // The same lengths with W instead of I: W belongs to P, so 14 + 2 + 6 = 22 exceeds 19 and the P
  // side fails.
  const FaxCode sep_pwd = Parts(Digits(14)).F1('P', "1").F2('W', "12345");
  EXPECT_FLAGS(FAX_ERR__PATTERN_4, CheckPatterns(LIBFAX_LINE_IG3, sep_pwd, 20, 14));
  // The number length given, not tel_number's, is measured.
  EXPECT_FLAGS(FAX_ERR__PATTERN_1, CheckPatterns(LIBFAX_LINE_G3, Parts("5").F1('S', "1"), 254, 252));
}

class Ipv6Test : public DialStrTest, public ::testing::WithParamInterface<CheckCase> {};

// The maximum is fixed at 128 here, so the max field of the rows has no influence on this test.
TEST_P(Ipv6Test, MappedAddressesAreRefused) {
  const CheckCase& c = GetParam();
  EXPECT_FLAGS(c.flags, Check(c.line, 128, c.text));
}

const CheckCase kIpv6[] = {
    {"bracketed mapped", LIBFAX_LINE_SIP, 128, "[::ffff:192.0.2.1]", FAX_INVALID_DATA},
    {"plain mapped", LIBFAX_LINE_H323, 128, "::ffff:192.0.2.1", FAX_INVALID_DATA},
    {"mapped in hex", LIBFAX_LINE_SIP, 128, "[::ffff:c000:201]", FAX_INVALID_DATA},
    {"mapped, written out", LIBFAX_LINE_SIP, 128, "0:0:0:0:0:ffff:1.2.3.4", FAX_INVALID_DATA},
    {"no closing bracket", LIBFAX_LINE_SIP, 128, "[::ffff:192.0.2.1", FAX_INVALID_DATA},
    {"text after the last bracket", LIBFAX_LINE_SIP, 128, "[::ffff:1.2.3.4]:5060", FAX_INVALID_DATA},
    {"link-local", LIBFAX_LINE_SIP, 128, "[fe80::1]", 0},
    {"loopback", LIBFAX_LINE_SIP, 128, "::1", 0},
    {"IPv4-compatible is not mapped", LIBFAX_LINE_SIP, 128, "[::192.0.2.1]", 0},
    {"other prefix", LIBFAX_LINE_SIP, 128, "[::fffe:192.0.2.1]", 0},
    {"with codes it is no address", LIBFAX_LINE_SIP, 128, "::ffff:192.0.2.1^S12", 0},
    {"empty brackets", LIBFAX_LINE_SIP, 128, "[]", 0},
    {"one character in brackets", LIBFAX_LINE_SIP, 128, "[a]", 0},
    {"a name", LIBFAX_LINE_SIP, 128, "sip:fax@example.com", 0},
};
INSTANTIATE_TEST_SUITE_P(Ipv6, Ipv6Test, ::testing::ValuesIn(kIpv6));

// Called directly, the helper answers an empty text with FAX_ILLEGAL_USE. That flag does not come
// out of the public check for "[]", which the table above expects to pass with 0.
TEST_F(DialStrTest, Ipv6CheckOfAnEmptyTextIsIllegalUse) {
  EXPECT_FLAGS(FAX_ILLEGAL_USE, CheckIpv6Literal(""));
  EXPECT_FLAGS(FAX_INVALID_DATA, CheckIpv6Literal("[::ffff:10.0.0.1]"));
}

struct EnableCase {
  const char* what;
  LibfaxLineType line;
  uint16_t max;
  std::string text;
  // The exact set of bits expected, so a code offered in excess fails the row just like a missing
  // one.
  uint32_t enable_code;
};

void PrintTo(const EnableCase& c, std::ostream* os) { *os << c.what; }

class EnableCodeTest : public DialStrTest, public ::testing::WithParamInterface<EnableCase> {};

// The result of Check is dropped on purpose: several rows hold faulty texts or an unknown line
// type, and what matters is the EnableCode that comes along with the fault.
TEST_P(EnableCodeTest, CodesThatCouldStillBeAdded) {
  const EnableCase& c = GetParam();
  EnableInfo enable{0, 0xFFFFFFFF};
  Check(c.line, c.max, c.text, &enable);
  EXPECT_EQ(c.enable_code, enable.EnableCode) << std::hex << enable.EnableCode;
}

// Each bit stands for one code letter: SUB for S, SID for I, SEP for P, PWD for W, SADR for / and
// UUI for U.
constexpr uint32_t SUB = EXT_SET_FSUB, SID = EXT_SET_FSID, SEP = EXT_SET_FSEP, PWD = EXT_SET_FPWD,
                   SADR = EXT_SET_SADR, UUI = EXT_SET_UUI;

// A code already present is no longer offered, and SID and PWD appear only once their S or P is
// there. Room is tested for a letter plus one character. On G3 with M = 254, 251 + 2 = 253 just
// fits and 252 + 2 does not. On IG3 a number of 252 leaves room for / or U, whose limit is 254,
// but not for S or P, whose limit is 253. IP lines calculate with 128, so 125 + 2 = 127 is the
// last fit. Line type 15 gives the same four bits whatever codes the text holds.
const EnableCase kEnableCodes[] = {
    {"G3 number", LIBFAX_LINE_G3, 254, "555", SUB | SEP},
    {"G3 with S", LIBFAX_LINE_G3, 254, "555S12", SID | SEP},
    {"G3 with P", LIBFAX_LINE_G3_3, 254, "555P12", SUB | PWD},
    {"G3 with S and I", LIBFAX_LINE_G3, 254, "555S12I3", SEP},
    {"G3 with everything", LIBFAX_LINE_G3, 254, "555S12I3P4W5", 0},
    {"IG3 number", LIBFAX_LINE_IG3, 254, "555", SUB | SEP | SADR | UUI},
    {"IG3 with S", LIBFAX_LINE_IG3, 254, "555S1", SID | SEP | SADR | UUI},
    {"IG3 with / and U", LIBFAX_LINE_IG3_EXT, 254, "555U2/1", SUB | SEP},
    {"G4 number", LIBFAX_LINE_G4, 254, "555", SADR | UUI},
    {"G4 with /", LIBFAX_LINE_G4, 254, "555/1", UUI},
    {"IP address", LIBFAX_LINE_SIP, 254, "sip:a@b", SUB | SEP},
    {"IP with P", LIBFAX_LINE_H323, 254, "a^P1", SUB | PWD},
    // Room tests.
    {"G3 number of M - 2", LIBFAX_LINE_G3, 254, Digits(252), 0},
    {"G3 number of M - 3", LIBFAX_LINE_G3, 254, Digits(251), SUB | SEP},
    {"IG3 number of M - 1", LIBFAX_LINE_IG3, 254, Digits(253), 0},
    {"IG3 number of M - 2", LIBFAX_LINE_IG3, 254, Digits(252), SADR | UUI},
    {"IG3 number of M - 2 with /", LIBFAX_LINE_IG3, 254, Digits(252) + "/1", 0},
    {"G4 number of M - 1", LIBFAX_LINE_G4, 254, Digits(253), 0},
    {"G4 number of M - 2", LIBFAX_LINE_G4, 254, Digits(252), SADR | UUI},
    {"IP number of 126", LIBFAX_LINE_SIP, 254, Digits(126), 0},
    {"IP number of 125", LIBFAX_LINE_SIP, 254, Digits(125), SUB | SEP},
    {"maximum 1: no room", LIBFAX_LINE_G3, 1, "5", 0},
    // EnableCode comes also with fault flags, but not after a failed number scan.
    {"after a code fault", LIBFAX_LINE_G3, 254, "555S12S3", SID | SEP},
    {"U on G3 leaves the F-code bits", LIBFAX_LINE_G3, 254, "55U1", SUB | SEP},
    {"after a failed number scan", LIBFAX_LINE_G3, 254, "55x", 0},
    {"line type 15", 15, 254, "555", SUB | SEP | SADR | UUI},
    {"line type 15 with S and /", 15, 254, "555S1/2", SUB | SEP | SADR | UUI},
};
INSTANTIATE_TEST_SUITE_P(EnableCodes, EnableCodeTest, ::testing::ValuesIn(kEnableCodes));

}  // namespace
}  // namespace dialtest
