// What the driver finds: the fields these setters wrote, read back from the
// ticket that TevLock publishes; when the store's defaults still reach the
// job; and which setters leave a ticket of the driver's dialog in place.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "decoder/decoder.h"
#include "platform/sim/sim.h"
#include "setters/helpers.h"
#include "support/ticket_access.h"

namespace sim = tev::sim;

namespace {

namespace t = tev::base::layout;
namespace d = tev::decoder;
using settest::Call;

// The tests call setters on a context, have TevLock publish its ticket and compare the decoded
// fields with what was set. Publish does the lock, the read and the unlock for them. The contexts
// a test opens on one family share that family's printer, so the printer's settings and store
// defaults are made once, ahead of the first lock, while the buffers belong to each context.
class PublishedOptions : public settest::SetterTest {
 protected:
  // Locks, decodes the published ticket, unlocks.
  std::optional<d::DecodedTicket> Publish(TevHandle h, uint16_t family) {
    // Nothing was locked here, so there is nothing to unlock; the empty result stops the calling
    // test at its own ASSERT_TRUE.
    if (TevLock(h) != TEV_OK) {
      ADD_FAILURE() << "TevLock";
      return std::nullopt;
    }
    // Read while the lock is still held. A missing ticket is reported only after the unlock, so
    // that failure does not leave the context locked.
    std::optional<d::DecodedTicket> ticket = tevtest::PublishedTicket(PrinterOf(family));
    EXPECT_EQ(TevUnlock(h), TEV_OK);
    EXPECT_TRUE(ticket) << "no published ticket";
    return ticket;
  }
};

// All the setters work on one context, so one that cleared another's flag or wrote over its field
// would show in the final comparison.
TEST_F(PublishedOptions, EverySetterReachesTheTicket) {
  TevHandle h = Open(settest::kFullFamily);
  const TevCoverRecipient to = settest::Recipient("Bob", "Sales", "Acme Ltd", settest::Repeat('4', 64));
  const TevCoverSender from = settest::Sender("Kovra", "Support", "Ann", "+1 555 0100", "+1 555 0101");
  const TevDocumentBoxInfo box = settest::Box("ann", "quarterly", "12345678");
  ASSERT_EQ(TevCoverPage(h, 2, 1), TEV_OK);
  ASSERT_EQ(TevCoverPageTo(h, &to), TEV_OK);
  ASSERT_EQ(TevCoverPageFrom(h, &from), TEV_OK);
  ASSERT_EQ(TevCoverPageMessage(h, "Please call back."), TEV_OK);
  ASSERT_EQ(TevUserCode(h, "12345678"), TEV_OK);
  ASSERT_EQ(TevUserID(h, "ann01"), TEV_OK);
  ASSERT_EQ(TevDocumentBox(h, &box), TEV_OK);
  ASSERT_EQ(TevSpecifyCoverPage(h, "C:\\Covers\\memo.FCP"), TEV_OK);
  ASSERT_EQ(TevSaveAsFile(h, 2, "C:\\Out", 1), TEV_OK);
  ASSERT_EQ(TevSetAuthInfo(h, "ann", "s3cret pw"), TEV_OK);
  // The leading zeros are there to be dropped: "007" is read back below as "7", and the "00042" of
  // the next call as "42".
  ASSERT_EQ(TevMailNotification(h, 3, "007"), TEV_OK);
  ASSERT_EQ(TevSetSenderInfo(h, "00042", "12345678"), TEV_OK);
  ASSERT_EQ(TevSetPincode(h, "12-34#*"), TEV_OK);

  std::optional<d::DecodedTicket> ticket = Publish(h, settest::kFullFamily);
  ASSERT_TRUE(ticket && ticket->options);
  const d::DecodedHeader& hd = ticket->header;
  // Compared as a whole, so one bit too many fails just as a missing one does. The user code has a
  // bit in this set, the user ID has none.
  EXPECT_EQ(hd.Flags, t::kCoverPageOn | t::kCoverPageSwitch | t::kCoverMessageSet | t::kUserCodeSet |
                          t::kDocumentBoxSet);
  EXPECT_EQ(hd.CoverKind, 2);
  EXPECT_EQ(hd.CoverRcpt1, "Bob");
  EXPECT_EQ(hd.CoverRcpt2, "Sales");
  EXPECT_EQ(hd.CoverRcpt3, "Acme Ltd");
  EXPECT_EQ(hd.CoverRcpt4, settest::Repeat('4', 64));
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(hd.anomalies.empty()) << hd.anomalies.front();

  const d::DecodedOptions& o = *ticket->options;
  EXPECT_EQ(o.Flags, t::kSaveAsFile | t::kResultMail | t::kResultMailOption);
  EXPECT_EQ(o.SndrCompany, "Kovra");
  EXPECT_EQ(o.SndrDept, "Support");
  EXPECT_EQ(o.SndrName, "Ann");
  EXPECT_EQ(o.SndrTelNo, "+1 555 0100");
  EXPECT_EQ(o.SndrFaxNo, "+1 555 0101");
  EXPECT_EQ(o.Message, "Please call back.");
  EXPECT_EQ(o.UserCode, "12345678");
  EXPECT_EQ(o.UserID, "ann01");
  EXPECT_EQ(o.UserName, "ann");
  EXPECT_EQ(o.DocName, "quarterly");
  EXPECT_EQ(o.Password, "12345678");
  EXPECT_EQ(o.CoverPageName0, "C:\\Covers\\memo.FCP");
  EXPECT_EQ(o.OutputPath, "C:\\Out");
  EXPECT_EQ(o.AuthUser, "ann");
  EXPECT_EQ(o.AuthPassword, "s3cret pw");
  EXPECT_EQ(o.ResultMailAddress, "7");
  EXPECT_EQ(o.SenderAddress, "42");
  EXPECT_EQ(o.SenderCode, "12345678") << "plain digits in the ticket";
  EXPECT_EQ(o.PinCode, "12-34#*");
  EXPECT_TRUE(o.anomalies.empty()) << o.anomalies.front();
}

// Fifteen digits are accepted and cut, not refused: "123456789012345" is read back as "123456789".
TEST_F(PublishedOptions, LongUserCodeKeepsNineCharactersAndNothingSpills) {
  // PrinterOf turns device authentication on when it adds the printer, so the 0 has to be written
  // after it. Open then leaves the 0 alone, because the family is already known. The test itself
  // gives no TevSetAuthInfo.
  sim::SetPrinterDword(PrinterOf(4), "SecureFlag", 0);
  TevHandle h = Open(4);
  ASSERT_EQ(TevUserCode(h, "123456789012345"), TEV_OK);
  std::optional<d::DecodedTicket> ticket = Publish(h, 4);
  ASSERT_TRUE(ticket && ticket->options);
  EXPECT_EQ(ticket->options->UserCode, "123456789");
  EXPECT_TRUE(ticket->options->anomalies.empty()) << "the reserved bytes after UserCode stay zero";
  EXPECT_TRUE(ticket->header.Flags & t::kUserCodeSet);
}

// Once a setter has created the buffers, the job carries only what the
// setters wrote; a refused call must not have that effect.
TEST_F(PublishedOptions, StoreDefaultsReachTheJobUnlessASetterSucceeded) {
  const std::string printer = PrinterOf(3);
  sim::SetPrinterDword(printer, "SecureFlag", 0);
  SetStoreString(printer, "SndrCompany", "From the store");
  // An empty call stands for no setter at all. Apart from that row, defaults is true exactly where
  // rc is an error. TevSaveAsFile with switch 0 returns TEV_OK, so it too keeps the store's text
  // out of the job.
  struct Case {
    const char* what;
    Call call;
    int32_t rc;
    bool defaults;
  } cases[] = {
      {"no setter", nullptr, TEV_OK, true},
      {"TevUserID", [](TevHandle h) { return TevUserID(h, "ann"); }, TEV_OK, false},
      {"TevSaveAsFile with switch 0", [](TevHandle h) { return TevSaveAsFile(h, 1, "C:\\a.tif", 0); }, TEV_OK, false},
      {"TevSaveAsFile with an unknown mode", [](TevHandle h) { return TevSaveAsFile(h, 3, "C:\\a.tif", 1); },
       TEV_ERR_PARAM, true},
      {"a refused TevCoverPage", [](TevHandle h) { return TevCoverPage(h, 5, 0); }, TEV_ERR_PARAM, true},
      {"a refused TevUserCode", [](TevHandle h) { return TevUserCode(h, "12a"); }, TEV_ERR_PARAM, true},
      {"TevSetPincode on a family without PINs", [](TevHandle h) { return TevSetPincode(h, "1"); },
       TEV_ERR_UNAVAILABLE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row needs a new context: buffers created by one successful setter would keep the
    // defaults away from the rows after it.
    TevHandle h = Open(3);
    if (c.call) {
      EXPECT_EQ(c.call(h), c.rc);
    }
    std::optional<d::DecodedTicket> ticket = Publish(h, 3);
    ASSERT_TRUE(ticket && ticket->options);
    EXPECT_EQ(ticket->options->SndrCompany, c.defaults ? "From the store" : "");
    Close(h);
  }
}

// A ticket from the driver's dialog is published as it is, with a fresh
// options block, unless a setter that reaches the header dropped it.
TEST_F(PublishedOptions, DialogTicketKeptOrDropped) {
  // field is a pointer to member that picks the decoded option the row's setter writes, so one
  // loop can check different fields against value. kept tells whether the planted header must
  // survive that setter.
  struct Case {
    const char* what;
    Call call;
    bool kept;
    std::string d::DecodedOptions::*field;
    const char* value;
  } cases[] = {
      {"TevSpecifyCoverPage", [](TevHandle h) { return TevSpecifyCoverPage(h, "C:\\c.fcp"); }, true,
       &d::DecodedOptions::CoverPageName0, "C:\\c.fcp"},
      {"TevSaveAsFile", [](TevHandle h) { return TevSaveAsFile(h, 1, "C:\\a.tif", 1); }, true,
       &d::DecodedOptions::OutputPath, "C:\\a.tif"},
      {"TevSetPincode", [](TevHandle h) { return TevSetPincode(h, "99"); }, true, &d::DecodedOptions::PinCode, "99"},
      {"TevSetAuthInfo", [](TevHandle h) { return TevSetAuthInfo(h, "bob", "pw"); }, true,
       &d::DecodedOptions::AuthUser, "bob"},
      {"TevUserID", [](TevHandle h) { return TevUserID(h, "ann"); }, false, &d::DecodedOptions::UserID, "ann"},
      {"TevCoverPageMessage", [](TevHandle h) { return TevCoverPageMessage(h, "Hi"); }, false,
       &d::DecodedOptions::Message, "Hi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TevHandle h = Open(settest::kFullFamily);
    // Planted before any setter runs: the helper insists on a context without an assembled ticket,
    // and the setters are what may drop it.
    settest::PlantDialogTicket(h);
    ASSERT_EQ(TevSetAuthInfo(h, "ann", "pw"), TEV_OK);  // the device asks for it; keeps the ticket
    // In the TevSetAuthInfo row this second call replaces "ann" with "bob", so reading "bob" shows
    // that the row's own call took effect.
    ASSERT_EQ(c.call(h), TEV_OK);
    std::optional<d::DecodedTicket> ticket = Publish(h, settest::kFullFamily);
    ASSERT_TRUE(ticket && ticket->options);
    EXPECT_EQ(ticket->header.CoverRcpt1, c.kept ? "from the dialog" : "");
    // 1 is the kind PlantDialogTicket wrote; 3 is the kind in newly created buffers, so it shows
    // that the header came from those.
    EXPECT_EQ(ticket->header.CoverKind, c.kept ? 1 : 3);
    // Checked for kept and dropped tickets alike, since the option has to arrive in either case.
    EXPECT_EQ((*ticket->options).*c.field, c.value);
    Close(h);
  }
}

}  // namespace
