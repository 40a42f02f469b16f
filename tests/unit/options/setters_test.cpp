// The seven basic setters of a printer context: accepted and refused values,
// what a refusal leaves alone, and which setters drop an assembled ticket.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/handles.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"
#include "tevapi.h"

namespace sim = tev::sim;
using tevtest::SimTest;

namespace {

// One row of the table that the tests below loop over. The field is a pointer to member, so Field
// can read back what a setter wrote without a branch per setter. The discards_ticket flag speaks
// of successful calls only; a refused call must leave the ticket alone whatever the flag says.
struct Setter {
  const char* name;
  int32_t (*set)(TevHandle, int32_t);
  int32_t tev::base::TevContext::*field;
  std::vector<int32_t> accepted;
  std::vector<int32_t> refused;
  bool discards_ticket;
};

// Fixes the mode at 1 so that TevStartTime fits the two-argument shape of the table. The cast
// wraps a negative value: -1 arrives as 0xFFFFFFFF.
int32_t StartTimeAt(TevHandle h, int32_t hhmm) { return TevStartTime(h, 1, static_cast<uint32_t>(hhmm)); }

// Order inside the value lists matters: some tests use only the front value, and the lock test
// needs front and back of the accepted list to differ. Start times are hours and minutes as
// decimal digits, so 2359 passes, while 1260, 1975 and 60 are refused for minutes above 59.
const std::vector<Setter>& AllSetters() {
  static const std::vector<Setter> setters = {
      {"TevHowToSend", TevHowToSend, &tev::base::TevContext::HowToSend, {1, 2}, {0, 3, -1, INT_MIN, INT_MAX}, false},
      {"TevCompress", TevCompress, &tev::base::TevContext::Compress, {1, 2, 3, 4}, {0, 5, -1, INT_MIN, INT_MAX}, false},
      {"TevResolution", TevResolution, &tev::base::TevContext::Resolution, {1, 2, 3}, {0, 4, -1, INT_MIN, INT_MAX}, false},
      {"TevTTI", TevTTI, &tev::base::TevContext::TTI, {1, 2}, {0, 3, -1, INT_MIN, INT_MAX}, true},
      {"TevDuplicate", TevDuplicate, &tev::base::TevContext::Duplicate, {1, 2}, {0, 3, -1, INT_MIN, INT_MAX}, true},
      {"TevStartTime mode 1", StartTimeAt, &tev::base::TevContext::StartTime, {0, 905, 2359, 1959, 59},
       {2360, 1260, 1975, 60, 9999, -1}, true},
      {"TevLineType", TevLineType, &tev::base::TevContext::LineType, {1, 13}, {3, 0, 17, -1, 2, 10}, true},
  };
  return setters;
}

// Copies the raw context, so a comparison covers every member without naming any. The ticket
// counts only as its pointer value; the bytes inside its block are not compared.
std::vector<uint8_t> ContextBytes(TevHandle h) {
  tev::base::ContextLock ctx(h);
  EXPECT_TRUE(ctx);
  const auto* p = reinterpret_cast<const uint8_t*>(ctx.get());
  return std::vector<uint8_t>(p, p + sizeof(tev::base::TevContext));
}

// Takes a lock of its own and does not check it, so the handle must belong to an open context.
int32_t Field(TevHandle h, int32_t tev::base::TevContext::*field) {
  tev::base::ContextLock ctx(h);
  return (*ctx).*field;
}

class Setters : public SimTest {
 protected:
  // Puts a ticket in the context as if a commit had assembled it.
  void PlantAssembledTicket(TevHandle h) {
    tev::base::ContextLock ctx(h);
    ASSERT_TRUE(ctx);
    // The slot must be empty, because overwriting a pointer would lose the earlier block. That is
    // why each loop that plants a ticket ends by discarding it. A failed ASSERT here leaves only
    // this helper, not the calling test.
    ASSERT_EQ(ctx->owned.AssembledTicket, nullptr);
    ctx->owned.AssembledTicket = tev::base::AllocLockedBuffer(1918);
    ASSERT_NE(ctx->owned.AssembledTicket, nullptr);
  }
  bool HasAssembledTicket(TevHandle h) {
    tev::base::ContextLock ctx(h);
    return ctx->owned.AssembledTicket != nullptr;
  }
};

TEST_F(Setters, AcceptedValuesAreStored) {
  TevHandle h = OpenFax(3);  // family 3 offers line type 13, not 2 without HwOptions
  for (const Setter& s : AllSetters()) {
    for (int32_t v : s.accepted) {
      SCOPED_TRACE(std::string(s.name) + " " + std::to_string(v));
      EXPECT_EQ(s.set(h, v), TEV_OK);
      EXPECT_EQ(Field(h, s.field), v);
    }
  }
}

TEST_F(Setters, RefusedValuesChangeNothing) {
  TevHandle h = OpenFax(3);
  for (const Setter& s : AllSetters()) {
    for (int32_t v : s.refused) {
      SCOPED_TRACE(std::string(s.name) + " " + std::to_string(v));
      // A ticket is planted for every refused value, so the byte comparison also catches a setter
      // that drops the ticket before it has checked its argument.
      PlantAssembledTicket(h);
      const std::vector<uint8_t> before = ContextBytes(h);
      EXPECT_EQ(s.set(h, v), TEV_ERR_PARAM);
      EXPECT_EQ(ContextBytes(h), before) << "the whole context stays as it was";
      tev::base::ContextLock ctx(h);
      // Empties the slot for the next round's PlantAssembledTicket, which insists on a null
      // pointer.
      tev::base::DiscardAssembledTicket(*ctx);
    }
  }
}

TEST_F(Setters, OnlyTheTicketSettersDiscardAnAssembledTicket) {
  TevHandle h = OpenFax(3);
  for (const Setter& s : AllSetters()) {
    SCOPED_TRACE(s.name);
    PlantAssembledTicket(h);
    ASSERT_EQ(s.set(h, s.accepted.front()), TEV_OK);
    EXPECT_EQ(!HasAssembledTicket(h), s.discards_ticket);
    tev::base::ContextLock ctx(h);
    // For the setters that drop the ticket the slot is already null here, so this call also has to
    // cope with an empty one.
    tev::base::DiscardAssembledTicket(*ctx);
  }
  // TearDown's leak check shows that each discarded ticket block was freed.
}

TEST_F(Setters, StartTimeModes) {
  TevHandle h = OpenFax(5);
  struct Case {
    int32_t mode;
    uint32_t time;
    int32_t rc;
    int32_t start_time;  // field afterwards
  } cases[] = {
      {1, 2359, TEV_OK, 2359},
      {0, 1200, TEV_OK, -1},
      {1, 0, TEV_OK, 0},
      {0, 0xFFFFFFFF, TEV_OK, -1},  // mode 0 never looks at the time
      {1, 905, TEV_OK, 905},
      {0, 2360, TEV_OK, -1},
      {1, 0x80000000, TEV_ERR_PARAM, -1},  // above 2359 as unsigned, not negative
      {1, 0xFFFFFFFF, TEV_ERR_PARAM, -1},
      {2, 1200, TEV_ERR_PARAM, -1},
      {-1, 1200, TEV_ERR_PARAM, -1},
      {INT_MAX, 0, TEV_ERR_PARAM, -1},
  };
  // The rows share one context and depend on their order. Mode 0 stores -1, and the refused rows
  // at the end expect that -1 because they must leave the field as the last accepted row set it.
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " time " + std::to_string(c.time));
    EXPECT_EQ(TevStartTime(h, c.mode, c.time), c.rc);
    EXPECT_EQ(Field(h, &tev::base::TevContext::StartTime), c.start_time);
  }
}

TEST_F(Setters, BadHandlesGiveOneBeforeTheValueIsLookedAt) {
  TevHandle closed = OpenFax(5, "Closed");
  ASSERT_EQ(TevClose(closed), TEV_OK);
  opened_.clear();
  int stack_word = 0;
  // Four ways to be wrong: null, a handle that was valid until it was closed, a readable address
  // that is no context, and a number that never came from an open.
  const TevHandle bad[] = {nullptr, closed, reinterpret_cast<TevHandle>(&stack_word),
                           reinterpret_cast<TevHandle>(uintptr_t{0x1234})};
  for (TevHandle h : bad) {
    for (const Setter& s : AllSetters()) {
      SCOPED_TRACE(s.name);
      EXPECT_EQ(s.set(h, s.accepted.front()), TEV_ERR_HANDLE);
      // A refused value still has to give the handle error and not TEV_ERR_PARAM, which shows that
      // the handle is checked first. The call with mode 7 below does the same for a bad mode.
      EXPECT_EQ(s.set(h, s.refused.front()), TEV_ERR_HANDLE);
    }
    EXPECT_EQ(TevStartTime(h, 7, 0), TEV_ERR_HANDLE);
  }
}

TEST_F(Setters, AContextThatCannotBeLockedGivesOne) {
  TevHandle h = OpenFax(3);
  for (const Setter& s : AllSetters()) {
    SCOPED_TRACE(s.name);
    // The setter's own lock is the last block lock of a successful call.
    sim::ResetCallCount();
    ASSERT_EQ(s.set(h, s.accepted.front()), TEV_OK);
    // Measures how many block locks a successful call takes. Failing exactly that one lets the
    // earlier locks of the call pass and hits the setter's own.
    const int own_lock = sim::CallCount(sim::Op::MemLock);
    PlantAssembledTicket(h);
    const std::vector<uint8_t> before = ContextBytes(h);
    sim::ResetCallCount();
    // The fault counts from the moment it is set, so the locks taken by the two helpers above do
    // not shift it. With own_lock at 3, two locks would pass and the third would fail with error
    // 8.
    sim::FailNth(sim::Op::MemLock, own_lock, 8);
    // The field holds the front value from the call above, so passing the back value makes a
    // wrongly stored one visible in the comparison.
    EXPECT_EQ(s.set(h, s.accepted.back()), TEV_ERR_HANDLE);
    // Cleared before ContextBytes takes its lock, so a fault that was not used up cannot hit the
    // check itself.
    sim::ClearFaults();
    EXPECT_EQ(ContextBytes(h), before) << "neither the value nor the ticket changed";
    tev::base::ContextLock ctx(h);
    tev::base::DiscardAssembledTicket(*ctx);
  }
}

TEST_F(Setters, ValuesLastUntilTheNextSetterAndStayPerContext) {
  TevHandle a = OpenFax(3, "A");
  TevHandle b = OpenFax(3, "B");
  ASSERT_EQ(TevCompress(a, 4), TEV_OK);
  ASSERT_EQ(TevTTI(a, 2), TEV_OK);
  ASSERT_EQ(TevLineType(a, 14), TEV_OK);
  // The refused 5 must leave the 4 stored above. The values set on the first context, 4, 2 and 14,
  // all differ from the 3, 1 and 1 expected on the second, so a value leaking across would show.
  ASSERT_EQ(TevCompress(a, 5), TEV_ERR_PARAM);
  EXPECT_EQ(Field(a, &tev::base::TevContext::Compress), 4);
  EXPECT_EQ(Field(a, &tev::base::TevContext::TTI), 2);
  EXPECT_EQ(Field(a, &tev::base::TevContext::LineType), 14);
  EXPECT_EQ(Field(b, &tev::base::TevContext::Compress), 3) << "the other context keeps its default";
  EXPECT_EQ(Field(b, &tev::base::TevContext::TTI), 1);
  EXPECT_EQ(Field(b, &tev::base::TevContext::LineType), 1);
}

}  // namespace
