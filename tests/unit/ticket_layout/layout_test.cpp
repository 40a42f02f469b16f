// The ticket layout: fields written through the helpers land at the byte
// offsets the driver reads, and the decoder gives them back by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/layout.h"
#include "decoder/decoder.h"

namespace t = tev::base::layout;
namespace d = tev::decoder;

namespace {

// A ticket of `records` destinations, zero as the commit starts it.
std::vector<uint8_t> EmptyTicket(uint16_t records) {
  // The size covers the header, the given number of records and the options block, so every offset
  // used for that many records lies inside the buffer.
  std::vector<uint8_t> bytes(t::TicketSize(records), 0);
  // The decoder works out where the options start from this count, so it must agree with the size
  // just allocated.
  t::WriteNumber(bytes.data(), t::header::RecordCount, records);
  return bytes;
}

// Returns raw bytes, zeros included, so that comparisons also see the padding behind a text. There
// is no bounds check: offset plus size must stay within the vector.
std::string At(const std::vector<uint8_t>& bytes, size_t offset, size_t size) {
  return std::string(reinterpret_cast<const char*>(bytes.data() + offset), size);
}

// A text that fills a field of `size` bytes, recognisable by its field.
std::string Marker(char c, size_t size) { return std::string(size, c); }

// Pairs a field of the raw layout with the decoded member that should receive it. The member
// pointer lets one loop check them all.
struct TextCase {
  const char* name;
  t::Field field;
  size_t absolute_offset;  // in a ticket of two destinations
  std::string d::DecodedOptions::*member;
};

// The expected offsets are written as plain numbers instead of being taken from the layout
// constants, so a constant that moves by mistake makes the test fail. The four recipient texts
// cover a field with one byte to spare, a full one and a short one.
TEST(TicketLayout, HeaderFieldsAtTheirOffsets) {
  std::vector<uint8_t> ticket = EmptyTicket(0);
  uint8_t* h = ticket.data();
  t::WriteNumber(h, t::header::Flags, 0x00A5);
  t::WriteText(h, t::header::StartTimeText, "0905");
  t::WriteNumber(h, t::header::CoverKind, 2);
  t::WriteText(h, t::header::CoverRcpt1, Marker('a', 64));
  t::WriteText(h, t::header::CoverRcpt2, Marker('b', 65));  // fills the field, no terminator
  t::WriteText(h, t::header::CoverRcpt3, "c");
  t::WriteText(h, t::header::CoverRcpt4, Marker('d', 65));

  // Numbers are stored low byte first, so 0x00A5 puts A5 at byte 0 and zero at byte 1.
  EXPECT_EQ(ticket[0], 0xA5);
  EXPECT_EQ(ticket[1], 0x00);
  EXPECT_EQ(At(ticket, 2, 16), std::string("0905") + std::string(12, '\0'));
  EXPECT_EQ(ticket[18], 2);
  // 64 characters in a 65-byte field leave exactly one zero at the end.
  EXPECT_EQ(At(ticket, 19, 65), Marker('a', 64) + '\0');
  EXPECT_EQ(At(ticket, 84, 65), Marker('b', 65));
  EXPECT_EQ(At(ticket, 149, 65), "c" + std::string(64, '\0'));
  EXPECT_EQ(At(ticket, 214, 65), Marker('d', 65));
  EXPECT_EQ(ticket[279], 0) << "reserved";
  EXPECT_EQ(ticket[280], 0);
  EXPECT_EQ(ticket[281], 0);

  auto d = d::DecodeTicket(ticket);
  ASSERT_TRUE(d);
  // With no records the ticket is the 282-byte header plus 1636 bytes of options.
  EXPECT_EQ(d->size, 1918u);
  EXPECT_EQ(d->header.Flags, 0x00A5);
  EXPECT_EQ(d->header.StartTimeText, "0905");
  EXPECT_EQ(d->header.CoverKind, 2);
  EXPECT_EQ(d->header.CoverRcpt1, Marker('a', 64));
  EXPECT_EQ(d->header.CoverRcpt2, Marker('b', 65)) << "a full field ends at its end";
  EXPECT_EQ(d->header.CoverRcpt3, "c");
  EXPECT_EQ(d->header.CoverRcpt4, Marker('d', 65));
  EXPECT_EQ(d->header.RecordCount, 0);
  EXPECT_TRUE(d->records.empty());
  EXPECT_TRUE(d->header.anomalies.empty()) << d->header.anomalies.front();
}

// A record takes 458 bytes: 1 for the line code, 255 for the address, three texts of 65 and 7 for
// the tag. Two records with different contents show that the second starts right where the first
// ends.
TEST(TicketLayout, RecordsFollowTheHeaderAndOptionsFollowTheRecords) {
  std::vector<uint8_t> ticket = EmptyTicket(2);
  for (uint32_t i = 0; i < 2; ++i) {
    uint8_t* r = ticket.data() + t::RecordOffset(i);
    // Five letters per record: A to E for the first and F to J for the second, so bytes that land
    // in the wrong field or the wrong record can be recognised.
    const char c = static_cast<char>('A' + i * 5);
    t::WriteNumber(r, t::record::LineCode, 14 - i);
    t::WriteText(r, t::record::Address, Marker(c, 255));
    t::WriteText(r, t::record::RcptText1, Marker(c + 1, 65));
    t::WriteText(r, t::record::RcptText2, Marker(c + 2, 10));
    t::WriteText(r, t::record::RcptText3, Marker(c + 3, 65));
    t::WriteText(r, t::record::RcptTag, Marker(c + 4, 6));
  }
  t::WriteNumber(ticket.data() + t::OptionsOffset(2), t::options::Flags, 0x12345678);

  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // Worked out apart from RecordOffset, to check it: 282 for the first record and 740 for the
    // second.
    const size_t base = 282 + 458 * i;
    const char c = static_cast<char>('A' + i * 5);
    EXPECT_EQ(ticket[base], 14 - i);
    EXPECT_EQ(At(ticket, base + 1, 255), Marker(c, 255));
    EXPECT_EQ(At(ticket, base + 256, 65), Marker(c + 1, 65));
    // Ten characters were written into 65 bytes, so 55 zeros must follow.
    EXPECT_EQ(At(ticket, base + 321, 65), Marker(c + 2, 10) + std::string(55, '\0'));
    EXPECT_EQ(At(ticket, base + 386, 65), Marker(c + 3, 65));
    EXPECT_EQ(At(ticket, base + 451, 7), Marker(c + 4, 6) + '\0');
  }
  // The options begin at 282 + 916 = 1198. The number 0x12345678 appears there as 78 56 34 12.
  EXPECT_EQ(At(ticket, 282 + 2 * 458, 4), "\x78\x56\x34\x12") << "little-endian, right after the records";

  auto d = d::DecodeTicket(ticket);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->size, 1918u + 2 * 458);
  ASSERT_EQ(d->records.size(), 2u);
  EXPECT_EQ(d->records[0].LineCode, 14);
  // The line type is derived from the stored code, and the two numberings differ: code 14 is line
  // type 16.
  EXPECT_EQ(d->records[0].LineType, 16);
  EXPECT_EQ(d->records[1].LineCode, 13);
  EXPECT_EQ(d->records[1].LineType, 15);
  EXPECT_EQ(d->records[1].Address, Marker('F', 255));
  EXPECT_EQ(d->records[1].RcptText1, Marker('G', 65));
  EXPECT_EQ(d->records[1].RcptText2, Marker('H', 10));
  EXPECT_EQ(d->records[1].RcptText3, Marker('I', 65));
  EXPECT_EQ(d->records[1].RcptTag, Marker('J', 6));
  ASSERT_TRUE(d->options);
  EXPECT_EQ(d->options->Flags, 0x12345678u);
}

// The text fields are filled together and then checked one by one against plain numbers for offset
// and width, first in the raw bytes and then through the decoder.
TEST(TicketLayout, OptionFieldsAtTheirOffsets) {
  using O = d::DecodedOptions;
  // The offsets count from the start of the options block; the loops below add the base of that
  // block. Offset plus width gives the next field except across the gaps: Message at 329 with 257
  // bytes ends where UserCode starts, at 586.
  const TextCase texts[] = {
      {"SndrCompany", t::options::SndrCompany, 4, &O::SndrCompany},
      {"SndrDept", t::options::SndrDept, 69, &O::SndrDept},
      {"SndrName", t::options::SndrName, 134, &O::SndrName},
      {"SndrTelNo", t::options::SndrTelNo, 199, &O::SndrTelNo},
      {"SndrFaxNo", t::options::SndrFaxNo, 264, &O::SndrFaxNo},
      {"Message", t::options::Message, 329, &O::Message},
      {"UserCode", t::options::UserCode, 586, &O::UserCode},
      {"UserID", t::options::UserID, 607, &O::UserID},
      {"UserName", t::options::UserName, 616, &O::UserName},
      {"DocName", t::options::DocName, 633, &O::DocName},
      {"Password", t::options::Password, 650, &O::Password},
      {"CoverPageName0", t::options::CoverPageName0, 659, &O::CoverPageName0},
      {"OutputPath", t::options::OutputPath, 919, &O::OutputPath},
      {"TrackID", t::options::TrackID, 1179, &O::TrackID},
      {"AuthUser", t::options::AuthUser, 1200, &O::AuthUser},
      {"AuthPassword", t::options::AuthPassword, 1329, &O::AuthPassword},
      {"ResultMailAddress", t::options::ResultMailAddress, 1458, &O::ResultMailAddress},
      {"SenderAddress", t::options::SenderAddress, 1587, &O::SenderAddress},
      {"SenderCode", t::options::SenderCode, 1596, &O::SenderCode},
      {"PinCode", t::options::PinCode, 1612, &O::PinCode},
  };
  // The widths stand in the same order as the rows above. The assertion compares only the lengths
  // of the two lists, so a new field has to be added at the same place in both.
  const size_t sizes[] = {65, 65, 65, 65, 65, 257, 9, 9, 17, 17, 9, 260, 260, 21, 129, 129, 129, 9, 9, 21};
  static_assert(std::size(sizes) == std::size(texts));

  // Two records in front, so an options block that ignored RecordCount
  // would be caught.
  std::vector<uint8_t> ticket = EmptyTicket(2);
  uint8_t* o = ticket.data() + t::OptionsOffset(2);
  const size_t base = 282 + 2 * 458;
  for (size_t i = 0; i < std::size(texts); ++i) {
    // Every field full, each with its own letter: a wrong offset or width
    // overwrites a neighbour's letter.
    t::WriteText(o, texts[i].field, Marker(static_cast<char>('A' + i), texts[i].field.size));
  }
  // This value has four different bytes, so a wrong byte order shows up: it is stored as 0D F0 FE
  // CA.
  t::WriteNumber(o, t::options::PrintNotification, 0xCAFEF00D);
  t::WriteNumber(o, t::options::TTIType, 10);

  for (size_t i = 0; i < std::size(texts); ++i) {
    SCOPED_TRACE(texts[i].name);
    EXPECT_EQ(texts[i].field.size, sizes[i]);
    EXPECT_EQ(At(ticket, base + texts[i].absolute_offset, sizes[i]), Marker(static_cast<char>('A' + i), sizes[i]));
  }
  EXPECT_EQ(At(ticket, base + 1608, 4), "\x0D\xF0\xFE\xCA");
  EXPECT_EQ(ticket[base + 1633], 10);
  // These bytes belong to no field. With every text neighbour full, a field that is one byte too
  // wide would leave a letter here.
  for (size_t reserved : {595, 596, 606, 1605, 1606, 1607, 1634, 1635}) EXPECT_EQ(ticket[base + reserved], 0) << reserved;

  auto d = d::DecodeTicket(ticket);
  // The options are tested only once the ticket is known to exist, and the assertion ends the test
  // before the lines below dereference either.
  ASSERT_TRUE(d && d->options);
  for (size_t i = 0; i < std::size(texts); ++i)
    EXPECT_EQ((*d->options).*texts[i].member, Marker(static_cast<char>('A' + i), sizes[i])) << texts[i].name;
  EXPECT_EQ(d->options->PrintNotification, 0xCAFEF00Du);
  EXPECT_EQ(d->options->TTIType, 10);
  EXPECT_TRUE(d->options->anomalies.empty());
}

// The steps share one buffer and build on each other: the "u" written into AuthUser first stands
// guard behind TrackID while that field is filled and overwritten.
TEST(TicketLayout, TextHelpersPadCutAndOverwrite) {
  std::vector<uint8_t> o(t::kOptionsSize, 0);
  // A tracking identifier of exactly 21 characters fills TrackID; the next
  // byte is AuthUser's first.
  t::WriteText(o.data(), t::options::AuthUser, "u");
  t::WriteText(o.data(), t::options::TrackID, Marker('7', 21));
  // TrackID starts at 1179 and takes 21 bytes, so 1199 is its last byte and 1200 already belongs
  // to AuthUser.
  EXPECT_EQ(o[1179 + 20], '7');
  EXPECT_EQ(o[1200], 'u');
  EXPECT_EQ(t::ReadText(o.data(), t::options::TrackID), Marker('7', 21));

  // A shorter text over a longer one leaves nothing of the old one.
  t::WriteText(o.data(), t::options::TrackID, "12");
  EXPECT_EQ(At(o, 1179, 21), "12" + std::string(19, '\0'));
  EXPECT_EQ(o[1200], 'u');

  // A text longer than its field is cut at the field's end.
  t::WriteText(o.data(), t::options::UserCode, "0123456789AB");
  // Twelve characters go into nine bytes. The first nine stay, and no terminator is kept for them.
  EXPECT_EQ(At(o, 586, 9), "012345678");
  EXPECT_EQ(o[595], 0) << "the reserved bytes after UserCode stay zero";

  // The reader stops at the first zero byte.
  o[1200 + 3] = 'x';
  // The field now holds u, two zeros and x. Reading ends at the first zero, so the x does not
  // appear in the text.
  EXPECT_EQ(t::ReadText(o.data(), t::options::AuthUser), "u");
  EXPECT_TRUE(t::TextEmpty(o.data(), t::options::AuthPassword));
  // Clearing covers the whole width of the field, not just the text, so the x behind the
  // terminator goes too.
  t::ZeroField(o.data(), t::options::AuthUser);
  EXPECT_EQ(At(o, 1200, 129), std::string(129, '\0'));
}

TEST(TicketLayout, BitHelpersTouchOnlyTheirMask) {
  std::vector<uint8_t> h(t::kHeaderSize, 0);
  t::SetBits(h.data(), t::header::Flags, t::kTtiOn | t::kDuplexOn);
  // The second call adds its bit to those already set, which gives 0x94 for all three together.
  t::SetBits(h.data(), t::header::Flags, t::kCoverMessageSet);
  EXPECT_EQ(h[0], 0x94);
  EXPECT_TRUE(t::HasBits(h.data(), t::header::Flags, t::kTtiOn | t::kCoverMessageSet));
  t::ClearBits(h.data(), t::header::Flags, t::kTtiOn);
  EXPECT_EQ(h[0], 0x90);
  // HasBits asks for all the bits of the mask: the duplex bit is still set, but the other one was
  // cleared, so the answer is no.
  EXPECT_FALSE(t::HasBits(h.data(), t::header::Flags, t::kTtiOn | t::kDuplexOn));
  EXPECT_EQ(h[2], 0) << "StartTimeText untouched";

  // The block starts as EE bytes so that a write beyond the four bytes of Flags would show. Byte 4
  // must still be EE at the end.
  std::vector<uint8_t> o(t::kOptionsSize, 0xEE);
  t::WriteNumber(o.data(), t::options::Flags, 0);
  t::SetBits(o.data(), t::options::Flags, t::kPrintNotificationOn);
  // The length is passed explicitly because the expected bytes start with a zero, which would
  // otherwise end the string at once.
  EXPECT_EQ(At(o, 0, 5), std::string("\x00\x08\x00\x00\xEE", 5));
}

// Line types run from 1 to 16 and codes from 0 to 14; line type 3 has no code. Zero, negative
// numbers and the ends of the integer range must give no code as well.
TEST(TicketLayout, LineCodesBothWays) {
  struct Case {
    int32_t line_type;
    int code;  // -1: none
  } cases[] = {{1, 0},  {2, 1},   {3, -1},  {4, 5},   {5, 6},   {6, 8},  {7, 7},  {8, 4}, {9, 3},
               {10, 2}, {11, 9},  {12, 10}, {13, 11}, {14, 12}, {15, 13}, {16, 14}, {0, -1}, {17, -1},
               {-1, -1}, {INT32_MIN, -1}, {INT32_MAX, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line_type);
    auto code = t::LineCodeOf(c.line_type);
    if (c.code < 0) {
      EXPECT_FALSE(code);
    } else {
      ASSERT_TRUE(code);
      EXPECT_EQ(*code, c.code);
      EXPECT_EQ(t::LineTypeOf(*code), c.line_type) << "round trip";
    }
  }
  // Unknown codes fall back to line type 1, which is also what code 0 gives. A result of 1
  // therefore does not prove that the code was valid.
  for (uint32_t code : {15u, 200u, 255u, 0xFFFFFFFFu}) EXPECT_EQ(t::LineTypeOf(code), 1) << code;
}

// The buffer must hold what the count calls for: 1918 bytes plus 458 per record for a whole
// ticket, 282 plus 458 per record without options. A count of 500 needs 230918 bytes and fits into
// 0x40000, which is 262144; a count of 0xFFFF needs about 30 million.
TEST(TicketDecoder, RefusesARecordCountThatDoesNotFit) {
  struct Case {
    const char* what;
    uint16_t record_count;
    size_t bytes;
    d::TicketShape shape;
    bool decodes;
  } cases[] = {
      {"empty", 0, 0, d::TicketShape::kWhole, false},
      {"shorter than a header", 0, 281, d::TicketShape::kWhole, false},
      {"a header alone is no whole ticket", 0, 282, d::TicketShape::kWhole, false},
      {"a header alone, no records", 0, 282, d::TicketShape::kHeaderAndRecords, true},
      {"no destinations, exactly", 0, 1918, d::TicketShape::kWhole, true},
      {"one byte short of the options", 1, 2375, d::TicketShape::kWhole, false},
      {"one destination, exactly", 1, 2376, d::TicketShape::kWhole, true},
      {"records without options", 1, 740, d::TicketShape::kHeaderAndRecords, true},
      {"one byte short of the records", 2, 1197, d::TicketShape::kHeaderAndRecords, false},
      {"inside a whole mapping", 500, 0x40000, d::TicketShape::kWhole, true},
      {"a count that no mapping holds", 0xFFFF, 0x40000, d::TicketShape::kWhole, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes(c.bytes, 0);
    // Buffers below 282 bytes have no complete header, so writing the count could run past their
    // end.
    if (c.bytes >= 282) t::WriteNumber(bytes.data(), t::header::RecordCount, c.record_count);
    std::string why;
    auto d = d::DecodeTicket(bytes, c.shape, &why);
    EXPECT_EQ(d.has_value(), c.decodes) << why;
    if (d) {
      EXPECT_EQ(d->records.size(), c.record_count);
      EXPECT_EQ(d->options.has_value(), c.shape == d::TicketShape::kWhole);
      // The row with 500 records has unused zero bytes behind the ticket, and these must not count
      // as an anomaly.
      EXPECT_TRUE(d->anomalies.empty());
    } else {
      EXPECT_FALSE(why.empty());
    }
  }
}

// Each row changes one byte of an otherwise zero ticket and expects one report about it. In a
// ticket with one destination the record starts at 282, the options at 740, and the ticket ends at
// 2376.
TEST(TicketDecoder, ReportsWhatAWellFormedTicketNeverHolds) {
  struct Case {
    const char* what;
    size_t offset;  // in a ticket of one destination
    uint8_t byte;
    const char* anomaly;  // text the report contains
  } cases[] = {
      {"unnamed header flag bit", 1, 0x01, "unnamed bits 0x0100"},
      {"start time text without its flag", 2, '1', "StartTimeSet is clear"},
      {"cover kind above 3", 18, 4, "CoverKind"},
      {"reserved header byte", 279, 0x20, "reserved byte 279"},
      {"text padding", 19 + 10, 'x', "CoverRcpt1: bytes after the text"},
      {"unknown line code", 282, 200, "no line code"},
      {"record padding", 282 + 451 + 6, 'x', "RcptTag: bytes after the text"},
      {"reserved options bytes", 740 + 600, 1, "reserved bytes 595-606"},
      {"reserved options tail", 740 + 1635, 1, "reserved bytes 1634-1635"},
      {"TTI type above 10", 740 + 1633, 11, "TTIType"},
      {"secret padding", 740 + 1329 + 128, 'x', "AuthPassword: bytes after the text"},
      {"bytes after the ticket", 2376 + 5, 1, "after the ticket's end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = EmptyTicket(1);
    // The extra 16 bytes give the last row a place behind the ticket to write to; in the other
    // rows they stay zero and go unreported.
    bytes.resize(2376 + 16, 0);
    bytes[c.offset] = c.byte;
    auto d = d::DecodeTicket(bytes);
    ASSERT_TRUE(d) << "anomalies do not stop the decoding";
    const std::string report = d::FormatTicket(*d);
    EXPECT_NE(report.find(c.anomaly), std::string::npos) << report;
    // The first and the last occurrence are at the same place only if there is no second one.
    EXPECT_EQ(report.find("Anomaly"), report.rfind("Anomaly")) << "one anomaly only:\n" << report;
  }
  // The opposite check: a set flag with a valid time is quiet. 2359 is the last minute of the day,
  // and 2360 is refused because minutes end at 59.
  std::vector<uint8_t> clean = EmptyTicket(1);
  t::WriteNumber(clean.data(), t::header::Flags, t::kStartTimeSet);
  t::WriteText(clean.data(), t::header::StartTimeText, "2359");
  EXPECT_EQ(d::FormatTicket(*d::DecodeTicket(clean)).find("Anomaly"), std::string::npos);
  t::WriteText(clean.data(), t::header::StartTimeText, "2360");
  EXPECT_NE(d::FormatTicket(*d::DecodeTicket(clean)).find("StartTimeSet but no time"), std::string::npos);
}

// Passwords and codes are shown only as set, with their length, or as empty. The other fields
// appear in full, with unprintable bytes escaped.
TEST(TicketDecoder, PrintsEveryFieldAndHidesSecrets) {
  std::vector<uint8_t> ticket = EmptyTicket(1);
  uint8_t* h = ticket.data();
  uint8_t* r = ticket.data() + t::RecordOffset(0);
  uint8_t* o = ticket.data() + t::OptionsOffset(1);
  t::WriteNumber(h, t::header::Flags, t::kStartTimeSet | t::kTtiOn);
  t::WriteText(h, t::header::StartTimeText, "0905");
  t::WriteNumber(h, t::header::CoverKind, 3);
  t::WriteNumber(r, t::record::LineCode, 2);
  t::WriteText(r, t::record::Address, "ops@example.com");
  // Six bytes that each test the output: a quote, a backslash, a control character and a byte
  // above ASCII, between two plain letters.
  t::WriteText(r, t::record::RcptTag, "a\"b\\\x01\xE9");
  // The added high bit has no name. The report must still show it, listed apart from the named
  // flag.
  t::WriteNumber(o, t::options::Flags, t::kMailDestination | 0x40000000);
  t::WriteText(o, t::options::AuthUser, "operator");
  t::WriteText(o, t::options::AuthPassword, "s3cr3t-pass");
  t::WriteText(o, t::options::PinCode, "4711");
  t::WriteText(o, t::options::Password, "9876");
  t::WriteText(o, t::options::SenderCode, "");

  const std::string out = d::FormatTicket(*d::DecodeTicket(ticket));
  for (const char* line : {
           "TicketSize: 2376\n",
           "Header.Flags: 0x0005 (StartTimeSet, TtiOn)\n",
           "Header.StartTimeText: \"0905\"\n",
           "Header.CoverKind: 3\n",
           "Header.CoverRcpt4: \"\"\n",
           "Header.RecordCount: 1\n",
           "Record[0].LineCode: 2 (mail, line type 10)\n",
           "Record[0].Address: \"ops@example.com\"\n",
           "Record[0].RcptTag: \"a\\\"b\\\\\\x01\\xE9\"\n",
           "Options.Flags: 0x40000400 (MailDestination, other bits 0x40000000)\n",
           "Options.AuthUser: \"operator\"\n",
           "Options.AuthPassword: (set, 11 characters)\n",
           "Options.PinCode: (set, 4 characters)\n",
           "Options.Password: (set, 4 characters)\n",
           "Options.SenderCode: (empty)\n",
           "Options.PrintNotification: 0\n",
           "Options.TTIType: 0\n",
       }) {
    // The expected lines end with their line break, so extra text after a value fails the search
    // as well.
    EXPECT_NE(out.find(line), std::string::npos) << "missing " << line << "in\n" << out;
  }
  // Searching for the beginning of the password also catches output that shows only part of it.
  for (const char* secret : {"s3cr3t", "4711", "9876"}) EXPECT_EQ(out.find(secret), std::string::npos) << secret;
  EXPECT_EQ(d::MaskedSecret("x"), "(set, 1 character)");
}

}  // namespace
