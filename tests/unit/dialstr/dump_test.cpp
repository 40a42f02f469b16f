// The print-out on standard output, switched on by LIBFAX_SETDIALSTR.

#include "helpers.h"

namespace dialtest {
namespace {

using namespace std::string_literals;

// The rule printed above and below each section title. The byte-for-byte tests depend on its exact
// length.
const std::string kSep = "-----------------------------------------------------------\n";

// Fixture that captures what the library prints and compares it as text. The variable that
// switches the print-out on is set for each test, so a test that wants silence has to remove it
// itself.
class DumpTest : public DialStrTest {
 protected:
  // The base SetUp runs first, so the variable set here is in place when the test body starts,
  // whatever the base has prepared.
  void SetUp() override {
    DialStrTest::SetUp();
    tev::sim::SetEnv("LIBFAX_SETDIALSTR", "yes");
  }

  // The report of one call.
  static std::string Report(LibfaxMode mode, uint16_t max, LibfaxLineType line, DialCode* dial, FaxCode* fax,
                            EnableInfo* enable) {
    // GoogleTest allows one capture of standard output at a time, so each start must be paired
    // with GetCapturedStdout, which also ends it. The result flags of the call are dropped; tests
    // read them from the "Return Code" section.
    testing::internal::CaptureStdout();
    LibfaxSetDialStr(mode, max, line, dial, fax, enable);
    return testing::internal::GetCapturedStdout();
  }
  // Goes through the check mode with neither FaxCode nor EnableInfo, so the report shows what the
  // call holds itself for these two.
  static std::string CheckReport(const std::string& text, LibfaxLineType line, uint16_t max = 254) {
    DialCode dial = Dial(text);
    return Report(FAX_CHK_DIAL_STR, max, line, &dial, nullptr, nullptr);
  }
  // Takes std::string rather than const char*, so a piece may contain NUL characters and is still
  // compared in full.
  static bool Has(const std::string& report, const std::string& piece) {
    return report.find(piece) != std::string::npos;
  }
  static bool EndsWith(const std::string& report, const std::string& tail) {
    // The size test has to come first: with a tail longer than the report the unsigned subtraction
    // would wrap around, and compare would throw for a start past the end.
    return report.size() >= tail.size() && report.compare(report.size() - tail.size(), tail.size(), tail) == 0;
  }
};

// The two lengths differ on purpose. TestDataLength is measured from the text and gives 6, while
// DialLength is the 7 set by the caller, which a clean parse leaves as it is.
TEST_F(DumpTest, CleanParseByteForByte) {
  DialCode dial = Dial("555S12", 7);
  FaxCode fax{};
  EnableInfo enable{};
  // An unused mode is printed as a real NUL character. The s suffix covers the whole run of joined
  // literals and keeps their length; without it the text would end at the first \0. The blank
  // after each \0 also matters, since a following digit could be read as part of the escape. With
  // S present the report offers SID and SEP, and the line table turns off g4 alone.
  const std::string expected =
      "\n"
      "TestData:555S12\n"
      "TestDataLength = 6\n"
      "MAX Length     = 254\n"
      "Function_Mode  = FAX_PARSE_STR\n"
      "line_type      = LIBFAX_LINE_G3(0)\n" +
      kSep + "DIAL Code\n" + kSep +
      "DialLength = 7\n"
      "DialNumber = 555S12\n"
      "\n" +
      kSep + "FAX Code\n" + kSep +
      "fax_code.tel_number  = 555\n"
      "fax_code.Fcode.Mode1  = S  fax_code.Fcode.Code1  = 12\n"
      "fax_code.Fcode.Mode2  = \0  fax_code.Fcode.Code2  = \n"
      "fax_code.Fcode.Mode3  = \0  fax_code.Fcode.Code3  = \n"
      "fax_code.Fcode.Mode4  = \0  fax_code.Fcode.Code4  = \n"
      "fax_code.G4code.Mode1 = \0  fax_code.G4code.Code1 = \n"
      "fax_code.G4code.Mode2 = \0  fax_code.G4code.Code2 = \n"
      "\n"s +
      kSep + "Enable Code\n" + kSep +
      "[EXT_SET_FSUB        = OFF]   [EXT_SET_FSID        =  ON]\n"
      "[EXT_SET_FSEP        =  ON]   [EXT_SET_FPWD        = OFF]\n"
      "[EXT_SET_SADR        = OFF]   [EXT_SET_UUI         = OFF]\n"
      "\n" +
      kSep + "Enable Line\n" + kSep +
      "g3          = ON    g3_emp      = ON \n"
      "g3_1        = ON    g3_2        = ON \n"
      "g3_3        = ON    g3_ext      = ON \n"
      "g3_emp_ext  = ON    g3_1_ext    = ON \n"
      "g3_2_ext    = ON    g3_3_ext    = ON \n"
      "ig3         = ON    ig3_ext     = ON    g4          = OFF\n"
      "sip         = ON    h323        = ON \n"
      "\n" +
      kSep + "Return Code\n" + kSep + "FAX_CODE_OK\n\n";
  EXPECT_EQ(expected, Report(FAX_PARSE_STR, 254, LIBFAX_LINE_G3, &dial, &fax, &enable));
}

// DialLength changes from 9 to 4, the zero-based index of the second S in 55S1S2/3U4. The U behind
// the / is a second fault at index 8, but the position stays at the first one. Both faults are
// listed under "Return Code".
TEST_F(DumpTest, FaultyCheckByteForByte) {
  // The check shows the caller's FaxCode, which the parse never fills, and
  // lists FAX_ILLEGAL_PRIORITY last although its bit is lower.
  DialCode dial = Dial("55S1S2/3U4", 9);
  FaxCode fax = Parts("777").F1('P', "9");
  EnableInfo enable{};
  // UUI is still ON although the text has a U, because the misplaced U is not taken as present,
  // whereas the / before it is and turns SADR off. Among the lines ig3 and ig3_ext alone remain,
  // as the / rules out G3 and IP and the S rules out G4.
  const std::string expected =
      "\n"
      "TestData:55S1S2/3U4\n"
      "TestDataLength = 10\n"
      "MAX Length     = 254\n"
      "Function_Mode  = FAX_CHK_DIAL_STR\n"
      "line_type      = LIBFAX_LINE_IG3_EXT(11)\n" +
      kSep + "DIAL Code\n" + kSep +
      "DialLength = 4\n"
      "DialNumber = 55S1S2/3U4\n"
      "\n" +
      kSep + "FAX Code\n" + kSep +
      "fax_code.tel_number  = 777\n"
      "fax_code.Fcode.Mode1  = P  fax_code.Fcode.Code1  = 9\n"
      "fax_code.Fcode.Mode2  = \0  fax_code.Fcode.Code2  = \n"
      "fax_code.Fcode.Mode3  = \0  fax_code.Fcode.Code3  = \n"
      "fax_code.Fcode.Mode4  = \0  fax_code.Fcode.Code4  = \n"
      "fax_code.G4code.Mode1 = \0  fax_code.G4code.Code1 = \n"
      "fax_code.G4code.Mode2 = \0  fax_code.G4code.Code2 = \n"
      "\n"s +
      kSep + "Enable Code\n" + kSep +
      "[EXT_SET_FSUB        = OFF]   [EXT_SET_FSID        =  ON]\n"
      "[EXT_SET_FSEP        =  ON]   [EXT_SET_FPWD        = OFF]\n"
      "[EXT_SET_SADR        = OFF]   [EXT_SET_UUI         =  ON]\n"
      "\n" +
      kSep + "Enable Line\n" + kSep +
      "g3          = OFF   g3_emp      = OFF\n"
      "g3_1        = OFF   g3_2        = OFF\n"
      "g3_3        = OFF   g3_ext      = OFF\n"
      "g3_emp_ext  = OFF   g3_1_ext    = OFF\n"
      "g3_2_ext    = OFF   g3_3_ext    = OFF\n"
      "ig3         = ON    ig3_ext     = ON    g4          = OFF\n"
      "sip         = OFF   h323        = OFF\n"
      "\n" +
      kSep + "Return Code\n" + kSep +
      "FAX_FCODE_SUB_OR_SEP_DOUBLE\n"
      "FAX_ILLEGAL_PRIORITY\n"
      "\n";
  EXPECT_EQ(expected, Report(FAX_CHK_DIAL_STR, 254, LIBFAX_LINE_IG3_EXT, &dial, &fax, &enable));
}

// Calls DumpDialStr directly with all flags set at once, so the complete list and its order can be
// pinned in one comparison. The tab behind FAX_UNKNOWN_LINE is part of the expected output. The
// zeroed EnableInfo gives the opposite extreme, with the entries checked at the end all OFF.
TEST_F(DumpTest, EveryFlagInItsPrintedOrder) {
  const DialCode dial = Dial("5");
  const FaxCode fax = Parts("5");
  const EnableInfo enable{};
  testing::internal::CaptureStdout();
  DumpDialStr(FAX_PARSE_STR, 254, LIBFAX_LINE_G3, dial, fax, enable, kAllResultFlags);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(EndsWith(out, kSep + "Return Code\n" + kSep +
                                "FAX_UNKNOWN_LINE\t\nFAX_INVALID_COBINATION\nFAX_LINE_EXT_MISSMATCH\n"
                                "FAX_LENGTH_TOO_LONG\nFAX_FAX_CODE_OVER\nFAX_FCODE_CODE1_OVER\n"
                                "FAX_FCODE_CODE2_OVER\nFAX_G4CODE_CODE1_OVER\nFAX_G4CODE_CODE2_OVER\n"
                                "FAX_INVALID_DATA\nFAX_EXTCODE_NONE\nFAX_ILLEGAL_USE\nFAX_ERR__PATTERN_1\n"
                                "FAX_ERR__PATTERN_2\nFAX_ERR__PATTERN_3\nFAX_ERR__PATTERN_4\n"
                                "FAX_ERR__PATTERN_5\nFAX_FCODE_SUB_OR_SEP_DOUBLE\n"
                                "FAX_FCODE_SID_OR_PWD_DOUBLE\nFAX_ILLEGAL_PRIORITY\n\n"))
      << out;
  EXPECT_TRUE(Has(out, "[EXT_SET_FSUB        = OFF]   [EXT_SET_FSID        = OFF]\n"));
  EXPECT_TRUE(Has(out, "sip         = OFF   h323        = OFF\n"));
}

// Presence counts and not the value: an empty string and "0" both switch the print-out on, and
// removing the variable switches it off. The last step repeats the first after two printing calls,
// so a value remembered from an earlier call would be noticed.
TEST_F(DumpTest, SwitchedByTheVariableLookedUpOnEveryCall) {
  tev::sim::SetEnv("LIBFAX_SETDIALSTR", std::nullopt);
  EXPECT_EQ("", CheckReport("555", LIBFAX_LINE_G3));
  tev::sim::SetEnv("LIBFAX_SETDIALSTR", "");
  EXPECT_TRUE(Has(CheckReport("555", LIBFAX_LINE_G3), "TestData:555\n"));
  tev::sim::SetEnv("LIBFAX_SETDIALSTR", "0");
  EXPECT_TRUE(Has(CheckReport("555", LIBFAX_LINE_G3), "TestData:555\n"));
  tev::sim::SetEnv("LIBFAX_SETDIALSTR", std::nullopt);
  EXPECT_EQ("", CheckReport("555", LIBFAX_LINE_G3));
}

TEST_F(DumpTest, ModeAndLineTypeLines) {
  // The line types are written as plain numbers, so the rows tie each printed name to its numeric
  // value. 15 is the first value without a name and 1000 one far beyond; both give the error form.
  const struct {
    LibfaxLineType line;
    const char* text;
  } lines[] = {
      {0, "line_type      = LIBFAX_LINE_G3(0)\n"},         {1, "line_type      = LIBFAX_LINE_EXT(1)\n"},
      {2, "line_type      = LIBFAX_LINE_G3_1(2)\n"},       {3, "line_type      = LIBFAX_LINE_G3_1_EXT(3)\n"},
      {4, "line_type      = LIBFAX_LINE_G3_2(4)\n"},       {5, "line_type      = LIBFAX_LINE_G3_2_EXT(5)\n"},
      {6, "line_type      = LIBFAX_LINE_G3_3(6)\n"},       {7, "line_type      = LIBFAX_LINE_G3_3_EXT(7)\n"},
      {8, "line_type      = LIBFAX_LINE_G3_AUTO(8)\n"},    {9, "line_type      = LIBFAX_LINE_EXT_AUTO(9)\n"},
      {10, "line_type      = LIBFAX_LINE_IG3(10)\n"},      {11, "line_type      = LIBFAX_LINE_IG3_EXT(11)\n"},
      {12, "line_type      = LIBFAX_LINE_G4(12)\n"},       {13, "line_type      = LIBFAX_LINE_SIP(13)\n"},
      {14, "line_type      = LIBFAX_LINE_H323(14)\n"},     {15, "line_type error = 15\n"},
      {1000, "line_type error = 1000\n"},
  };
  for (const auto& row : lines) {
    EXPECT_TRUE(Has(CheckReport("555", row.line), row.text)) << row.text;
  }

  const struct {
    LibfaxMode mode;
    const char* text;
  } modes[] = {
      {FAX_PARSE_STR, "Function_Mode  = FAX_PARSE_STR\n"},
      {FAX_BUILD_STR, "Function_Mode  = FAX_BUILD_STR\n"},
      {FAX_CHK_DIAL_STR, "Function_Mode  = FAX_CHK_DIAL_STR\n"},
      {FAX_CHK_FAX_CODE, "Function_Mode  = FAX_CHK_FAX_CODE\n"},
  };
  // Both records are passed because the modes differ in which one they require. They are made anew
  // for each row, so a string written by the build mode cannot become the input of the next.
  for (const auto& row : modes) {
    DialCode dial = Dial("555");
    FaxCode fax = Parts("555");
    EXPECT_TRUE(Has(Report(row.mode, 254, LIBFAX_LINE_G3, &dial, &fax, nullptr), row.text)) << row.text;
  }
}

TEST_F(DumpTest, ReportsWhatTheCallUsed) {
  // The IP maximum, an unknown line's flags, bytes above 0x7F as they are.
  const std::string sip = CheckReport("sip:a@b", LIBFAX_LINE_SIP, 254);
  // The caller asked for 254, but the report shows the maximum the IP line really worked with.
  EXPECT_TRUE(Has(sip, "MAX Length     = 128\n"));
  EXPECT_TRUE(EndsWith(CheckReport("555", 15), "FAX_UNKNOWN_LINE\t\nFAX_ILLEGAL_USE\n\n"));
  // Three bytes are counted and printed although the last one is no valid dial character; the
  // fault does not shorten the echoed text.
  EXPECT_TRUE(Has(CheckReport("55\xE9", LIBFAX_LINE_G3), "TestData:55\xE9\nTestDataLength = 3\n"));

  // A build shows the built string and the caller's parts.
  FaxCode fax = Parts("555").F1('S', "1").F2('I', "2");
  // A build accepts a null DialCode. The result then exists only inside the call, and the report
  // is the way to see it: 3 + 2 + 2 = 7 characters.
  const std::string build = Report(FAX_BUILD_STR, 254, LIBFAX_LINE_G3, nullptr, &fax, nullptr);
  EXPECT_TRUE(Has(build, "DialLength = 7\nDialNumber = 555S1I2\n"));
  EXPECT_TRUE(Has(build, "fax_code.Fcode.Mode2  = I  fax_code.Fcode.Code2  = 2\n"));

  // A check without FaxCode shows the cleared record of the call.
  EXPECT_TRUE(Has(CheckReport("555S1", LIBFAX_LINE_G3), "fax_code.tel_number  = \nfax_code.Fcode.Mode1  = \0 "s));
}

// Fills the records without any terminator, so a plain string print would run on into the
// neighbouring fields. The newline that ends each expected piece is what catches this, because the
// neighbours hold the same character and a longer run would otherwise still match. The counts are
// the full field widths: 350 for DialNumber, 129 for tel_number and 111 for the G4 code.
TEST_F(DumpTest, UnterminatedFieldsArePrintedWithinTheirWidth) {
  DialCode dial;
  std::memset(&dial, '7', sizeof dial);
  FaxCode fax;
  std::memset(&fax, '8', sizeof fax);
  testing::internal::CaptureStdout();
  DumpDialStr(FAX_CHK_DIAL_STR, 254, LIBFAX_LINE_G3, dial, fax, EnableInfo{}, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(Has(out, "TestData:" + std::string(350, '7') + "\nTestDataLength = 350\n"));
  EXPECT_TRUE(Has(out, "fax_code.tel_number  = " + std::string(129, '8') + "\n"));
  EXPECT_TRUE(Has(out, "fax_code.G4code.Mode2 = 8  fax_code.G4code.Code2 = " + std::string(111, '8') + "\n"));
}

}  // namespace
}  // namespace dialtest
