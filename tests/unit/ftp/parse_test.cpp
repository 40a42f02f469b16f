// The pure pieces of the result fetch: mapping the file onto SendResult, the
// PORT line, the device address and the file-name rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../ftp/result_file.h"
#include "ftp/ftp_client.h"

namespace {

using ftptest::Describe;
using ftptest::KnownResultFile;
using ftptest::KnownSendResult;
using ftptest::Record;

// Runs four functions of the FTP client over tables of cases, with no socket or device involved. A
// row pairs an input with the result it must give, and the loop at the end of a test walks the
// table. The parser test takes its known file and record from ftptest helpers and changes just the
// bytes a row is about. The other tables sit on the borders of what is accepted, such as a name of
// 92 characters against one of 93.
TEST(ParseSendResult, MapsTheFileOntoTheRecord) {
  std::vector<uint8_t> text_with_zero = KnownResultFile();
  // The length is given as 8 because the literal has a zero in its middle. EFGH lies behind that
  // zero and must not reach the record, so text_cut holds ABC followed by zeros.
  std::memcpy(text_with_zero.data() + 32, "ABC\0EFGH", 8);
  SendResult text_cut = KnownSendResult();
  std::memset(text_cut.Text32, 0, sizeof text_cut.Text32);
  std::memcpy(text_cut.Text32, "ABC", 3);

  const std::vector<uint8_t> known = KnownResultFile();
  std::vector<uint8_t> ten_bytes(known.begin(), known.begin() + 10);

  struct Case {
    const char* shows;
    std::vector<uint8_t> file;
    SendResult expected;
  };
  const Case cases[] = {
      {"every field; Text32 full with eight characters and its terminator", KnownResultFile(), KnownSendResult()},
      {"Text32 stops at a zero byte", text_with_zero, text_cut},
      {"a 10-byte file gives zeros and empty texts", ten_bytes, Record(0, 0, 0, 0, 0, "")},
  };
  for (const Case& c : cases) {
    // The fetch hands over a zero-filled buffer of the full size.
    uint8_t data[tev::ftp::kDataBufferSize] = {};
    std::memcpy(data, c.file.data(), c.file.size());
    SendResult r;
    std::memset(&r, 0x5A, sizeof r);  // whatever the caller had
    tev::ftp::ParseSendResult(data, &r);
    EXPECT_EQ(Describe(r), Describe(c.expected)) << c.shows;
    // The record started as 0x5A throughout, so a byte the parser leaves unwritten differs here
    // even where Describe cannot show it.
    EXPECT_EQ(std::memcmp(&r, &c.expected, sizeof r), 0) << c.shows << ": every byte, padding included";
  }
}

TEST(FormatPortCommand, CarriesAddressBytesAndPortHalves) {
  struct Case {
    tev::os::Ipv4 address;
    uint16_t port;
    const char* line;
  };
  // The port goes out as high byte, then low byte: 777 = 3 * 256 + 9 gives 3,9 and 0xABCD gives
  // 171,205.
  const Case cases[] = {
      {{{10, 1, 2, 3}}, 777, "PORT 10,1,2,3,3,9\r\n"},
      {{{127, 0, 0, 1}}, 0xABCD, "PORT 127,0,0,1,171,205\r\n"},
      {{{255, 255, 255, 255}}, 65535, "PORT 255,255,255,255,255,255\r\n"},
      {{{0, 0, 0, 0}}, 0, "PORT 0,0,0,0,0,0\r\n"},
  };
  for (const Case& c : cases) {
    char line[tev::ftp::kCommandBufferSize];
    ASSERT_TRUE(tev::ftp::FormatPortCommand(line, c.address, c.port));
    EXPECT_STREQ(line, c.line);
  }
}

TEST(ParseDottedIpv4, AcceptsOnlyFourDecimalNumbers) {
  struct Case {
    const char* text;
    bool ok;
    tev::os::Ipv4 address;
  };
  // A number has one to three digits and is at most 255. So 010 passes as 10, while 0004 is
  // refused for its fourth digit although its value would fit.
  const Case cases[] = {
      {"192.168.0.10", true, {{192, 168, 0, 10}}},
      {"0.0.0.0", true, {{0, 0, 0, 0}}},
      {"255.255.255.255", true, {{255, 255, 255, 255}}},
      {"010.001.000.009", true, {{10, 1, 0, 9}}},  // decimal, not octal
      {"256.1.1.1", false, {}},
      {"1.2.3", false, {}},
      {"1.2.3.4.5", false, {}},
      {"1.2.3.4 ", false, {}},
      {"1..2.3", false, {}},
      {"1.2.3.0004", false, {}},
      {"-1.2.3.4", false, {}},
      {"", false, {}},
      {"3com.example", false, {}},
  };
  for (const Case& c : cases) {
    tev::os::Ipv4 a;
    EXPECT_EQ(tev::ftp::ParseDottedIpv4(c.text, &a), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(std::memcmp(a.bytes, c.address.bytes, 4), 0) << c.text;
    }
  }
}

TEST(FileNameAcceptable, RefusesControlCharactersAndNamesTooLongForTheCommand) {
  struct Case {
    std::string name;
    bool ok;
  };
  // The byte 0xE9 is negative where char is signed, so a plain "less than blank" test for control
  // characters would wrongly refuse it.
  const Case cases[] = {
      {"r0001.dat", true},
      {std::string(92, 'n'), true},   // "RETR " + 92 + CR LF + terminator = 100
      {std::string(93, 'n'), false},
      {std::string(500, 'n'), false},
      {"a\r\nDELE b", false},
      {"a\nb", false},
      {"a\rb", false},
      {"a\tb", false},
      {"a\x1b" "b", false},
      {"a\x7f", false},
      {"r\xe9sultat.dat", true},  // ANSI letters are fine
      {"with blank.dat", true},
  };
  for (const Case& c : cases) EXPECT_EQ(tev::ftp::FileNameAcceptable(c.name.c_str()), c.ok) << c.name.size() << " chars: " << c.name;
}

}  // namespace
