// TevSender: results, and what is left of the previous list after each.
#include <gtest/gtest.h>

#include <string>

#include "helpers.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"

namespace {

using namespace desttest;
using tev::sim::Op;

// The tests share one pattern: bring a context into a known state, call TevSender, then compare
// both the result and what ReadState finds, because a refused call may keep, empty or replace the
// list depending on its result.
class SenderTest : public tevtest::SimTest {};

// Builds n distinct numbers counted up from 1000, each followed by a space, so Numbers(2) is "1000
// 1001 ". Numbers(501) is 2505 characters, well under the 4224-character limit, so in that case it
// is the count that is refused and not the length.
std::string Numbers(int n) {
  std::string list;
  for (int i = 0; i < n; ++i) list += std::to_string(1000 + i) + " ";
  return list;
}

constexpr const char* kOld = "999 888";  // the list each case starts from
// A marker outside the range of real counts. It makes the check expect Send 2 and kOld, the state
// set up before each case.
constexpr int kKept = -100;              // expected Send: the old list stays

TEST_F(SenderTest, ResultsAndTheListLeftBehind) {
  struct Case {
    const char* why;
    int32_t line_type;
    // Passed as given and not derived from the list, so a case can disagree with the number of
    // addresses on purpose.
    uint32_t count;
    std::string list;
    // A std::string cannot stand for a null pointer, so this makes the call pass nullptr and
    // ignore the list field.
    bool null_list;
    int32_t rc;
    int32_t send;  // kKept: the old list is still there
  };
  // One character above the limit of 4224.
  const std::string too_long(4225, '1');
  const Case cases[] = {
      {"two numbers", 1, 2, "123 456", false, TEV_OK, 2},
      {"count above the addresses", 1, 3, "123 456", false, TEV_ERR_DESTINATION, 0},
      {"count below the addresses", 1, 1, "123 456", false, TEV_ERR_DESTINATION, 0},
      {"more than the printer's maximum", 1, 501, Numbers(501), false, TEV_ERR_PARAM, kKept},
      {"exactly the maximum", 1, 500, Numbers(500), false, TEV_OK, 500},
      {"no destination at all", 1, 0, "", false, TEV_OK, 0},
      {"runs of spaces separate once", 1, 2, "  1  2 ", false, TEV_OK, 2},
      {"32-character number", 1, 1, std::string(32, '5'), false, TEV_OK, 1},
      {"33-character number", 1, 1, std::string(33, '5'), false, TEV_ERR_DESTINATION, 0},
      {"'?' and 'T' in a list", 1, 1, "0T12?", false, TEV_OK, 1},
      {"code letter in a list", 1, 1, "12S3", false, TEV_ERR_DESTINATION, 0},
      {"null list", 1, 1, "", true, TEV_ERR_DESTINATION, 0},
      {"list above 4224 characters", 1, 1, too_long, false, TEV_ERR_DESTINATION, 0},
      {"double-byte digit", 1, 1, "12\x82\x4F", false, TEV_ERR_DESTINATION, 0},
      {"Latin-1 letter", 2, 1, "12\xE9", false, TEV_ERR_DESTINATION, 0},
      {"mail list", 10, 2, "a@b.example x@[10.0.0.1]", false, TEV_OK, 2},
      {"mail list with a dot at the end", 16, 1, "a@b.", false, TEV_ERR_DESTINATION, 0},
      {"IP-fax list", 11, 2, "sip:a@b^S12P34 10.1.2.3", false, TEV_OK, 2},
      {"IP-fax list, two S codes", 12, 1, "sip:a@b^S1S2", false, TEV_ERR_DESTINATION, 0},
      {"IP-fax list: a space splits the address", 12, 2, "sip:a@b ^S1", false, TEV_OK, 2},
      {"machine list with leading zeros", 13, 2, "00123 7", false, TEV_OK, 2},
      {"six-character machine address", 14, 1, "000123", false, TEV_ERR_DESTINATION, 0},
      {"machine address 0", 15, 1, "0", false, TEV_ERR_DESTINATION, 0},
  };
  TevHandle h = OpenFax(3);  // MaxDestinations 500
  // All cases share one handle, so each must first rebuild the old list. Otherwise it would start
  // from whatever the previous case left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The previous case may have left a mail, IP-fax or machine line type. kOld has to be accepted
    // as plain fax numbers, so the type goes back to 1 first and only then to the type of the
    // case.
    ForceLineType(h, 1);
    ASSERT_EQ(TevSender(h, 2, kOld), TEV_OK);
    ForceLineType(h, c.line_type);
    EXPECT_EQ(TevSender(h, c.count, c.null_list ? nullptr : c.list.c_str()), c.rc);
    State s = ReadState(h);
    // Only a count above the maximum takes this branch: TEV_ERR_PARAM comes before the old list is
    // given up, so its two numbers are still there.
    if (c.send == kKept) {
      EXPECT_EQ(s.send, 2);
      EXPECT_EQ(s.send_list, kOld);
    } else {
      // An accepted list is stored exactly as passed: "  1  2 " counts as 2 addresses but keeps
      // its extra spaces. A list refused with TEV_ERR_DESTINATION leaves Send 0 and an empty
      // string, not the old list.
      EXPECT_EQ(s.send, c.send);
      EXPECT_EQ(s.send_list, c.rc == TEV_OK ? c.list : "");
    }
  }
}

TEST_F(SenderTest, BadHandle) {
  TevHandle h = OpenFax(3);
  ASSERT_EQ(TevClose(h), TEV_OK);
  // The handle was closed by hand, so it must not stay among the open handles that the fixture
  // keeps.
  opened_.clear();
  EXPECT_EQ(TevSender(nullptr, 1, "123"), TEV_ERR_HANDLE);
  EXPECT_EQ(TevSender(h, 1, "123"), TEV_ERR_HANDLE);
}

// The steps build on each other in one context: two single destinations, a refused list, an
// accepted list and then an empty one. Changing their order changes what the checks mean.
TEST_F(SenderTest, SuccessReplacesTheSingleDestinations) {
  TevHandle h = OpenFax(3);
  ASSERT_EQ(AddOne(h, 1, "111"), TEV_OK);
  ASSERT_EQ(AddOne(h, 1, "222"), TEV_OK);

  // A refused list empties the old list but leaves the records alone.
  EXPECT_EQ(TevSender(h, 2, "1"), TEV_ERR_DESTINATION);
  State s = ReadState(h);
  EXPECT_EQ(s.record_count, 2u);
  EXPECT_EQ(s.records.size(), 2u);

  EXPECT_EQ(TevSender(h, 1, "333"), TEV_OK);
  s = ReadState(h);
  // Only a successful list drops the records, and the count goes to 0 with them. The option
  // buffers are there afterwards, and no assembled ticket is left.
  EXPECT_FALSE(s.has_records);
  EXPECT_EQ(s.record_count, 0u);
  EXPECT_TRUE(s.has_buffers);
  EXPECT_FALSE(s.assembled);
  EXPECT_EQ(s.send, 1);

  // The empty list leaves no destination at all.
  EXPECT_EQ(TevSender(h, 0, ""), TEV_OK);
  s = ReadState(h);
  EXPECT_EQ(s.send, 0);
  EXPECT_EQ(s.send_list, "");
  EXPECT_FALSE(s.has_records);
}

TEST_F(SenderTest, MailDestinationFlag) {
  TevHandle h = OpenFax(3);
  // The steps run in order on one handle because the flag carries over. The second step sets it,
  // so the third, a plain fax list, still expects true although the same list expected false in
  // the first step.
  struct Step {
    int32_t line_type;
    const char* list;
    bool flag_after;
  };
  // Mail line types set the flag; other lists leave it as it was.
  const Step steps[] = {
      {1, "123", false}, {10, "a@b", true}, {1, "123", true}, {14, "7", true},
      {13, "7", true},   {16, "a@b", true},
  };
  for (const Step& st : steps) {
    ForceLineType(h, st.line_type);
    ASSERT_EQ(TevSender(h, 1, st.list), TEV_OK) << st.line_type;
    EXPECT_EQ(ReadState(h).mail_destination, st.flag_after) << st.line_type;
  }
  // A refused list does not touch it either.
  ForceLineType(h, 10);
  // The flag is still true from the last step, so this shows that a refusal does not clear it.
  EXPECT_EQ(TevSender(h, 1, "@"), TEV_ERR_DESTINATION);
  EXPECT_TRUE(ReadState(h).mail_destination);
}

TEST_F(SenderTest, OutOfMemoryKeepsTheNewList) {
  // Either of the two option buffers failing: -2, the list is stored, no buffers stay.
  for (int nth : {1, 2}) {
    SCOPED_TRACE(nth);
    // Each pass uses its own printer, "Fax 1" or "Fax 2", and its own context, which starts
    // without a list.
    TevHandle h = TevOpenEx(AddFaxPrinter(3, "Fax " + std::to_string(nth)).c_str());
    ASSERT_NE(h, nullptr);
    // Set only after the context is open, so the count starts with the allocations TevSender
    // makes. With nth 2 the first buffer already exists when the second fails, and it must go too.
    tev::sim::FailNth(Op::MemAlloc, nth, tev::os::kErrorNotEnoughMemory);
    EXPECT_EQ(TevSender(h, 2, "123 456"), TEV_ERR_MEMORY);
    // Cleared before the state is read and the context closed, so that a leftover fault cannot hit
    // those calls.
    tev::sim::ClearFaults();
    State s = ReadState(h);
    EXPECT_EQ(s.send, 2);
    EXPECT_EQ(s.send_list, "123 456");
    EXPECT_FALSE(s.has_buffers);
    EXPECT_EQ(TevClose(h), TEV_OK);
  }
}

TEST_F(SenderTest, EveryFailingSeamCall) {
  // Whatever call fails, a failed TevSender leaves records made one by one
  // alone, and the old list as it was (1, 2), empty (3) or replaced (-2).
  const std::string printer = AddFaxPrinter(3);
  // This deduces a std::initializer_list, whose elements live as long as ops itself.
  const auto ops = {Op::MemAlloc, Op::MemLock, Op::PrinterGetData};
  struct Start {
    const char* why;
    bool records;  // otherwise a list
  };
  for (Start start : {Start{"from single destinations", true}, Start{"from a list", false}}) {
    SCOPED_TRACE(start.why);
    // Shared by reference between the two lambdas: the setup fills it anew each time it runs, and
    // the check compares against it.
    State before;
    // The three lambdas are the setup that returns a handle, the call under test, and the check
    // that receives that handle and the result.
    ForEachFailingCall(
        ops,
        [&] {
          TevHandle h = TevOpenEx(printer.c_str());
          EXPECT_EQ(start.records ? AddOne(h, 1, "111") : TevSender(h, 2, "777 888"), TEV_OK);
          before = ReadState(h);
          return h;
        },
        [](TevHandle h) { return TevSender(h, 2, "123 456"); },
        [&](TevHandle h, int32_t rc) {
          const State after = ReadState(h);
          // This holds for every failure code, including TEV_ERR_MEMORY, where the new list is
          // already stored next to the old records.
          if (rc != TEV_OK) {
            EXPECT_EQ(after.records, before.records);
            EXPECT_EQ(after.record_count, before.record_count);
          }
          // The result code alone decides which list must be found, whichever operation failed.
          switch (rc) {
            case TEV_OK:
              EXPECT_EQ(after.send_list, "123 456");
              EXPECT_FALSE(after.has_records);
              break;
            case TEV_ERR_HANDLE:
            case TEV_ERR_PARAM:
              EXPECT_EQ(after.send, before.send);
              EXPECT_EQ(after.send_list, before.send_list);
              break;
            case TEV_ERR_DESTINATION:
              EXPECT_EQ(after.send_list, "");
              break;
            case TEV_ERR_MEMORY:
              EXPECT_EQ(after.send, 2);
              EXPECT_EQ(after.send_list, "123 456");
              break;
            // A result not listed above fails the test, so a new code needs its own rule here
            // about the list.
            default:
              ADD_FAILURE() << "result " << rc;
          }
        });
  }
}

}  // namespace
