// Multi-job series: which lock states allow the start and the end, what the
// end sends to the printer, and how its failures are reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/context.h"
#include "job/lock.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"
#include "tevapi.h"

namespace {

using namespace tevtest;
using tev::sim::Op;

// Runs multi-job series against the simulated printer and checks return codes, the shared store
// and the recorded device contexts. The fixture opens two contexts on one printer, so a test can
// let either of them hold the lock. The working order is start, lock, end, unlock; LockedBySelf
// does the first two steps, and a start that comes after the lock is refused. The table tests
// build a new machine for each row, because their expected counts and lock states are those of a
// single call.
const std::string kPrinter = "Multi Fax";
// The length is given because the NUL belongs to the text: 28 characters plus the NUL make 29.
// Without it the constructor would stop at the NUL, and the comparison with the recorded escape
// would be one byte short.
const std::string kFinish("MultiJob finish notification\0", 29);
const std::string kCancel("MultiJob cancel notification\0", 29);

class MultiJobTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    self_ = OpenFax(3, kPrinter);
    other_ = TevOpenEx(kPrinter.c_str());
    ASSERT_NE(other_, nullptr);
    // Added by hand, as this handle does not come from OpenFax; the check before it keeps a null
    // out of the list.
    opened_.push_back(other_);
  }
  // The guard lives for this one read, so it is gone before the test makes its next call on the
  // handle.
  int32_t ModeOf(TevHandle h) {
    tev::base::ContextLock ctx(h);
    return ctx->MultiJob;
  }
  // Locked by this context, with escapes answered as a fax driver does.
  void LockedBySelf(int escape_result = 1) {
    tev::sim::SetEscapeResult(escape_result);
    // Start has to come before the lock: with the printer locked, even by this same context, it
    // answers TEV_ERR_LOCKED.
    ASSERT_EQ(TevStartMultiJob(self_), TEV_OK);
    ASSERT_EQ(TevLock(self_), TEV_OK);
  }

  TevHandle self_ = nullptr;
  TevHandle other_ = nullptr;
};

enum class Holder { None, Self, Other };

TEST_F(MultiJobTest, StartAndEndFollowTheLockState) {
  struct Case {
    const char* what;
    Holder holder;
    bool end;  // TevEndMultiJob, else TevStartMultiJob
    int32_t expected;
  };
  // Three holders times two calls. A start fails alike for both holders, while an end tells a free
  // printer (NOT_LOCKED) from one that another context holds (HANDLE).
  const Case cases[] = {
      {"start, printer free", Holder::None, false, TEV_OK},
      {"start, locked by this context", Holder::Self, false, TEV_ERR_LOCKED},
      {"start, locked by another context", Holder::Other, false, TEV_ERR_LOCKED},
      {"end, printer free", Holder::None, true, TEV_ERR_NOT_LOCKED},
      {"end, locked by this context", Holder::Self, true, TEV_OK},
      {"end, locked by another context", Holder::Other, true, TEV_ERR_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The lock of the row before must not carry over: "end, printer free" comes right after a row
    // that locks.
    NewMachine();
    tev::sim::SetEscapeResult(1);
    if (c.holder != Holder::None) {
      ASSERT_EQ(TevLock(c.holder == Holder::Self ? self_ : other_), TEV_OK);
    }
    // Read after the lock and before the call, so that a refused start can be shown to leave the
    // mode alone.
    const int32_t mode_before = ModeOf(self_);

    EXPECT_EQ(c.end ? TevEndMultiJob(self_, 0) : TevStartMultiJob(self_), c.expected);
    if (!c.end) {
      EXPECT_EQ(ModeOf(self_), c.expected == TEV_OK ? tev::base::kMultiJob : mode_before);
    }
    // Only an end by the holder talks to the printer.
    const bool printed = c.end && c.expected == TEV_OK;
    EXPECT_EQ(tev::sim::DeviceContexts().size(), printed ? 1u : 0u);
    // Neither call takes or gives up the lock.
    const uint32_t holder = StoreDword(kPrinter, "Lock").value_or(0);
    // A missing Lock value and a stored 0 both count as free through value_or(0); otherwise the
    // value is the low half of the holder's handle.
    EXPECT_EQ(holder, c.holder == Holder::None    ? 0u
                      : c.holder == Holder::Self ? tev::base::LowHalf(self_)
                                                 : tev::base::LowHalf(other_));
  }
}

TEST_F(MultiJobTest, SeriesPublishesAndWithdrawsTheDriversFile) {
  EXPECT_EQ(ModeOf(self_), tev::base::kSingleJob);
  LockedBySelf();
  EXPECT_EQ(StoreDword(kPrinter, "MultiJob"), 1u);
  std::optional<std::string> file = StoreString(kPrinter, "TevTempFileName");
  ASSERT_TRUE(file && !file->empty());
  EXPECT_TRUE(std::filesystem::exists(*file));
  EXPECT_EQ(std::filesystem::file_size(*file), 0u);

  EXPECT_EQ(TevEndMultiJob(self_, 0), TEV_OK);
  // The first end closes nothing: lock and mode stay, so the second end succeeds too and opens a
  // device context of its own, which makes two.
  EXPECT_EQ(TevEndMultiJob(self_, 0), TEV_OK) << "a repeated end sends again";
  EXPECT_EQ(tev::sim::DeviceContexts().size(), 2u);
  EXPECT_EQ(StoreDword(kPrinter, "Lock"), tev::base::LowHalf(self_)) << "the end does not unlock";

  ASSERT_EQ(TevUnlock(self_), TEV_OK);
  // The value is emptied, not removed: an absent value would be nullopt, which does not equal "".
  EXPECT_EQ(StoreString(kPrinter, "TevTempFileName"), "");
  EXPECT_EQ(ModeOf(self_), tev::base::kMultiJob) << "the mode outlives the unlock";
}

TEST_F(MultiJobTest, EndSendsTheEscapeThenAnEmptyFinishJob) {
  struct Case {
    const char* what;
    int32_t cancel;
    const std::string& escape_text;
  };
  const Case cases[] = {
      {"finish", 0, kFinish},
      {"cancel", 1, kCancel},
      {"any nonzero value cancels", -7, kCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine();
    LockedBySelf();

    ASSERT_EQ(TevEndMultiJob(self_, c.cancel), TEV_OK);
    ASSERT_EQ(tev::sim::DeviceContexts().size(), 1u);
    const tev::sim::DcRecord& dc = tev::sim::DeviceContexts()[0];
    EXPECT_EQ(dc.printer, kPrinter);
    ASSERT_EQ(dc.escapes.size(), 1u);
    EXPECT_EQ(dc.escapes[0].first, 19);  // PASSTHROUGH
    EXPECT_EQ(dc.escapes[0].second, c.escape_text);
    // The document title says "finish" for a cancel as well; only the escape text tells the two
    // apart.
    EXPECT_EQ(dc.documents, std::vector<std::string>{"MultiJob finish notification"});
    EXPECT_EQ(dc.end_docs, 1);
    EXPECT_TRUE(dc.deleted);
  }
}

TEST_F(MultiJobTest, EscapeResultDecidesWhetherTheJobFollows) {
  struct Case {
    const char* what;
    int escape_result;
    int32_t expected;
  };
  // The border lies at zero: 0 and above go on to the job, anything below stops before a document
  // starts.
  const Case cases[] = {
      {"escape not supported (0) still sends the job", 0, TEV_OK},
      {"escape accepted", 29, TEV_OK},
      {"escape failed", -1, TEV_ERR_UNAVAILABLE},
      {"escape failed with another negative value", -5, TEV_ERR_UNAVAILABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine();
    LockedBySelf(c.escape_result);

    EXPECT_EQ(TevEndMultiJob(self_, 0), c.expected);
    ASSERT_EQ(tev::sim::DeviceContexts().size(), 1u);
    const tev::sim::DcRecord& dc = tev::sim::DeviceContexts()[0];
    EXPECT_EQ(dc.documents.size(), c.expected == TEV_OK ? 1u : 0u);
    // The device context goes away on both paths, also when the escape failed and no document was
    // started.
    EXPECT_TRUE(dc.deleted);
    EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Dc), 0);
  }
}

TEST_F(MultiJobTest, PrinterFailuresGiveUnavailableAndKeepTheLock) {
  struct Case {
    const char* what;
    Op op;
    size_t device_contexts;
  };
  // A failed creation leaves no record, while the two later failures come after a creation that
  // worked and so leave one.
  const Case cases[] = {
      {"no device context", Op::DcCreate, 0},
      {"document does not start", Op::DcStartDoc, 1},
      {"document does not end", Op::DcEndDoc, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine();
    LockedBySelf();
    // Set only after the start and the lock, so that the fault meets the first such call of the
    // end.
    tev::sim::FailNth(c.op, 1, 5);

    EXPECT_EQ(TevEndMultiJob(self_, 0), TEV_ERR_UNAVAILABLE);
    EXPECT_EQ(tev::sim::DeviceContexts().size(), c.device_contexts);
    EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Dc), 0);
    // A failed end does not release the printer, so the caller still has to unlock.
    EXPECT_EQ(StoreDword(kPrinter, "Lock"), tev::base::LowHalf(self_));
    tev::sim::ClearFaults();
  }
}

}  // namespace
