// Opening and closing legacy contexts: which default printer qualifies, the
// shared open count and its limits, and what a failed open leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "base/context.h"
#include "base/handles.h"
#include "job/test_access.h"
#include "legacy/legacy.h"
#include "legacy_fixture.h"
#include "platform/sim/sim.h"

namespace sim = tev::sim;
using namespace legacytest;

namespace {

using LegacyOpenClose = LegacyTest;

TEST_F(LegacyOpenClose, OpenWritesTheVersionAndCountsContextsOfEveryOpen) {
  EXPECT_EQ(Profile(), "");
  TevHandle a = Open();
  ASSERT_NE(a, nullptr);
  // Only the open's own two keys appear; "Lock" and "Operation" stay absent until the first lock.
  EXPECT_EQ(Profile(), "[STATUS]\nVersion=2.5\nOpenCount=1\n");
  TevHandle b = Open();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Profile(), "[STATUS]\nVersion=2.5\nOpenCount=2\n");

  EXPECT_EQ(TevClose(a), TEV_OK);
  EXPECT_EQ(Profile(), "[STATUS]\nVersion=2.5\nOpenCount=1\n");
  EXPECT_EQ(TevClose(a), TEV_ERR_HANDLE) << "a closed handle designates nothing";
  EXPECT_EQ(TevHowToSend(a, 1), TEV_ERR_HANDLE);
  EXPECT_EQ(TevClose(b), TEV_OK);
  // The last close leaves the section with a count of 0 instead of removing it.
  EXPECT_EQ(Profile(), "[STATUS]\nVersion=2.5\nOpenCount=0\n");
  legacy_.clear();
  // The open has to ask the default printer for its driver, and must not keep the printer handle
  // it used for that.
  EXPECT_EQ(sim::OpenPrinterHandles(kPrinter), 0);
}

TEST_F(LegacyOpenClose, ContextStartsWithTheLegacyDefaults) {
  TevHandle h = Open();
  ASSERT_NE(h, nullptr);
  // The fields are read under the context's own lock. It is released when the test body ends,
  // before TearDown closes the context.
  tev::base::ContextLock ctx(h);
  ASSERT_TRUE(ctx);
  EXPECT_STREQ(ctx->TaskName, kTaskName);
  EXPECT_EQ(ctx->HowToSend, 1);
  EXPECT_EQ(ctx->Resolution, 1);
  EXPECT_EQ(ctx->Duplicate, 1);
  // -1 means no start time, and is also the text a lock writes for it.
  EXPECT_EQ(ctx->StartTime, -1);
  EXPECT_EQ(ctx->TTI, 1);
  EXPECT_EQ(ctx->Compress, 3);
  EXPECT_EQ(ctx->LineType, 1);
  EXPECT_EQ(ctx->Send, 0);
  EXPECT_STREQ(ctx->SendList, "");
  EXPECT_EQ(ctx->SelfHandle, h);
  EXPECT_EQ(ctx->Kind, TEV_KIND_LEGACY);
  EXPECT_EQ(ctx->owned.PrinterHandle, nullptr) << "a legacy context keeps no printer open";
  EXPECT_STREQ(ctx->PrinterName, "");
}

TEST_F(LegacyOpenClose, OnlyADefaultPrinterWithAFaxMarkedDriverGivesALegacyContext) {
  struct Case {
    const char* what;
    // A null driver makes the loop add a supported fax printer instead, the one case that ends in
    // a printer context.
    const char* driver;                // driver of the printer "Other"
    // An empty optional removes the entry altogether, which is a different case from an entry that
    // is the empty string.
    std::optional<std::string> entry;  // the "windows"/"device" entry
    long devmode_size;
    int32_t kind;  // 0: no context at all
  } cases[] = {
      {"marker at the start", "(FAX) Driver", "Other,winspool,Ne01:", 1024, TEV_KIND_LEGACY},
      {"marker at the end", "KOVRA Fax (FAX)", "Other,winspool,Ne01:", 1024, TEV_KIND_LEGACY},
      {"entry without commas", "KOVRA Fax (FAX)", "Other", 1024, TEV_KIND_LEGACY},
      {"marker is case-sensitive", "KOVRA Fax (fax)", "Other,winspool,Ne01:", 1024, 0},
      {"marker must be whole", "KOVRA Fax (FAX", "Other,winspool,Ne01:", 1024, 0},
      {"supported driver without marker", nullptr, "Other,winspool,Ne01:", 1024, TEV_KIND_PRINTER},
      {"default printer does not exist", "KOVRA Fax (FAX)", "Gone,winspool,Ne01:", 1024, 0},
      {"empty entry", "KOVRA Fax (FAX)", "", 1024, 0},
      {"no entry (the default \",,,\" names nobody)", "KOVRA Fax (FAX)", std::nullopt, 1024, 0},
      {"driver gives no device mode", "KOVRA Fax (FAX)", "Other,winspool,Ne01:", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The printer of the last case goes first, so that each case starts with just the driver it
    // names.
    sim::RemovePrinter("Other");
    if (c.driver)
      sim::AddPrinter("Other", c.driver);
    else
      AddFaxPrinter(4, "Other");
    sim::SetDevModeSize("Other", c.devmode_size);
    sim::SetUserProfileString("windows", "device", c.entry);

    TevHandle h = TevOpen(nullptr, nullptr);
    // The kind stays 0 when the open gives null, so one comparison covers refusals and both kinds
    // of context.
    int32_t kind = 0;
    if (h) {
      EXPECT_EQ(tev::job::GetKind(h, &kind), TEV_OK);
    }
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(Profile().empty(), c.kind != TEV_KIND_LEGACY) << "only a qualified printer touches the profile";
    // A printer context keeps its printer open for its whole life; a legacy context and a refused
    // open must have closed it by now.
    EXPECT_EQ(sim::OpenPrinterHandles("Other"), c.kind == TEV_KIND_PRINTER ? 1 : 0);
    if (h) {
      EXPECT_EQ(TevClose(h), TEV_OK);
    }
    // Closing a legacy context leaves "OpenCount=0" in the file, so without this the next case
    // would not find an empty profile.
    std::remove(ProfilePath().c_str());
  }
}

// The count is read as unsigned and an open is allowed up to 32767, which then stores 32768. So
// "-1" reads as 4294967295 and is refused as too many, while "4294967297" does not fit in 32 bits
// and is refused as unreadable; cut, it would pass as 1.
TEST_F(LegacyOpenClose, OpenCountLimits) {
  struct Case {
    const char* what;
    const char* before;  // nullptr: absent
    bool opens;
    const char* after;
    const char* closed;  // after the close of an open that worked
    uint32_t refusal;    // of an open that did not
  } cases[] = {
      {"absent counts as 0", nullptr, true, "1", "0", 0},
      {"ordinary count", "7", true, "8", "7", 0},
      {"last count that may open", "32767", true, "32768", "32767", 0},
      {"first count that may not", "32768", false, "32768", nullptr, TEV_OPEN_TOO_MANY},
      {"a wrapped count reads as huge", "-1", false, "-1", nullptr, TEV_OPEN_TOO_MANY},
      {"unreadable text counts as 0", "many", true, "1", "0", 0},
      {"a count beyond 32 bits is no count", "4294967297", false, "4294967297", nullptr, TEV_OPEN_STORE_UNREADABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(ProfilePath().c_str());
    if (c.before) SetValue("STATUS", "OpenCount", c.before);

    // 99 is no expected result, so a successful open has to write the 0 itself.
    uint32_t refusal = 99;
    // The legacy open is called directly because TevOpen returns only a handle, without the reason
    // for a refusal in a parameter.
    TevHandle h = tev::legacy::Open(&refusal);
    EXPECT_EQ(h != nullptr, c.opens);
    EXPECT_EQ(refusal, c.refusal);
    EXPECT_EQ(Value("STATUS", "OpenCount"), c.after);
    // A refused open must also have freed the memory block of the context it was building.
    EXPECT_EQ(sim::Live(sim::Resource::Block), c.opens ? 1 : 0) << sim::LiveSummary();
    if (!h) continue;
    // This open went around TevOpen, so the test records the kind itself before it hands the
    // context to TevClose.
    tev::job::SetKind(h, TEV_KIND_LEGACY);
    EXPECT_EQ(TevClose(h), TEV_OK);
    // A close takes off exactly what the open added: "7" becomes "8" and then "7" again, while
    // text that is no number ends at "0".
    EXPECT_EQ(Value("STATUS", "OpenCount"), c.closed);
  }
}

TEST_F(LegacyOpenClose, CloseThatCannotLowerTheCountKeepsTheContext) {
  TevHandle h = Open();
  ASSERT_NE(h, nullptr);
  // The context is still open here, but a count of 0 cannot go lower, so the close is refused
  // instead of wrapping the count round.
  SetValue("STATUS", "OpenCount", "0");  // another process reset it
  EXPECT_EQ(TevClose(h), TEV_ERR_HANDLE);
  EXPECT_EQ(Value("STATUS", "OpenCount"), "0");
  EXPECT_EQ(TevResolution(h, 3), TEV_OK) << "the handle stays valid";
  SetValue("STATUS", "OpenCount", "4294967297");  // 1 if cut to 32 bits
  EXPECT_EQ(TevClose(h), TEV_ERR_HANDLE);
  EXPECT_EQ(Value("STATUS", "OpenCount"), "4294967297");

  SetValue("STATUS", "OpenCount", "1");
  sim::FailNth(sim::Op::PrivateProfileWriteString, 1, 5);
  EXPECT_EQ(TevClose(h), TEV_ERR_HANDLE) << "count write failed";
  EXPECT_EQ(Value("STATUS", "OpenCount"), "1");
  // The injected fault was spent on the close before, so this one writes 0 and ends the context.
  EXPECT_EQ(TevClose(h), TEV_OK);
  legacy_.clear();
}

// Every failable step of an open, failed in turn: either the open gives a
// context that is counted once, or it gives null and leaves no count and no
// resource behind.
TEST_F(LegacyOpenClose, EveryFailingStepOfOpenLeavesNoTrace) {
  // The loop has no fixed end: each round fails one call further along, and it stops at the first
  // n that the open never reaches. A step added to the open is thus covered without changing the
  // test.
  for (int n = 1;; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n));
    // Each round starts without a profile, so a count found afterwards can only come from this
    // open.
    std::remove(ProfilePath().c_str());
    sim::ResetCallCount();
    sim::FailCall(n, 8);
    TevHandle h = TevOpen(nullptr, nullptr);
    // This is read before the checks below, since their own profile reads and the close are calls
    // as well and could push the count up to n.
    bool hit = sim::CallCount() >= n;
    sim::ClearFaults();
    // A failed call need not fail the open, so both outcomes are accepted as long as the count
    // agrees with the handle.
    if (h) {
      EXPECT_EQ(Value("STATUS", "OpenCount"), "1");
      ASSERT_EQ(TevClose(h), TEV_OK);
      EXPECT_EQ(Value("STATUS", "OpenCount"), "0");
    } else {
      EXPECT_EQ(Value("STATUS", "OpenCount"), "<absent>");
    }
    // These hold for both outcomes, because a context that did open has been closed by now.
    EXPECT_EQ(sim::Live(sim::Resource::Block), 0) << sim::LiveSummary();
    EXPECT_EQ(sim::Live(sim::Resource::Printer), 0) << sim::LiveSummary();
    EXPECT_EQ(sim::Live(sim::Resource::Mutex), 0) << sim::LiveSummary();
    if (!hit) {
      EXPECT_NE(h, nullptr) << "no fault was injected, so the open must work";
      break;
    }
  }
}

TEST_F(LegacyOpenClose, PrinterOnlyFunctionsAnswerNotAvailable) {
  TevHandle h = Open();
  ASSERT_NE(h, nullptr);
  // The arguments only have to exist; the refusal depends on the kind of the context, not on what
  // they hold.
  TevDestination destination{1, "0123456789"};
  TevRecipientNames names{};
  TevCoverRecipient to{};
  TevCoverSender from{};
  TevDocumentBoxInfo box{};
  char buffer[64];
  int32_t option = 0;
  const std::pair<const char*, std::function<int32_t()>> calls[] = {
      {"TevForcedUnlock", [&] { return TevForcedUnlock(h); }},
      {"TevStartMultiJob", [&] { return TevStartMultiJob(h); }},
      {"TevEndMultiJob", [&] { return TevEndMultiJob(h, 0); }},
      {"TevShowFAXUI", [&] { return TevShowFAXUI(h); }},
      {"TevSenderIndiv", [&] { return TevSenderIndiv(h, &destination, &names); }},
      {"TevCoverPage", [&] { return TevCoverPage(h, 1, 1); }},
      {"TevCoverPageTo", [&] { return TevCoverPageTo(h, &to); }},
      {"TevCoverPageFrom", [&] { return TevCoverPageFrom(h, &from); }},
      {"TevCoverPageMessage", [&] { return TevCoverPageMessage(h, "hi"); }},
      {"TevUserCode", [&] { return TevUserCode(h, "1"); }},
      {"TevUserID", [&] { return TevUserID(h, "1"); }},
      {"TevDocumentBox", [&] { return TevDocumentBox(h, &box); }},
      {"TevSpecifyCoverPage", [&] { return TevSpecifyCoverPage(h, "c.cov"); }},
      {"TevSaveAsFile", [&] { return TevSaveAsFile(h, 1, "out.tif", 1); }},
      {"TevSetAuthInfo", [&] { return TevSetAuthInfo(h, "u", "p"); }},
      {"TevMailNotification", [&] { return TevMailNotification(h, 1, "a@b"); }},
      {"TevSetSenderInfo", [&] { return TevSetSenderInfo(h, "a", "b"); }},
      {"TevSetPincode", [&] { return TevSetPincode(h, "1234"); }},
      {"TevGetPincodeOption", [&] { return TevGetPincodeOption(h, &option); }},
      {"TevGetTrackID", [&] { return TevGetTrackID(h, buffer, sizeof buffer); }},
      {"TevGetPrinterAddress", [&] { return TevGetPrinterAddress(h, buffer, sizeof buffer); }},
  };
  // A refused call must not write to the profile either, so its text is compared once all of them
  // have run.
  std::string before = Profile();
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), TEV_ERR_UNAVAILABLE) << name;
  EXPECT_EQ(Profile(), before);
  EXPECT_EQ(TevSender(h, 1, "0123456789"), TEV_OK) << "served by the legacy context";
}

TEST_F(LegacyOpenClose, EveryLegacyFunctionRefusesABadHandle) {
  TevHandle h = Open();
  ASSERT_NE(h, nullptr);
  uint32_t refusal = 0;
  // A handle that was valid once is a harder test than null, since it still looks like a context.
  // The first context stays open, so the profile keeps a count that a wrongly accepted close would
  // lower.
  TevHandle closed = tev::legacy::Open(&refusal);
  ASSERT_NE(closed, nullptr);
  ASSERT_EQ(tev::legacy::Close(closed), TEV_OK);
  namespace L = tev::legacy;
  // The values passed are mostly out of range, such as 99 or a count of 999 with a null list. The
  // handle error therefore also shows that the handle is checked before the values.
  const std::pair<const char*, std::function<int32_t(TevHandle)>> calls[] = {
      {"Close", [](TevHandle x) { return L::Close(x); }},
      {"Lock", [](TevHandle x) { return L::Lock(x); }},
      {"Unlock", [](TevHandle x) { return L::Unlock(x); }},
      {"HowToSend", [](TevHandle x) { return L::HowToSend(x, 99); }},
      {"Compress", [](TevHandle x) { return L::Compress(x, 99); }},
      {"Resolution", [](TevHandle x) { return L::Resolution(x, 99); }},
      {"TTI", [](TevHandle x) { return L::TTI(x, 99); }},
      {"LineType", [](TevHandle x) { return L::LineType(x, 99); }},
      {"Duplicate", [](TevHandle x) { return L::Duplicate(x, 99); }},
      {"StartTime", [](TevHandle x) { return L::StartTime(x, 7, 9999); }},
      {"Sender", [](TevHandle x) { return L::Sender(x, 999, nullptr); }},
  };
  std::string before = Profile();
  for (const auto& [name, call] : calls) {
    EXPECT_EQ(call(nullptr), TEV_ERR_HANDLE) << name << " with null";
    EXPECT_EQ(call(closed), TEV_ERR_HANDLE) << name << " with a closed handle";
  }
  EXPECT_EQ(Profile(), before);
}

}  // namespace
