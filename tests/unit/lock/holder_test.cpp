// The holder object: other processes can tell a lock holder that still runs
// from one that is gone, and the object lives exactly as long as the hold.
#include <gtest/gtest.h>

#include "contract/holder.h"
#include "contract/objects.h"
#include "contract/store_contract.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"

namespace {

using namespace tevtest;
using tev::contract::HolderState;
using tev::contract::ProbeHolder;
using tev::sim::Op;

// Checks the named event that stands for a running lock holder, by taking and dropping locks
// through the API and probing the printer's name as another process would. The probe answers from
// the event and not from the "Lock" value in the store, so the two can disagree after a crash.
// Counts of live events are checked as well, because a missing name alone is not the whole
// cleanup.
class HolderTest : public SimTest {};

TEST_F(HolderTest, TheObjectLivesExactlyWhileTheLockIsHeld) {
  TevHandle h = OpenFax(1, "Office Fax");
  EXPECT_EQ(ProbeHolder("Office Fax"), HolderState::Gone) << "open, not locked";
  ASSERT_EQ(TevLock(h), TEV_OK);
  EXPECT_EQ(ProbeHolder("Office Fax"), HolderState::Running);
  EXPECT_EQ(ProbeHolder("Other Fax"), HolderState::Gone) << "one object per printer";
  EXPECT_EQ(TevLock(h), TEV_ERR_LOCKED);
  EXPECT_EQ(ProbeHolder("Office Fax"), HolderState::Running) << "a refused second lock keeps it";
  ASSERT_EQ(TevUnlock(h), TEV_OK);
  EXPECT_EQ(ProbeHolder("Office Fax"), HolderState::Gone);
  EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Event), 0);
}

// The forced unlock has to come before TevClose, which refuses a context that still holds the
// printer.
TEST_F(HolderTest, AForcedUnlockByTheHolderEndsItAndCloseLeavesNothing) {
  TevHandle h = OpenFax(1, "Office Fax");
  ASSERT_EQ(TevLock(h), TEV_OK);
  ASSERT_EQ(TevForcedUnlock(h), TEV_OK);
  EXPECT_EQ(ProbeHolder("Office Fax"), HolderState::Gone);
  ASSERT_EQ(TevLock(h), TEV_OK) << "the orphaned ticket goes, a new hold starts";
  EXPECT_EQ(ProbeHolder("Office Fax"), HolderState::Running);
  ASSERT_EQ(TevForcedUnlock(h), TEV_OK);
  EXPECT_EQ(TevClose(h), TEV_OK);
  EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Event), 0);
}

TEST_F(HolderTest, ALockThatCannotShowItsHolderIsNotTaken) {
  TevHandle h = OpenFax(1, "Office Fax");
  // The fault hits one call only, so the second TevLock below needs no ClearFaults.
  tev::sim::FailNth(Op::EventCreate, 1, 1450);
  EXPECT_EQ(TevLock(h), TEV_ERR_LOCK_FAILED);
  EXPECT_EQ(StoreDword("Office Fax", "Lock").value_or(0), 0u);
  EXPECT_EQ(StoreDword("Office Fax", "FaxSettings").value_or(0), 0u) << "the ticket was withdrawn";
  EXPECT_EQ(TevLock(h), TEV_OK) << "the next try succeeds";
  EXPECT_EQ(TevUnlock(h), TEV_OK);
}

TEST_F(HolderTest, APrinterNameWithBackslashesGetsAValidObjectName) {
  TevHandle h = OpenFax(1, "\\\\server\\Office Fax");
  ASSERT_EQ(TevLock(h), TEV_OK);
  EXPECT_EQ(ProbeHolder("\\\\server\\Office Fax"), HolderState::Running);
  EXPECT_EQ(tev::contract::HolderObjectName("\\\\server\\Office Fax"),
            "Global\\tevapi64.holder." + tev::contract::ThisUser() + ".//server/Office Fax");
  EXPECT_EQ(TevUnlock(h), TEV_OK);
}

// The shared objects are the user's in every session, named with the SID;
// a name too long for an object stays one printer's alone.
TEST(SharedObjectNames, AreTheUsersAndFitAnObject) {
  namespace contract = tev::contract;
  const std::string sid = "S-1-5-21-1-2-3-1001";
  EXPECT_EQ(contract::PrinterMutexName(sid, "Fax"), "Global\\tevapi64.printer." + sid + ".Fax");
  EXPECT_EQ(contract::PrinterMutexName("", "Fax"), "") << "no user, no object";
  EXPECT_EQ(contract::HolderObjectName("", "Fax"), "");
  const std::string a = std::string(237, 'a');
  const std::string b = std::string(236, 'a') + "b";
  const std::string long_a = contract::PrinterMutexName(sid, a.c_str());
  const std::string long_b = contract::PrinterMutexName(sid, b.c_str());
  EXPECT_EQ(long_a.size(), contract::kMaxObjectName);
  EXPECT_EQ(long_b.size(), contract::kMaxObjectName);
  EXPECT_NE(long_a, long_b) << "names that differ only past the cut";
  EXPECT_EQ(long_a.substr(0, 40), contract::PrinterMutexName(sid, "a").substr(0, 40));
  EXPECT_EQ(long_a, contract::PrinterMutexName(sid, a.c_str())) << "the same printer, the same name";
}

// Any open error other than a missing name must give Unknown, since calling a live holder gone
// would invite others to take its lock.
TEST_F(HolderTest, TheProbeSaysGoneOnlyWhenTheNameIsMissing) {
  // A "Lock" left by a holder that died, or by a build without the object.
  SetStoreDword("Office Fax", "Lock", 0x1234);
  EXPECT_EQ(ProbeHolder("Office Fax"), HolderState::Gone);
  tev::sim::FailNth(Op::EventOpen, 1, 5);  // access denied: something is there
  EXPECT_EQ(ProbeHolder("Office Fax"), HolderState::Unknown);
}

}  // namespace
