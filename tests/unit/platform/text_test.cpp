// ANSI (Latin-1) <-> UTF-16 conversion and IPv6 text.
#include <cstring>
#include <string>

#include "machine.h"

namespace simtest {
namespace {

using Text = Machine;

TEST_F(Text, AnsiToUtf16FollowsMultiByteToWideChar) {
  // A source length of -1 means up to and including the terminator, so "Fax\xE9" gives 5, while a
  // counted 4 gives 4. A destination length of 0 asks for the size and is passed with a null
  // buffer.
  struct Case {
    const char* what;
    const char* src;
    int src_len;
    int dst_len;
    int result;
    uint32_t error;
  } cases[] = {
      {"with terminator", "Fax\xE9", -1, 16, 5, 0},
      {"counted, no terminator", "Fax\xE9", 4, 16, 4, 0},
      {"size query", "Fax\xE9", -1, 0, 5, 0},
      {"exactly enough", "abc", -1, 4, 4, 0},
      {"one short", "abc", -1, 3, 0, 122},
      {"empty source", "abc", 0, 16, 0, 87},
  };
  for (const Case& c : cases) {
    char16_t dst[16];
    std::fill(std::begin(dst), std::end(dst), u'#');
    // Cleared first, so that an expected 0 proves the call reported no error of its own.
    os::SetLastError(0);
    EXPECT_EQ(os::AnsiToUtf16(c.src, c.src_len, c.dst_len ? dst : nullptr, c.dst_len), c.result) << c.what;
    EXPECT_EQ(os::LastError(), c.error) << c.what;
    for (int i = 0; c.dst_len > 0 && i < c.result; ++i)
      EXPECT_EQ(dst[i], static_cast<unsigned char>(c.src[i])) << c.what << " " << i;
  }
  char16_t dst[3];
  os::AnsiToUtf16("abc", -1, dst, 3);
  EXPECT_EQ(std::u16string(dst, 3), u"abc") << "a short destination is filled up to its length";
}

TEST_F(Text, Utf16ToAnsiReplacesWhatLatin1Lacks) {
  // The euro sign has no place in Latin-1 and becomes '?'. The emoji takes two UTF-16 units but
  // gives a single '?', so 4 units become 3 bytes. With -1 the terminator is counted, hence the 5.
  struct Case {
    const char16_t* src;
    int src_len;
    std::string expected;
  } cases[] = {
      {u"Fax\u00E9", -1, std::string("Fax\xE9", 5)},
      {u"\u20AC1", 2, "?1"},
      {u"a\U0001F600b", 4, "a?b"},
  };
  for (const Case& c : cases) {
    char dst[16];
    int n = os::Utf16ToAnsi(c.src, c.src_len, dst, sizeof dst);
    EXPECT_EQ(std::string(dst, n), c.expected);
  }
  char small[2];
  EXPECT_EQ(os::Utf16ToAnsi(u"abc", -1, small, 2), 0);
  EXPECT_EQ(os::LastError(), 122u);
}

TEST_F(Text, ParseIpv6) {
  uint8_t out[16];
  ASSERT_TRUE(os::ParseIpv6("fe80::1", out));
  EXPECT_EQ(out[0], 0xFE);
  EXPECT_EQ(out[15], 1);
  // Empty text, an IPv4 address, three colons in a row and a letter that is no hex digit.
  for (const char* bad : {"", "1.2.3.4", "fe80:::1", "g::1"}) EXPECT_FALSE(os::ParseIpv6(bad, out)) << bad;
}

}  // namespace
}  // namespace simtest
