// The options of a legacy context: the seven setters, the destination list
// and its check, the task name, and how profile numbers read back.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "contract/numbers.h"
#include "legacy/legacy.h"
#include "legacy_fixture.h"
#include "platform/os.h"
#include "platform/sim/sim.h"

namespace sim = tev::sim;
using namespace legacytest;

namespace {

using LegacyOptions = LegacyTest;

// Locks h, reads one value the lock wrote, unlocks again as the driver would let it.
std::string WrittenAtLock(TevHandle h, const char* key) {
  // The settings are checked through a real lock, because the lock is what writes them to the
  // TEVINFO section. The handle must be unlocked on entry and is unlocked again on return, so
  // callers can use this in a loop.
  EXPECT_EQ(TevLock(h), TEV_OK);
  char buf[8192];
  // A key the lock did not write comes back as "<absent>", which no caller expects, so it cannot
  // pass for an empty or zero value.
  tev::os::PrivateProfileReadString("TEVINFO", key, "<absent>", buf, sizeof buf, tev::legacy::IniPath().c_str());
  tev::os::PrivateProfileWriteString("STATUS", "Operation", "0", tev::legacy::IniPath().c_str());
  EXPECT_EQ(TevUnlock(h), TEV_OK);
  return buf;
}

// Each setter is driven through its whole range and read back through a lock after every step,
// which proves that the value reached its own key and not just that the call returned TEV_OK.
TEST_F(LegacyOptions, SettersAcceptTheirRangeAndKeepTheOldValueOtherwise) {
  struct Case {
    const char* key;
    int32_t (*set)(TevHandle, int32_t);
    int32_t min, max;
  } cases[] = {
      {"HowToSend", TevHowToSend, 1, 2},   {"Compress", TevCompress, 1, 4},
      {"Resolution", TevResolution, 1, 3}, {"TTI", TevTTI, 1, 2},
      {"LineType", TevLineType, 1, 4},     {"Duplicate", TevDuplicate, 1, 2},
  };
  TevHandle h = Open();
  ASSERT_NE(h, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    for (int32_t v = c.min; v <= c.max; ++v) {
      EXPECT_EQ(c.set(h, v), TEV_OK) << v;
      EXPECT_EQ(WrittenAtLock(h, c.key), std::to_string(v));
    }
    // Every range starts at 1, so c.min - 1 is 0 here and 0 is simply tried twice. For HowToSend
    // the refused values are 0, 3, 0, -1, INT_MIN and INT_MAX.
    for (int32_t v : {c.min - 1, c.max + 1, 0, -1, INT_MIN, INT_MAX}) EXPECT_EQ(c.set(h, v), TEV_ERR_PARAM) << v;
    // The accepting loop ended on c.max, so that is the value the refusals must leave in place: 2
    // for HowToSend, 4 for Compress.
    EXPECT_EQ(WrittenAtLock(h, c.key), std::to_string(c.max)) << "a refused value changes nothing";
  }
}

// The time is a decimal number read as hours times 100 plus minutes: 930 is 09:30 and is written
// as "0930", while 1260 is refused because its last two digits give minute 60. Mode 1 uses the
// time, mode 0 ignores it and writes "-1", and other modes are refused.
TEST_F(LegacyOptions, StartTimeRulesAndItsWrittenForm) {
  struct Case {
    const char* what;
    int32_t mode;
    uint32_t time;
    int32_t rc;
    const char* written;  // nullptr: the previous value (1111) stays
  } cases[] = {
      {"midnight", 1, 0, TEV_OK, "0000"},
      {"last minute of the day", 1, 2359, TEV_OK, "2359"},
      {"three digits get a leading zero", 1, 930, TEV_OK, "0930"},
      {"one digit", 1, 5, TEV_OK, "0005"},
      {"hour 24", 1, 2360, TEV_ERR_PARAM, nullptr},
      {"minute 60", 1, 1260, TEV_ERR_PARAM, nullptr},
      {"minute 99", 1, 99, TEV_ERR_PARAM, nullptr},
      {"huge time", 1, 0xFFFFFFFFu, TEV_ERR_PARAM, nullptr},
      {"at once", 0, 1234, TEV_OK, "-1"},
      {"at once ignores a bad time", 0, 999999, TEV_OK, "-1"},
      {"mode 2", 2, 1200, TEV_ERR_PARAM, nullptr},
      {"negative mode", -1, 1200, TEV_ERR_PARAM, nullptr},
  };
  TevHandle h = Open();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(WrittenAtLock(h, "StartTime"), "-1") << "no start time by default";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from 1111, a value no row writes itself. A refused call must therefore show
    // "1111", and a value left over from the row before cannot hide a mistake.
    ASSERT_EQ(TevStartTime(h, 1, 1111), TEV_OK);
    EXPECT_EQ(TevStartTime(h, c.mode, c.time), c.rc);
    EXPECT_EQ(WrittenAtLock(h, "StartTime"), c.written ? c.written : "1111");
  }
}

std::string Destinations(int count, size_t width) {
  // Builds count numbers padded with zeros to width and joined by single blanks: Destinations(3,
  // 4) gives "0000 0001 0002". The length is count * width + count - 1, so 128 numbers of 32
  // characters take 4096 + 127 = 4223 bytes.
  std::string list;
  for (int i = 0; i < count; ++i) {
    if (i) list += ' ';
    std::string number = std::to_string(i);
    // The width must be no smaller than the digits of count - 1. Otherwise the unsigned
    // subtraction wraps round and the string constructor throws. The narrowest list used here is
    // 129 numbers of width 3, whose last number is 128.
    list += std::string(width - number.size(), '0') + number;
  }
  return list;
}

// A refusal has two outcomes. A list that fails the check or does not match its count clears the
// stored destinations, while a count above 128 is turned down with TEV_ERR_PARAM and leaves them
// alone.
TEST_F(LegacyOptions, SenderStoresOnlyAListThatMatchesItsCount) {
  const std::string full = Destinations(128, 32);  // 4223 bytes: the longest list that can pass
  ASSERT_EQ(full.size(), 4223u);
  struct Case {
    const char* what;
    uint32_t count;
    std::string list;
    // A std::string cannot hold a null pointer, so this flag makes the call pass nullptr in place
    // of the list.
    bool null_list;
    int32_t rc;
    const char* send;  // what the lock writes afterwards; nullptr: the earlier list stays
  } cases[] = {
      {"two ten-digit numbers", 2, "0123456789 9876543210", false, TEV_OK, "2"},
      {"count one more than the list", 3, "0123456789 9876543210", false, TEV_ERR_DESTINATION, "0"},
      {"count one less than the list", 1, "0123456789 9876543210", false, TEV_ERR_DESTINATION, "0"},
      {"empty list, no destinations", 0, "", false, TEV_OK, "0"},
      {"no list", 0, "", true, TEV_ERR_DESTINATION, "0"},
      {"every allowed character", 1, "0-9/#*?", false, TEV_OK, "1"},
      {"128 destinations of 32 characters", 128, full, false, TEV_OK, "128"},
      {"4224 bytes", 128, full + " ", false, TEV_ERR_DESTINATION, "0"},
      {"4225 bytes", 128, full + "  ", false, TEV_ERR_DESTINATION, "0"},
      {"count above 128", 129, Destinations(129, 3), false, TEV_ERR_PARAM, nullptr},
      {"letter", 1, "12a34", false, TEV_ERR_DESTINATION, "0"},
      {"tab between numbers", 2, "123\t456", false, TEV_ERR_DESTINATION, "0"},
      {"Latin-1 letter", 1, "12\xE9" "34", false, TEV_ERR_DESTINATION, "0"},
      {"double-byte character with an ASCII trail byte", 1, "12\x82\x31", false, TEV_ERR_DESTINATION, "0"},
      {"halfwidth katakana middle dot", 1, "12\xA5" "34", false, TEV_ERR_DESTINATION, "0"},
  };
  TevHandle h = Open();
  ASSERT_NE(h, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One known number is stored before each row, so that a cleared list ("0" and empty) can be
    // told from a kept one ("1" and 5550100).
    ASSERT_EQ(TevSender(h, 1, "5550100"), TEV_OK);
    EXPECT_EQ(TevSender(h, c.count, c.null_list ? nullptr : c.list.c_str()), c.rc);
    // Locked by hand rather than through WrittenAtLock, because the count and the list must be
    // read from the same lock.
    EXPECT_EQ(TevLock(h), TEV_OK);
    EXPECT_EQ(Value("TEVINFO", "Send"), c.send ? c.send : "1");
    // An accepted list is stored as given, a refused one with send "0" leaves an empty list, and a
    // null send means the seeded number stays. The row with count 129 thus expects "1" and
    // "5550100".
    std::string stored = c.rc == TEV_OK ? c.list : c.send ? "" : "5550100";
    EXPECT_EQ(Value("TEVINFO", "SendList"), stored);
    SetValue("STATUS", "Operation", "0");
    EXPECT_EQ(TevUnlock(h), TEV_OK);
  }
}

// Here the check is called directly, without a context or a claimed count, so it reports how many
// destinations it found. On refusal the count must be 0, even when valid numbers came before the
// bad one, as in "1 " followed by 33 nines.
TEST(LegacySendList, LimitsOfTheListCheck) {
  struct Case {
    const char* what;
    std::string list;
    bool ok;
    uint32_t found;
  } cases[] = {
      {"empty", "", true, 0},
      {"one number", "0312345678", true, 1},
      {"blanks at both ends and in a row start nothing", "  12   34  ", true, 2},
      {"32 characters", std::string(32, '9'), true, 1},
      {"33 characters", std::string(33, '9'), false, 0},
      {"33 characters after a short one", "1 " + std::string(33, '9'), false, 0},
      {"128 destinations", Destinations(128, 3), true, 128},
      {"129 destinations", Destinations(129, 3), false, 0},
      {"4223 bytes", Destinations(128, 32), true, 128},
      {"4224 bytes of blanks", std::string(4224, ' '), false, 0},
      {"4223 bytes of blanks", std::string(4223, ' '), true, 0},
      {"comma", "123,456", false, 0},
      {"plus", "+49301234", false, 0},
      {"byte 0x80", "12\x80", false, 0},
      {"byte 0xFF", "\xFF", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No row expects 77, so the comparison fails if the check returns without setting the count.
    uint32_t found = 77;
    EXPECT_EQ(tev::legacy::CheckSendList(c.list.c_str(), &found), c.ok);
    EXPECT_EQ(found, c.found);
  }
}

// The token ends at the first blank, even inside quotes, and keeps its quote characters.
TEST(LegacyTaskName, FirstTokenOfTheCommandLineWithItsQuotes) {
  struct Case {
    const char* what;
    std::string line;
    bool ok;
    std::string name;
  } cases[] = {
      {"quoted program", "\"C:\\Apps\\fax.exe\" -job", true, "\"C:\\Apps\\fax.exe\""},
      {"quotes do not protect a blank", "\"C:\\Program Files\\fax.exe\" x", true, "\"C:\\Program"},
      {"no arguments", "fax.exe", true, "fax.exe"},
      {"leading blank gives an empty token", " fax.exe", true, ""},
      {"empty command line", "", true, ""},
      {"259 characters fit", std::string(259, 'x') + " -a", true, std::string(259, 'x')},
      {"260 characters do not", std::string(260, 'x'), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Reset();
    sim::SetCommandLine(c.line);
    // The size sets the limit under test: 259 characters and the terminator fill the buffer
    // exactly, and 260 characters no longer fit.
    char buf[260];
    // The filler leaves no zero byte in the buffer, so the string comparison below passes only if
    // the function ends its result itself, also when it refuses a name that is too long.
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(tev::legacy::ReadLegacyTaskName(buf, sizeof buf), c.ok);
    EXPECT_EQ(std::string(buf), c.name);
  }
  // The simulated command line outlives the loop, so it is reset before other tests run.
  sim::Reset();
}

TEST(LegacyProfileNumber, ReadLikeTheProfileIntegerFunction) {
  struct Case {
    const char* text;
    // An empty optional means the text is outside the 32-bit range, which is neither the default
    // nor 0.
    std::optional<uint32_t> value;
  } cases[] = {
      {"", 42},          {"0", 0},   {"32767", 32767}, {"  12", 12},         {"+5", 5},
      {"12abc", 12},     {"abc", 0}, {"-1", 0xFFFFFFFFu}, {"-2147483648", 0x80000000u},
      {"4294967295", 0xFFFFFFFFu},   {"-", 0},
      // Outside 32 bits there is no number to read, not even a cut one.
      {"4294967296", std::nullopt}, {"4294967297", std::nullopt}, {"-2147483649", std::nullopt},
      {"000000000000000000004294967296", std::nullopt}, {"00000000000000000000000000000001", 1},
  };
  // The default 42 is expected only for empty text; "abc" gives 0. Negative numbers wrap to 32
  // bits, so "-1" reads as 0xFFFFFFFF, and the accepted range runs from -2147483648 to 4294967295.
  // It is the value that decides, not the length: 31 zeros and a 1 still read as 1.
  for (const Case& c : cases) EXPECT_EQ(tev::contract::ParseProfileNumber(c.text, 42), c.value) << '"' << c.text << '"';
}

}  // namespace
