// The legacy profile's lock shows its holder the same way a printer's does.
#include <gtest/gtest.h>

#include "contract/holder.h"
#include "legacy_fixture.h"
#include "platform/sim/sim.h"

namespace legacytest {
namespace {

using tev::contract::HolderState;
using tev::contract::ProbeHolder;
using LegacyHolder = LegacyTest;

TEST_F(LegacyHolder, TheHolderObjectLivesWhileThisProcessHoldsTheProfile) {
  TevHandle h = Open();
  ASSERT_EQ(TevLock(h), TEV_OK);
  EXPECT_EQ(ProbeHolder(nullptr), HolderState::Running);
  EXPECT_EQ(ProbeHolder(kPrinter), HolderState::Gone) << "the profile's object is not a printer's";
  SetValue("STATUS", "Operation", "0");
  ASSERT_EQ(TevUnlock(h), TEV_OK);
  EXPECT_EQ(ProbeHolder(nullptr), HolderState::Gone);

  ASSERT_EQ(TevLock(h), TEV_OK);
  ASSERT_EQ(TevInitialize(), 1);
  EXPECT_EQ(ProbeHolder(nullptr), HolderState::Gone) << "the reset took the lock away";
  SetValue("STATUS", "OpenCount", "1");  // the reset forgot this context too; let it close
}

TEST_F(LegacyHolder, ALockThatCannotShowItsHolderIsNotTaken) {
  TevHandle h = Open();
  tev::sim::FailNth(tev::sim::Op::EventCreate, 1, 1450);
  EXPECT_EQ(TevLock(h), TEV_ERR_LOCK_FAILED);
  EXPECT_EQ(Value("STATUS", "Lock"), "<absent>");
  EXPECT_EQ(TevLock(h), TEV_OK);
}

}  // namespace
}  // namespace legacytest
