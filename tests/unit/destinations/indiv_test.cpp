// TevSenderIndiv: checks by line class, the records it appends, the rewrite
// of the caller's address on PIN-code families, and every failure path.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "helpers.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"
#include "ticket/destinations.h"

namespace {

using namespace desttest;
using tev::sim::Op;

// Runs TevSenderIndiv against simulated fax printers and compares the return code with the context
// as ReadState shows it before and after the call. Most tests are tables of cases, some on one
// shared context, so that records pile up from row to row, others with a fresh printer and context
// per row. TevSender is called in between to set up a destination list, because the two ways of
// naming destinations replace each other. The last tests make the calls underneath fail one by one
// and look at the raw bytes of the records block.
class IndivTest : public tevtest::SimTest {
 protected:
  // A printer that offers the mail and both IP-fax line types besides dial and machine ones.
  TevHandle OpenFull(uint16_t family, const std::string& name = "") {
    // The printer data is written before the context is opened, so it is in place whenever the
    // library reads it. LineTypeNotOffered uses a printer without these values to see the same
    // line types refused.
    std::string printer = AddFaxPrinter(family, name);
    tev::sim::SetPrinterDword(printer, "MailOption", 1);
    tev::sim::SetPrinterDword(printer, "IPFAXOption", 7);
    TevHandle h = TevOpenEx(printer.c_str());
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in
    // a function that returns a handle. The null test below then keeps a failed open out of the
    // list of opened handles.
    EXPECT_NE(h, nullptr);
    if (h) opened_.push_back(h);
    return h;
  }
};

// All rows run in order on one context, so records accumulate. Each row is judged against the
// state just before it: an accepted row adds exactly one record at the end, a refused one leaves
// records and line type as they were.
TEST_F(IndivTest, ChecksByLineClassAndTheRecordsMade) {
  struct Case {
    const char* why;
    int32_t line_type;
    std::string address;
    TevRecipientNames names;
    int32_t rc;
    uint32_t code;         // of the record, on success
    std::string recorded;  // its address
  };
  const std::string n64(64, 'n'), n65(65, 'n');
  // Several rows sit on both sides of a limit: 254 and 255 dial characters, machine addresses
  // 50000 and 50001, names of 64 and 65 characters. Leading zeros go before a machine address is
  // measured: the 13 characters of "0000000050000" pass as "50000", while the six digits of
  // "123456" are refused.
  const Case cases[] = {
      {"dial number", 1, "0123-45#*", Names("A", "B", "C", "tag"), TEV_OK, 0, "0123-45#*"},
      {"dial codes in both cases", 1, "12 PpIiSsTtUuWw/", Names(), TEV_OK, 0, "12 PpIiSsTtUuWw/"},
      {"254-character dial string", 1, std::string(254, '7'), Names(), TEV_OK, 0, std::string(254, '7')},
      {"255-character dial string", 1, std::string(255, '7'), Names(), TEV_ERR_PARAM, 0, ""},
      {"'?' is for lists only", 1, "12?3", Names(), TEV_ERR_PARAM, 0, ""},
      {"other letter", 1, "12A", Names(), TEV_ERR_PARAM, 0, ""},
      {"Latin-1 byte", 1, "12\xB3", Names(), TEV_ERR_PARAM, 0, ""},
      {"line type 3", 3, "123", Names(), TEV_ERR_PARAM, 0, ""},
      {"line type 0", 0, "123", Names(), TEV_ERR_PARAM, 0, ""},
      {"line type 17", 17, "123", Names(), TEV_ERR_PARAM, 0, ""},
      {"mail", 10, "a@b.example", Names(), TEV_OK, 2, "a@b.example"},
      {"second mail line type", 16, "a@[10.0.0.1]", Names(), TEV_OK, 14, "a@[10.0.0.1]"},
      {"mail, two at signs", 10, "a@@b", Names(), TEV_ERR_PARAM, 0, ""},
      {"IP fax with codes", 11, "sip:a@b^s1p2", Names(), TEV_OK, 9, "sip:a@b^s1p2"},
      {"IP fax, space before caret", 12, "sip:a@b ^S1", Names(), TEV_ERR_PARAM, 0, ""},
      {"machine, leading zeros go", 13, "000123", Names(), TEV_OK, 11, "123"},
      {"machine, many leading zeros", 14, "0000000050000", Names(), TEV_OK, 12, "50000"},
      {"machine, zeros only", 15, "000000", Names(), TEV_ERR_PARAM, 0, ""},
      {"machine, six digits", 15, "123456", Names(), TEV_ERR_PARAM, 0, ""},
      {"machine above 50000", 13, "50001", Names(), TEV_ERR_PARAM, 0, ""},
      {"64-character name fields", 1, "1", Names(n64, n64, n64, "123456"), TEV_OK, 0, "1"},
      {"65-character first name", 1, "1", Names(n65), TEV_ERR_PARAM, 0, ""},
      {"65-character third name", 1, "1", Names("", "", n65), TEV_ERR_PARAM, 0, ""},
      {"7-character tag", 1, "1", Names("", "", "", "1234567"), TEV_ERR_PARAM, 0, ""},
  };
  TevHandle h = OpenFull(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const State before = ReadState(h);
    // The rows are const, so the call gets its own copies of address and names, which it may write
    // to.
    TevDestination d = Destination(c.line_type, c.address);
    TevRecipientNames names = c.names;
    ASSERT_EQ(TevSenderIndiv(h, &d, &names), c.rc);
    const State after = ReadState(h);
    // The first three rows are accepted, so by the first refusal there are records and a line type
    // that a wrong write would disturb.
    if (c.rc != TEV_OK) {
      EXPECT_EQ(after.records, before.records);
      EXPECT_EQ(after.line_type, before.line_type);
      continue;
    }
    ASSERT_EQ(after.records.size(), before.records.size() + 1);
    // Built for accepted rows only. Making a std::string from a name field reads up to a
    // terminator, and Put leaves none when the text fills the field.
    const Record expected{c.code, c.recorded, c.names.RcptText1, c.names.RcptText2, c.names.RcptText3,
                          c.names.RcptTag};
    EXPECT_EQ(after.records.back(), expected);
    EXPECT_EQ(after.line_type, c.line_type);
  }
}

TEST_F(IndivTest, RefusedArguments) {
  TevHandle h = OpenFull(3);
  TevDestination d = Destination(1, "123");
  TevRecipientNames n = Names();
  EXPECT_EQ(TevSenderIndiv(h, nullptr, &n), TEV_ERR_PARAM);
  EXPECT_EQ(TevSenderIndiv(h, &d, nullptr), TEV_ERR_PARAM);
  EXPECT_EQ(TevSenderIndiv(nullptr, &d, &n), TEV_ERR_HANDLE);
  EXPECT_EQ(TevSenderIndiv(nullptr, nullptr, nullptr), TEV_ERR_HANDLE);  // the handle comes first

  // An address that fills its field without a terminator is refused, not read past.
  std::memset(d.Address, '5', sizeof d.Address);
  // The last of the refusals on this context; the empty record list checked next therefore covers
  // all of them, not just this one.
  EXPECT_EQ(TevSenderIndiv(h, &d, &n), TEV_ERR_PARAM);
  EXPECT_TRUE(ReadState(h).records.empty());
}

TEST_F(IndivTest, LineTypeNotOffered) {
  // No mail or IP-fax printer data: those line types give 2 and change nothing.
  TevHandle h = OpenFax(3);
  // Line type 13 is accepted without any extra printer data. It gives the context one record and a
  // known line type, so that the refusals below have something to leave unchanged.
  ASSERT_EQ(AddOne(h, 13, "7"), TEV_OK);
  const State before = ReadState(h);
  // The first element is spelled as std::pair to fix the type of the list; the braces after it are
  // converted to that type.
  for (auto [lt, address] : {std::pair{10, "a@b"}, {16, "a@b"}, {11, "sip:a@b"}, {12, "10.0.0.1"}}) {
    EXPECT_EQ(AddOne(h, lt, address), TEV_ERR_PARAM) << lt;
    const State after = ReadState(h);
    EXPECT_EQ(after.records, before.records);
    EXPECT_EQ(after.line_type, 13);
    EXPECT_EQ(after.mail_destination, before.mail_destination);
  }
}

TEST_F(IndivTest, SuccessEndsTheList) {
  TevHandle h = OpenFull(3);
  ASSERT_EQ(TevSender(h, 2, "123 456"), TEV_OK);
  // The single destination takes the place of the two in the list. They are not turned into
  // records, which is why the count below is 1 and not 3.
  EXPECT_EQ(AddOne(h, 1, "12S3"), TEV_OK);
  const State s = ReadState(h);
  EXPECT_EQ(s.send, 0);
  EXPECT_EQ(s.send_list, "");
  EXPECT_FALSE(s.assembled);
  EXPECT_EQ(s.record_count, 1u);

  // A refusal keeps the list.
  ASSERT_EQ(TevSender(h, 1, "789"), TEV_OK);
  // The refused call must not clear the list first and check the address afterwards: "789" has to
  // survive.
  EXPECT_EQ(AddOne(h, 1, "12?"), TEV_ERR_PARAM);
  EXPECT_EQ(ReadState(h).send_list, "789");
}

TEST_F(IndivTest, RewriteOnPinCodeFamilies) {
  struct Case {
    const char* why;
    uint16_t family;
    int32_t line_type;
    std::string address;
    int32_t rc;
    std::string caller_after;  // the caller's Address after the call (and the record's on success)
  };
  // On families 5 and 6, "123s11p22w33" is upper-cased to "123S11P22W33", then P22 and W33 go,
  // each up to the next code letter or the end, which leaves "123S11". The rewrite comes before
  // the dial-string check, so a refused "55i45" still comes back as "55I45". A non-ASCII byte is
  // the exception: that text is refused before it is touched.
  const Case cases[] = {
      {"family 5 drops P and W", 5, 1, "123s11p22w33", TEV_OK, "123S11"},
      {"family 6 drops P and W", 6, 1, "123s11p22w33", TEV_OK, "123S11"},
      {"other PIN-code family only upper-cases", 9, 1, "123s11p22w33", TEV_OK, "123S11P22W33"},
      {"outside the PIN-code families nothing changes", 3, 1, "123s11p22w33", TEV_OK, "123s11p22w33"},
      {"nothing left of the codes", 5, 1, "555p1", TEV_OK, "555"},
      {"W dropped up to the next code", 6, 1, "555w12s3", TEV_OK, "555S3"},
      {"S code kept", 6, 1, "555S1", TEV_OK, "555S1"},
      {"IP fax: only the code part is upper-cased", 5, 11, "sip:ab@host^s1p2", TEV_OK, "sip:ab@host^S1"},
      {"IP fax: caret goes with the last code", 5, 12, "sip:ab@host^p2", TEV_OK, "sip:ab@host"},
      {"IP fax without codes", 5, 11, "sip:ab@host", TEV_OK, "sip:ab@host"},
      {"IP fax on another PIN-code family", 10, 11, "sip:ab@host^s1p2", TEV_OK, "sip:ab@host^S1P2"},
      {"refused by the dial-string check", 5, 1, "55i45", TEV_ERR_PARAM, "55I45"},
      {"code letter first", 5, 1, "s12", TEV_ERR_PARAM, "S12"},
      {"'?' refused by the dial-string check", 9, 1, "123?", TEV_ERR_PARAM, "123?"},
      {"non-ASCII refused, text left alone", 5, 1, "12p\xE9", TEV_ERR_PARAM, "12p\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The row's index makes the printer name unique, since several rows share a family and earlier
    // contexts are not closed in the loop. The subtraction works only while c is a reference into
    // the array.
    TevHandle h = OpenFull(c.family, "Fax rewrite " + std::to_string(&c - cases));
    TevDestination d = Destination(c.line_type, c.address);
    TevRecipientNames n = Names();
    EXPECT_EQ(TevSenderIndiv(h, &d, &n), c.rc);
    // For the first row the caller's text shrinks from 12 to 6 characters, and the loop below then
    // expects bytes 6 to 11 to be zero. For a row whose length does not change the loop has
    // nothing to do.
    EXPECT_EQ(std::string(d.Address), c.caller_after);
    // What was cut off is cleared, not left behind the new terminator.
    for (size_t i = c.caller_after.size(); i < c.address.size(); ++i) EXPECT_EQ(d.Address[i], 0) << i;
    const State s = ReadState(h);
    if (c.rc == TEV_OK) {
      ASSERT_EQ(s.records.size(), 1u);
      EXPECT_EQ(s.records[0].address, c.caller_after);
    } else {
      EXPECT_TRUE(s.records.empty());
    }
  }
}

// The steps depend on their order, as each one starts from the records and the flag that the one
// before it left.
TEST_F(IndivTest, MailDestinationFlag) {
  TevHandle h = OpenFull(3);
  struct Step {
    bool list;  // TevSender with the context's line type, else TevSenderIndiv
    int32_t line_type;
    const char* address;
    bool flag_after;
  };
  // The flag stays up while dial records are added after a mail one, and falls only at the fifth
  // step: the list before it displaced the earlier records, so the new dial record stands alone.
  // Line type 14, a machine one, raises it just as mail does.
  const Step steps[] = {
      {false, 1, "123", false},  {false, 10, "a@b", true}, {false, 1, "456", true},  // a mail record is still there
      {true, 1, "789", true},                                                        // the list leaves it alone
      {false, 1, "123", false},                                                      // no mail record left
      {false, 14, "7", true},    {false, 13, "8", true},   {false, 16, "x@y", true},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.address);
    // A list step does not pass on its line type. The step before it used line type 1, so the
    // context already holds that and "789" is checked as a dial number.
    if (st.list)
      ASSERT_EQ(TevSender(h, 1, st.address), TEV_OK);
    else
      ASSERT_EQ(AddOne(h, st.line_type, st.address), TEV_OK);
    EXPECT_EQ(ReadState(h).mail_destination, st.flag_after);
  }
}

TEST_F(IndivTest, MaximumOfBothWays) {
  struct Case {
    uint16_t family;
    std::optional<uint32_t> hw_option;
    int maximum;
  };
  // The maximum can depend on printer data as well as on the family: family 1 allows 100 without
  // HWOption, 500 with 6, 200 with 2 and 100 with 4. An empty pair of braces means no HWOption,
  // the same as std::nullopt.
  const Case cases[] = {
      {1, std::nullopt, 100}, {1, 6, 500},  {1, 2, 200},   {1, 4, 100},   {8, 6, 500},    {32, 2, 200},
      {2, std::nullopt, 100}, {3, {}, 500}, {5, {}, 500},  {6, {}, 300},  {13, {}, 300},  {1024, {}, 300},
      {128, {}, 100},         {256, {}, 100}, {64, {}, 500}, {8192, {}, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("family " + std::to_string(c.family) + " HWOption " +
                 (c.hw_option ? std::to_string(*c.hw_option) : "none"));
    const std::string printer = AddFaxPrinter(c.family, "Fax max " + std::to_string(&c - cases));
    if (c.hw_option) tev::sim::SetPrinterDword(printer, "HWOption", *c.hw_option);
    TevHandle h = TevOpenEx(printer.c_str());
    ASSERT_NE(h, nullptr);

    std::string list;
    // The loop includes the maximum itself, so the list has one number too many. Each entry is
    // five digits and a space, which holds up to 10500, the largest number made here. With a
    // maximum of 100 that is 101 entries or 606 characters, and cutting 6 leaves exactly 100
    // entries.
    for (int i = 0; i <= c.maximum; ++i) list += std::to_string(10000 + i) + " ";
    EXPECT_EQ(TevSender(h, c.maximum + 1, list.c_str()), TEV_ERR_PARAM);
    list.resize(list.size() - 6);  // drop the last number
    EXPECT_EQ(TevSender(h, c.maximum, list.c_str()), TEV_OK);

    // The accepted list does not count towards the maximum here: the first call replaces it, and
    // the full number of single destinations still fits. The one after that is refused.
    for (int i = 0; i < c.maximum; ++i) ASSERT_EQ(AddOne(h, 1, std::to_string(i + 1)), TEV_OK) << i;
    EXPECT_EQ(AddOne(h, 1, "1"), TEV_ERR_PARAM);
    const State s = ReadState(h);
    EXPECT_EQ(s.record_count, static_cast<uint32_t>(c.maximum));
    EXPECT_EQ(s.records.front().address, "1");
    EXPECT_EQ(s.records.back().address, std::to_string(c.maximum));
    // This handle was opened without adding it to the fixture's list, so the test closes it
    // itself.
    EXPECT_EQ(TevClose(h), TEV_OK);
  }
}

TEST_F(IndivTest, EveryFailingCallKeepsTheRecords) {
  // Starting from 0 to 20 records (so that the records block is first made,
  // filled and grown several times), make each allocation, lock and printer-
  // data read of one more TevSenderIndiv fail in turn.
  const std::string printer = AddFaxPrinter(3);
  tev::sim::SetPrinterDword(printer, "MailOption", 1);
  int append_failures = 0;  // failures after the option buffers existed
  for (int start = 0; start <= 20; ++start) {
    SCOPED_TRACE("starting from " + std::to_string(start) + " records");
    // Shared by the two capturing functions below: each setup run stores the starting state here
    // and the check that follows compares with it.
    State before;
    ForEachFailingCall(
        {Op::MemAlloc, Op::MemLock, Op::PrinterGetData},
        [&] {
          TevHandle h = TevOpenEx(printer.c_str());
          // The helper sets its fault only after setup has returned, so these preparing calls are
          // not the ones that fail.
          for (int i = 0; i < start; ++i) EXPECT_EQ(AddOne(h, 1, std::to_string(100 + i)), TEV_OK);
          before = ReadState(h);
          return h;
        },
        // Line type 14 is a mail destination: the flag rises before the append.
        [](TevHandle h) { return AddOne(h, 14, "007"); },
        [&](TevHandle h, int32_t rc) {
          const State after = ReadState(h);
          // A failed call underneath need not fail the whole operation. When success is reported,
          // though, the record must be there in full, with "007" stored as "7".
          if (rc == TEV_OK) {
            EXPECT_EQ(after.records.size(), before.records.size() + 1);
            EXPECT_EQ(after.records.back().address, "7");
            return;
          }
          EXPECT_EQ(after.records, before.records);
          EXPECT_EQ(after.record_count, before.record_count);
          // If there was no records block before, a failed call must not leave one behind.
          EXPECT_EQ(after.has_records, before.has_records);
          EXPECT_EQ(after.send_list, before.send_list);
          switch (rc) {
            case TEV_ERR_HANDLE:
            case TEV_ERR_PARAM:  // a printer-data read failed: the line type is not offered
              EXPECT_EQ(after.line_type, before.line_type);
              break;
            case TEV_ERR_MEMORY:
              EXPECT_EQ(after.line_type, 14);  // the line type stays changed
              // Without buffers at the start, the failure may have come while they were being
              // made, and then there is no flag to read. With them, the flag is expected to be up
              // although no record was added.
              if (before.has_buffers) {
                ++append_failures;
                EXPECT_TRUE(after.mail_destination);
              }
              break;
            default:
              ADD_FAILURE() << "result " << rc;
          }
        });
  }
  // Without this the test could pass even if no fault ever hit the append to existing buffers.
  EXPECT_GT(append_failures, 0) << "no failure reached the append";
}

TEST_F(IndivTest, FreshRecordsAreZeroFilled) {
  // Each record's unused bytes are zero, also after the block has moved.
  TevHandle h = OpenFull(3);
  // Even indexes use line type 13 with record code 11, odd ones line type 1 with code 0, so
  // neighbouring records differ in their first byte and a misplaced record shows.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(AddOne(h, i % 2 ? 1 : 13, "1"), TEV_OK);
  tev::base::ContextLock ctx(h);
  ASSERT_TRUE(ctx);
  const uint32_t n = tev::base::layout::ReadNumber(ctx->owned.HeaderBuffer, tev::base::layout::header::RecordCount);
  ASSERT_EQ(n, 40u);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* e = ctx->owned.RecordsBuffer + i * tev::base::layout::kRecordSize;
    // The code takes byte 0 and the address starts at byte 1. With the one-character address "1",
    // everything from byte 2 on, terminator and name fields included, has to be zero.
    EXPECT_EQ(e[0], i % 2 ? 0 : 11) << i;
    EXPECT_EQ(e[1], '1') << i;
    for (uint32_t b = 2; b < tev::base::layout::kRecordSize; ++b) ASSERT_EQ(e[b], 0) << "record " << i << " byte " << b;
  }
}

}  // namespace
