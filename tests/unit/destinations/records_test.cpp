// The records that the commit makes from a destination list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/layout.h"
#include "helpers.h"
#include "ticket/destinations.h"

namespace {

using desttest::ReadRecord;
using desttest::Record;
using tev::base::layout::kRecordSize;

// Calls FillRecordsFromList directly on a zeroed TevContext, without opening a printer or a
// handle. Line type, Send and SendList go into the context by hand, the function writes into a
// plain byte area, and the entries are read back with ReadRecord. Guard bytes after the expected
// records show any write past them.
Record R(uint32_t code, const std::string& address) { return {code, address, "", "", "", ""}; }
const Record kZero = R(0, "");

TEST(FillRecordsFromList, RecordsByLineType) {
  struct Case {
    const char* why;
    int32_t line_type;
    int32_t send;
    std::string list;
    std::vector<Record> records;  // the first `send`; an empty Record is all zero
  };
  // Every row needs as many records as its Send, because the check indexes them by position. Where
  // the list runs out early, as with "1 2" and a Send of 3, the remaining entry must stay zero.
  const Case cases[] = {
      {"dial numbers, runs of spaces", 1, 2, "  1  2 ", {R(0, "1"), R(0, "2")}},
      {"dial codes of the list are kept", 9, 1, "0T12?", {R(3, "0T12?")}},
      {"machine addresses lose leading zeros", 13, 2, "00123 7", {R(11, "123"), R(11, "7")}},
      {"second machine line type", 14, 1, "0050000", {R(12, "50000")}},
      {"third machine line type", 15, 2, "01 0002", {R(13, "1"), R(13, "2")}},
      {"mail addresses keep their zeros", 10, 1, "007@example", {R(2, "007@example")}},
      {"IP-fax line code", 12, 1, "0.0.0.1", {R(10, "0.0.0.1")}},
      {"line type 3 has no code: nothing is written", 3, 2, "123 456", {kZero, kZero}},
      {"only the first Send addresses", 1, 1, "1 2 3", {R(0, "1")}},
      {"fewer addresses than Send", 1, 3, "1 2", {R(0, "1"), R(0, "2"), kZero}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    static tev::base::TevContext ctx;
    // The context is static and serves all rows, so it has to be cleared or a row would see the
    // previous row's list.
    std::memset(&ctx, 0, sizeof ctx);
    ctx.LineType = c.line_type;
    ctx.Send = c.send;
    std::strcpy(ctx.SendList, c.list.c_str());

    // Room for the records plus one guard record that must stay untouched.
    std::vector<uint8_t> area((c.send + 1) * kRecordSize, 0);
    // With a Send of 2 the guard is the third record of the area. The pattern is not zero, so a
    // stray clearing write is noticed as well as a stray address.
    std::memset(area.data() + c.send * kRecordSize, 0xA5, kRecordSize);
    tev::ticket::FillRecordsFromList(ctx, area.data());

    for (int i = 0; i < c.send; ++i) {
      const uint8_t* entry = area.data() + i * kRecordSize;
      EXPECT_EQ(ReadRecord(entry), c.records[i]) << "record " << i;
      // Past the address everything stays zero.
      for (uint32_t b = tev::base::layout::record::RcptText1.offset; b < kRecordSize; ++b)
        ASSERT_EQ(entry[b], 0) << "record " << i << " byte " << b;
    }
    for (uint32_t b = 0; b < kRecordSize; ++b) ASSERT_EQ(area[c.send * kRecordSize + b], 0xA5) << "guard byte " << b;
  }
}

TEST(FillRecordsFromList, NothingWithoutDestinations) {
  static tev::base::TevContext ctx;
  std::memset(&ctx, 0, sizeof ctx);
  ctx.LineType = 1;
  std::strcpy(ctx.SendList, "123");  // Send 0: the list is not looked at
  uint8_t guard[kRecordSize];
  std::memset(guard, 0xA5, sizeof guard);
  // The buffer is filled with the pattern from its first byte, so a single byte written for a Send
  // of 0 fails the test.
  tev::ticket::FillRecordsFromList(ctx, guard);
  for (uint8_t b : guard) ASSERT_EQ(b, 0xA5);
}

}  // namespace
