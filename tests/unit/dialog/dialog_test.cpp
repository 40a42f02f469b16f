// The driver's job dialog: where its library is found, what it is called
// with, and what a confirmed or cancelled dialog leaves in the context.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/family.h"
#include "base/layout.h"
#include "job/job.h"
#include "platform/os.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"
#include "support/ticket_access.h"
#include "support/ui_libs.h"
#include "tevapi.h"

namespace {

using namespace tevtest;
using tev::sim::Op;
namespace layout = tev::base::layout;

// Runs TevShowFAXUI against a fake dialog library installed in the simulator. The fake records how
// it was called, gives the answer set in the test and hands over a ticket block. Where nothing may
// change, the tests take an image of the context before the call and compare it afterwards; where
// the dialog is confirmed, they follow the block into the context and on to TevLock, which
// publishes it. Most also check that the library module was let go or that nothing leaked.
constexpr uint32_t kWindows10 = 0x4A65000A;
constexpr uint32_t kWindowsNT4 = 0x05650004;
constexpr uint32_t kErrorAccessDenied = 5;

// A copy of everything a dialog could change: the record, and the contents
// of the buffers it owns.
struct ContextImage {
  tev::base::TevContext record;
  std::vector<uint8_t> header, options, records;

  // The record is compared byte by byte, pointers included. Equal images therefore mean that the
  // context still owns the same buffers, not merely buffers with the same contents.
  bool operator==(const ContextImage& o) const {
    return std::memcmp(&record, &o.record, sizeof record) == 0 && header == o.header && options == o.options &&
           records == o.records;
  }
};

// Needs a handle that can be locked. The lock ends on return, so the context is free again before
// the dialog is called.
ContextImage ImageOf(TevHandle h) {
  tev::base::ContextLock ctx(h);
  ContextImage image{};
  // Copied as bytes so that padding comes along; a member-wise copy need not keep it, and memcmp
  // would then report a difference.
  std::memcpy(&image.record, ctx.get(), sizeof image.record);
  if (ctx->owned.HeaderBuffer) image.header.assign(ctx->owned.HeaderBuffer, ctx->owned.HeaderBuffer + layout::kHeaderSize);
  if (ctx->owned.OptionsBuffer) image.options.assign(ctx->owned.OptionsBuffer, ctx->owned.OptionsBuffer + layout::kOptionsSize);
  // The copy covers the whole capacity and not just the records in use, so a change behind the
  // last record is seen too.
  if (ctx->owned.RecordsBuffer)
    image.records.assign(ctx->owned.RecordsBuffer, ctx->owned.RecordsBuffer + size_t{ctx->owned.RecordsCapacity} * layout::kRecordSize);
  return image;
}

class DialogTest : public SimTest {
 protected:
  // A context with destinations and options set through the setters.
  TevHandle PreparedContext(uint16_t family = 3) {
    // The fixed printer name matters: the tests look up the published ticket under it.
    TevHandle h = OpenFax(family, "Dialog Fax");
    EXPECT_EQ(TevSender(h, 3, "111 222 333"), TEV_OK);
    EXPECT_EQ(TevUserCode(h, "42"), TEV_OK);
    EXPECT_EQ(TevDuplicate(h, 2), TEV_OK);
    return h;
  }
};

TEST_F(DialogTest, CallsTheDialogWithFamilyWordPrinterNameAndHwOptions) {
  struct Case {
    const char* what;
    uint16_t family;
    std::optional<uint32_t> hw_option;  // printer data "HWOption"
  };
  const Case cases[] = {
      {"family 3, HWOption published", 3, 0x00012345u},
      {"family 8192, HWOption published", 8192, 0x6u},
      {"family 1 without HWOption: the family default", 1, std::nullopt},
      {"family 5 without HWOption: the family default", 5, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine();
    const std::string printer = AddFaxPrinter(c.family, "UI Fax " + std::to_string(c.family));
    if (c.hw_option) tev::sim::SetPrinterDword(printer, "HWOption", *c.hw_option);
    TevHandle h = TevOpenEx(printer.c_str());
    ASSERT_NE(h, nullptr);
    opened_.push_back(h);
    FakeFaxUi& ui = InstallFaxUi();
    // An answer of 0 cancels the dialog. This test is only about the arguments, so nothing needs
    // to be handed over and the expected result is the dialog error.
    ui.answer = 0;

    EXPECT_EQ(TevShowFAXUI(h), TEV_ERR_DIALOG);
    ASSERT_EQ(ui.calls.size(), 1u);
    // Family 3 arrives as 0x8003, and family 8192, which is 0x2000, as 0xA000.
    EXPECT_EQ(ui.calls[0].family_word, 0x8000u | c.family);
    EXPECT_EQ(ui.calls[0].ticket_on_entry, 0u);
    EXPECT_EQ(ui.calls[0].printer, printer);
    // A published HWOption is passed on as it is. Without one, the expected value is what
    // HwOptions gives for the family alone.
    EXPECT_EQ(ui.calls[0].hw_options, c.hw_option.value_or(tev::base::HwOptions(nullptr, c.family)));
    EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Module), 0);
  }
}

TEST_F(DialogTest, ConfirmedDialogReplacesTheContextsTicket) {
  struct Case {
    const char* what;
    bool one_by_one;  // destinations with TevSenderIndiv, else a TevSender list
  };
  const Case cases[] = {{"destinations from a list", false}, {"destinations added one by one", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine();
    TevHandle h = c.one_by_one ? OpenFax(3, "Dialog Fax") : PreparedContext();
    // The loop runs only for the one-by-one row, adding 770, 771 and 772; the other row already
    // has its list from PreparedContext.
    for (int i = 0; c.one_by_one && i < 3; ++i) {
      TevDestination d{};
      d.LineType = 1;
      std::snprintf(d.Address, sizeof d.Address, "77%d", i);
      TevRecipientNames names{};
      ASSERT_EQ(TevSenderIndiv(h, &d, &names), TEV_OK);
    }
    FakeFaxUi& ui = InstallFaxUi();
    ui.ticket = DialogTicket(2);

    ASSERT_EQ(TevShowFAXUI(h), TEV_OK);
    const uint8_t* block = ui.handed_over;
    ASSERT_NE(block, nullptr);
    {
      // The braces around this lock end it before TevLock is called on the same context below.
      tev::base::ContextLock ctx(h);
      // The same address, so the context has taken over the dialog's block itself and not a copy
      // of it.
      EXPECT_EQ(ctx->owned.AssembledTicket, block);
      EXPECT_EQ(ctx->owned.HeaderBuffer, nullptr);
      EXPECT_EQ(ctx->owned.OptionsBuffer, nullptr);
      EXPECT_EQ(ctx->owned.RecordsBuffer, nullptr);
      EXPECT_EQ(ctx->Send, 0);
      EXPECT_EQ(std::string(ctx->SendList), "");
    }
    EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Module), 0);
    // The block stays locked once, as the dialog handed it over.
    const tev::os::Handle handle = tev::os::MemHandleOf(block);
    EXPECT_EQ(tev::sim::MemLockCount(handle), 1);

    // The next lock publishes the dialog's header and records as they came,
    // and frees the block.
    ASSERT_EQ(TevLock(h), TEV_OK);
    std::optional<std::vector<uint8_t>> published = PublishedBytes("Dialog Fax");
    ASSERT_TRUE(published);
    // Comparing stops where the options block starts: with two records, that covers the header and
    // both of them.
    const uint32_t records_end = layout::OptionsOffset(2);
    EXPECT_TRUE(std::equal(ui.ticket.begin(), ui.ticket.begin() + records_end, published->begin()));
    EXPECT_EQ(tev::sim::MemLockCount(handle), -1) << "the dialog's block outlived the commit";
    ASSERT_EQ(TevUnlock(h), TEV_OK);
  }
}

TEST_F(DialogTest, CancelledOrEmptyDialogChangesNothing) {
  struct Case {
    const char* what;
    int32_t answer;
    bool hand_over_nothing;
  };
  const Case cases[] = {
      {"the user cancelled", 0, false},
      {"confirmed, but no ticket handed over", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine();
    TevHandle h = PreparedContext();
    FakeFaxUi& ui = InstallFaxUi();
    ui.answer = c.answer;
    ui.hand_over_nothing = c.hand_over_nothing;
    // Taken after all the setting up, so any difference found later comes from the dialog call
    // alone.
    const ContextImage before = ImageOf(h);

    EXPECT_EQ(TevShowFAXUI(h), TEV_ERR_DIALOG);
    EXPECT_EQ(ui.calls.size(), 1u);
    EXPECT_TRUE(ImageOf(h) == before);
    EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Module), 0);
  }
}

TEST_F(DialogTest, TicketThatCouldNeverBePublishedIsRefusedAndFreed) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> short_records = DialogTicket(3);
  // One byte less than the header and the three announced records need.
  // DialogTicketWithoutOptionsBlockIsTaken has the other side of this limit, a block that ends
  // exactly after its records.
  short_records.resize(layout::OptionsOffset(3) - 1);
  std::vector<uint8_t> too_many = DialogTicket(0);
  layout::WriteNumber(too_many.data(), layout::header::RecordCount, 569);  // beyond the mapping
  const Case cases[] = {
      {"shorter than a header", std::vector<uint8_t>(100, 0)},
      {"records announced beyond the block", short_records},
      {"more records than the mapping holds", too_many},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine();
    TevHandle h = PreparedContext();
    FakeFaxUi& ui = InstallFaxUi();
    ui.ticket = c.bytes;
    const ContextImage before = ImageOf(h);

    // A ticket that cannot be used gives a different result from a cancelled dialog, and the
    // destinations and options set earlier must still be there.
    EXPECT_EQ(TevShowFAXUI(h), TEV_ERR_UNAVAILABLE);
    EXPECT_TRUE(ImageOf(h) == before);
    // The context owns buffers of its own while it is open, so it has to be closed before leaks
    // are counted.
    CloseAll();
    CheckNoLeaks();  // the refused block was freed
  }
}

TEST_F(DialogTest, DialogTicketWithoutOptionsBlockIsTaken) {
  TevHandle h = PreparedContext();
  FakeFaxUi& ui = InstallFaxUi();
  ui.ticket = DialogTicket(1);
  ui.ticket.resize(layout::OptionsOffset(1));
  ASSERT_EQ(TevShowFAXUI(h), TEV_OK);
  ASSERT_EQ(TevLock(h), TEV_OK);
  std::optional<tev::decoder::DecodedTicket> published = PublishedTicket("Dialog Fax");
  ASSERT_TRUE(published);
  ASSERT_EQ(published->records.size(), 1u);
  EXPECT_EQ(published->records[0].Address, "55501000");
  ASSERT_EQ(TevUnlock(h), TEV_OK);
}

TEST_F(DialogTest, SecondConfirmedDialogReplacesTheFirstTicket) {
  TevHandle h = PreparedContext();
  FakeFaxUi& ui = InstallFaxUi();
  ASSERT_EQ(TevShowFAXUI(h), TEV_OK);
  // Kept now because the second dialog overwrites handed_over, and the first block can no longer
  // be reached through it.
  const tev::os::Handle first = tev::os::MemHandleOf(ui.handed_over);

  ui.ticket = DialogTicket(4);
  ASSERT_EQ(TevShowFAXUI(h), TEV_OK);
  EXPECT_EQ(tev::sim::MemLockCount(first), -1) << "the first dialog's block was not freed";
  tev::base::ContextLock ctx(h);
  EXPECT_EQ(ctx->owned.AssembledTicket, ui.handed_over);
  EXPECT_EQ(layout::ReadNumber(ctx->owned.AssembledTicket, layout::header::RecordCount), 4u);
}

TEST_F(DialogTest, FailuresBeforeTheDialogLeaveTheContextAlone) {
  struct Case {
    const char* what;
    void (*arrange)();
  };
  const Case cases[] = {
      {"no dialog library", [] { tev::sim::RemoveModule(FaxUiPath(Where::V3)); }},
      {"library without GetFaxUIParam", [] { InstallFaxUi(Where::V3, false); }},
      {"Windows version unreadable", [] { tev::sim::FailNth(Op::WindowsVersion, 1, 5); }},
      {"driver directory unreadable", [] { tev::sim::FailNth(Op::PrinterDriverDirectory, 1, 5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine();
    TevHandle h = PreparedContext();
    FakeFaxUi& ui = InstallFaxUi();
    // Arranged after the context is prepared, so that the first matching call is one made by
    // TevShowFAXUI. It also comes after the normal installation, which it partly undoes.
    c.arrange();
    const ContextImage before = ImageOf(h);

    EXPECT_EQ(TevShowFAXUI(h), TEV_ERR_UNAVAILABLE);
    EXPECT_TRUE(ui.calls.empty());
    EXPECT_TRUE(ImageOf(h) == before);
    EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Module), 0);
    // A fault that was never reached would otherwise carry over into the next row.
    tev::sim::ClearFaults();
  }
}

// The dialog runs with the context let go: a close meanwhile (another thread's,
// here the dialog's own) ends the context, and the settings handed over go.
TEST_F(DialogTest, ContextClosedWhileTheDialogIsUpTakesNoSettings) {
  TevHandle h = PreparedContext();
  FakeFaxUi& ui = InstallFaxUi();
  int32_t closed = -1;
  // Runs while TevShowFAXUI is still waiting for the dialog. When the dialog returns, the handle
  // has to be looked up again, and finding it gone gives the handle error.
  ui.while_shown = [&] { closed = TevClose(h); };
  EXPECT_EQ(TevShowFAXUI(h), TEV_ERR_HANDLE);
  EXPECT_EQ(closed, TEV_OK);
  EXPECT_EQ(ui.calls.size(), 1u);
  // The handle stays dead for later calls too; the returning dialog must not bring the context
  // back.
  EXPECT_EQ(TevHowToSend(h, 1), TEV_ERR_HANDLE);
  CheckNoLeaks();  // the handed-over block included
}

TEST_F(DialogTest, ContextThatCannotBeLockedGivesHandleError) {
  TevHandle h = PreparedContext();
  FakeFaxUi& ui = InstallFaxUi();
  // The call frame locks the record once; that first lock is the one that fails.
  tev::sim::FailNth(Op::MemLock, 1, 8);
  // Calls the function in tev::job directly, unlike the other tests. The lock fails before the
  // library is used, so the fake must have seen no call.
  EXPECT_EQ(tev::job::ShowFAXUI(h), TEV_ERR_HANDLE);
  EXPECT_TRUE(ui.calls.empty());
}

}  // namespace
