// The entry of every mode: argument checks, which records each mode writes,
// the IP maximum, and the destination check used by the job options.

#include "helpers.h"

namespace dialtest {
namespace {

// Records filled with a pattern, to see which bytes a call wrote.
struct Records {
  DialCode dial;
  FaxCode fax;
  EnableInfo enable;
  // The pattern is neither zero nor text, so a call that clears a record or stores an empty string
  // in it is noticed as well.
  Records() {
    std::memset(&dial, 0xA5, sizeof dial);
    std::memset(&fax, 0xA5, sizeof fax);
    std::memset(&enable, 0xA5, sizeof enable);
  }
  // Compares whole records byte by byte, so a field added later is covered without a change here.
  bool Same(const Records& other) const {
    return std::memcmp(&dial, &other.dial, sizeof dial) == 0 &&
           std::memcmp(&fax, &other.fax, sizeof fax) == 0 &&
           std::memcmp(&enable, &other.enable, sizeof enable) == 0;
  }
};

// The print-out is switched on first; otherwise the empty output expected below would prove
// nothing. The refusal therefore has to come before both the report and the first write to a
// record.
TEST_F(DialStrTest, RefusedCallsWriteAndPrintNothing) {
  tev::sim::SetEnv("LIBFAX_SETDIALSTR", "1");
  // The three bools say which records are passed; a false one becomes a null pointer. No row
  // refuses a call for a missing EnableInfo, because that record is optional in these modes.
  struct Row {
    const char* what;
    LibfaxMode mode;
    bool dial, fax, enable;
  } rows[] = {
      {"mode 4", 4, true, true, true},
      {"mode 0xFFFF", 0xFFFF, true, true, true},
      {"parse without dial code", FAX_PARSE_STR, false, true, true},
      {"parse without fax code", FAX_PARSE_STR, true, false, true},
      {"check without dial code", FAX_CHK_DIAL_STR, false, true, true},
      {"build without fax code", FAX_BUILD_STR, true, false, true},
      {"check codes without fax code", FAX_CHK_FAX_CODE, true, false, true},
  };
  for (const Row& row : rows) {
    // Records are made afresh for each row, so a write in one case cannot show up as a failure in
    // the next.
    Records r;
    const Records before = r;
    testing::internal::CaptureStdout();
    const LibfaxResult result = LibfaxSetDialStr(row.mode, 254, LIBFAX_LINE_G3, row.dial ? &r.dial : nullptr,
                                                 row.fax ? &r.fax : nullptr, row.enable ? &r.enable : nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FLAGS(FAX_ILLEGAL_USE, result) << row.what;
    EXPECT_TRUE(r.Same(before)) << row.what;
    EXPECT_EQ("", out) << row.what;
  }
}

// The dial string and the FaxCode deliberately hold different content, 555S12I3 against 777 with
// P9. If a mode let its parse through to the caller, the comparison would show it at once. The
// nonzero EnableLine proves that the call did run and did write its outputs.
TEST_F(DialStrTest, EachModeWritesOnlyItsOutputs) {
  // The check modes never let the parse reach the caller's FaxCode.
  for (LibfaxMode mode : {FAX_CHK_DIAL_STR, FAX_BUILD_STR, FAX_CHK_FAX_CODE}) {
    DialCode dial = Dial("555S12I3");
    FaxCode fax = Parts("777").F1('P', "9");
    const FaxCode before = fax;
    EnableInfo enable{};
    LibfaxSetDialStr(mode, 254, LIBFAX_LINE_G3, &dial, &fax, &enable);
    EXPECT_EQ(0, std::memcmp(&fax, &before, sizeof fax)) << "mode " << mode;
    EXPECT_NE(0u, enable.EnableLine) << "mode " << mode;
  }
  // Only the parse fills it, and only the build modes write DialNumber.
  DialCode dial = Dial("555S12I3");
  FaxCode fax = Parts("777").F1('P', "9");
  // The parse has to come before the build below: it replaces 777 and P9 by the parts of the
  // string, and the build then makes the same string from them again.
  EXPECT_FLAGS(0, LibfaxSetDialStr(FAX_PARSE_STR, 254, LIBFAX_LINE_G3, &dial, &fax, nullptr));
  EXPECT_EQ("555|S12|I3|.|.|.|.", View(fax));
  EXPECT_EQ("555S12I3", Text(dial.DialNumber));
  EXPECT_FLAGS(0, LibfaxSetDialStr(FAX_BUILD_STR, 254, LIBFAX_LINE_G3, &dial, &fax, nullptr));
  EXPECT_EQ("555S12I3", Text(dial.DialNumber));
  // The build writes the length of its result, 3 + 3 + 2 = 8 characters.
  EXPECT_EQ(8, dial.DialLength);
}

// 4242 can be no position in so short a text, so its survival shows that the field was not
// written. With a fault the field becomes the zero-based index of the bad character, which is 2
// for the x in 55x.
TEST_F(DialStrTest, CleanCheckLeavesTheCallersDialLength) {
  DialCode dial = Dial("555S12", 4242);
  EXPECT_FLAGS(0, LibfaxSetDialStr(FAX_CHK_DIAL_STR, 254, LIBFAX_LINE_G3, &dial, nullptr, nullptr));
  EXPECT_EQ(4242, dial.DialLength);
  dial = Dial("55x", 4242);
  EXPECT_FLAGS(FAX_INVALID_DATA, LibfaxSetDialStr(FAX_CHK_DIAL_STR, 254, LIBFAX_LINE_G3, &dial, nullptr, nullptr));
  EXPECT_EQ(2, dial.DialLength);
}

TEST_F(DialStrTest, IpLinesAlwaysUseMaximum128) {
  // Whatever the caller gives, 13 and 14 behave as with 128.
  const std::string texts[] = {Digits(128), Digits(129), Digits(120) + "^S1234567", Digits(126), "sip:a@b^S1"};
  for (LibfaxLineType line : {LIBFAX_LINE_SIP, LIBFAX_LINE_H323}) {
    for (const std::string& text : texts) {
      // Each value is written as uint16_t because the element type of a braced list must be the
      // same throughout; plain numbers would make it int.
      for (uint16_t max : {uint16_t{0}, uint16_t{20}, uint16_t{254}, uint16_t{65535}}) {
        DialCode a = Dial(text, kUntouched), b = Dial(text, kUntouched);
        EnableInfo ea{}, eb{};
        const LibfaxResult ra = LibfaxSetDialStr(FAX_CHK_DIAL_STR, max, line, &a, nullptr, &ea);
        const LibfaxResult rb = LibfaxSetDialStr(FAX_CHK_DIAL_STR, 128, line, &b, nullptr, &eb);
        EXPECT_FLAGS(rb, ra) << text << " max " << max;
        EXPECT_EQ(b.DialLength, a.DialLength) << text << " max " << max;
        EXPECT_EQ(eb.EnableCode, ea.EnableCode) << text << " max " << max;
      }
    }
  }
  // The loops above compare two calls with each other and would also pass if both were wrong in
  // the same way. This case pins one real result.
  DialCode dial = Dial(Digits(129));
  EXPECT_FLAGS(FAX_FAX_CODE_OVER, LibfaxSetDialStr(FAX_CHK_DIAL_STR, 254, LIBFAX_LINE_SIP, &dial, nullptr, nullptr));
}

TEST_F(DialStrTest, ResultsCarryOnlyDefinedFlags) {
  // A spread of faulty inputs over every line type and mode.
  const std::string texts[] = {"", "S", "5S", "55I", "5^", "^S", "5^U1", "5/1U2/3U4", "5S1S2S3I4I5W6",
                               "5P" + Digits(30), "5U" + Digits(120), "[::ffff:1.2.3.4]", std::string(349, 'x')};
  for (LibfaxLineType line = 0; line <= 16; ++line) {
    for (const std::string& text : texts) {
      for (LibfaxMode mode : {FAX_PARSE_STR, FAX_CHK_DIAL_STR}) {
        DialCode dial = Dial(text);
        FaxCode fax;
        // Left uninitialised, yet its fields are read right after each call. The library must
        // therefore fill both fields even when the text fails at its first character.
        EnableInfo enable;
        const LibfaxResult r = LibfaxSetDialStr(mode, 254, line, &dial, &fax, &enable);
        EXPECT_EQ(0u, r & ~kAllResultFlags) << text << " line " << line;
        EXPECT_EQ(0u, enable.EnableLine & ~line_bits::kAll) << text << " line " << line;
        const uint32_t g3 = enable.EnableLine & line_bits::kG3;
        EXPECT_TRUE(g3 == 0 || g3 == line_bits::kG3) << "G3 bits go together: " << text;
        EXPECT_EQ(0u, enable.EnableCode & ~kEnableCodeAll) << text << " line " << line;
      }
    }
  }
}

// Destination numbers and library line types are separate numberings, so 2 means G4 here while the
// library's own value for G4 is 12. Numbers without a mapping of their own, negative ones and both
// ends of the range included, fall back to G3.
TEST_F(DialStrTest, DestinationLineTypesMapToLibraryLineTypes) {
  struct Row {
    int32_t destination;
    LibfaxLineType line;
  } rows[] = {
      {2, LIBFAX_LINE_G4},        {4, LIBFAX_LINE_G3_2},   {5, LIBFAX_LINE_G3_3}, {6, LIBFAX_LINE_EXT_AUTO},
      {7, LIBFAX_LINE_G3_AUTO},   {8, LIBFAX_LINE_IG3},    {9, LIBFAX_LINE_EXT},  {11, LIBFAX_LINE_SIP},
      {12, LIBFAX_LINE_H323},     {1, LIBFAX_LINE_G3},     {3, LIBFAX_LINE_G3},   {10, LIBFAX_LINE_G3},
      {13, LIBFAX_LINE_G3},       {16, LIBFAX_LINE_G3},    {0, LIBFAX_LINE_G3},   {-1, LIBFAX_LINE_G3},
      {INT32_MIN, LIBFAX_LINE_G3}, {INT32_MAX, LIBFAX_LINE_G3},
  };
  for (const Row& row : rows) EXPECT_EQ(row.line, MapDestinationLineType(row.destination)) << row.destination;
}

// The function answers 1 or 0 and gives no flags, so the rows vary one thing at a time to show
// what caused a refusal. 55/12 passes on type 2 and fails on types 3 and 10, which are checked as
// G3. On IG3, U must stand before /. A bare number may use the full 254 characters, since the M -
// 1 limit applies to numbers with F-codes.
TEST_F(DialStrTest, CheckDestinationAcceptsOnlyCleanDialStrings) {
  struct Row {
    const char* what;
    std::string text;
    int32_t destination;
    int expected;
  } rows[] = {
      {"G3 number", "0123-456#", 1, 1},
      {"G3 with codes", "555S12I3P4W5", 1, 1},
      {"empty text", "", 1, 0},
      {"bad character", "555x", 1, 0},
      {"G4 code on type 3 (checked as G3)", "55/12", 3, 0},
      {"G4 code on type 10 (checked as G3)", "55/12", 10, 0},
      {"G4 code on type 2 (G4)", "55/12", 2, 1},
      {"F-code on type 2 (G4)", "555S12", 2, 0},
      {"G4 codes on type 8 (IG3)", "55U1/2S3", 8, 1},
      {"U after / on IG3", "55/2U1", 8, 0},
      {"SIP address", "sip:fax@example.com^S12", 11, 1},
      {"IPv4-mapped address", "[::ffff:192.0.2.1]", 12, 0},
      {"long G3 number, maximum 254", Digits(254), 1, 1},
      {"G3 number past 254", Digits(255), 1, 0},
      {"350 characters", Digits(350), 1, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.expected, LibfaxCheckDestination(row.text.c_str(), 254, row.destination)) << row.what;
  }
  // The maximum is raised to 400 so that it cannot be the reason for a refusal. What is left is
  // the buffer of 350 bytes, where 349 characters and the terminator just fit.
  EXPECT_EQ(1, LibfaxCheckDestination(Digits(349).c_str(), 400, 1)) << "349 characters are copied";
  EXPECT_EQ(0, LibfaxCheckDestination(Digits(350).c_str(), 400, 1)) << "350 are refused before the check";
  EXPECT_EQ(0, LibfaxCheckDestination(nullptr, 254, 1));
}

// Destination type 3 shows up as G3, so the mapping happens before the check. A clean check leaves
// DialLength alone, so the 3 in the report is the text length that LibfaxCheckDestination has set
// beforehand.
TEST_F(DialStrTest, CheckDestinationPrintsThroughTheCheck) {
  tev::sim::SetEnv("LIBFAX_SETDIALSTR", "");
  testing::internal::CaptureStdout();
  LibfaxCheckDestination("555", 254, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, out.find("Function_Mode  = FAX_CHK_DIAL_STR\n"));
  EXPECT_NE(std::string::npos, out.find("line_type      = LIBFAX_LINE_G3(0)\n"));
  EXPECT_NE(std::string::npos, out.find("DialLength = 3\n"));
}

}  // namespace
}  // namespace dialtest
