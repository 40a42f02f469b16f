// What every cover, identity, output, authentication, mail, sender and PIN
// setter shares: the handle comes first, a refusal leaves the context alone
// (buffers, their contents and an assembled ticket), only some setters drop
// an assembled ticket, a lack of memory is reported and leaks nothing, and
// the arguments are tested before or after the context is locked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/handles.h"
#include "platform/sim/sim.h"
#include "setters/helpers.h"

namespace sim = tev::sim;

namespace {

using settest::Call;

// The two long blocks hold a text of 65 characters, which fills its field to the last byte and
// leaves no terminator. kBadBox has a letter inside a password of the right length. Each bad block
// has one thing wrong, so a refusal can be put down to that.
TevCoverRecipient kRecipient = settest::Recipient("Bob", "Sales");
TevCoverRecipient kLongRecipient = settest::Recipient("Bob", settest::Repeat('x', 65));
TevCoverSender kSender = settest::Sender("ACME");
TevCoverSender kLongSender = settest::Sender(settest::Repeat('x', 65));
TevDocumentBoxInfo kBox = settest::Box("ann", "report", "1234");
TevDocumentBoxInfo kBadBox = settest::Box("ann", "report", "12a4");

// Both calls take just a handle, so a test can prepare a context first and then run either one on
// it without knowing the setter's own arguments.
struct Setter {
  const char* name;
  Call good;  // accepted on a printer of kFullFamily with authentication
  Call bad;   // refused with 2 there
  // False means the ticket must still be there after the accepted call.
  bool discards;            // drops an assembled ticket
  // False means the lock comes first, so when locking fails the bad call reports the handle and
  // not the argument.
  bool tests_before_lock;   // the bad argument is found before the context is locked
};

// Built on first use and then shared. The lambdas capture nothing, so a row keeps no state from
// one context to the next. A setter added here is run through each test that loops over the table.
const std::vector<Setter>& AllSetters() {
  static const std::vector<Setter> setters = {
      {"TevCoverPage", [](TevHandle h) { return TevCoverPage(h, 1, 1); },
       [](TevHandle h) { return TevCoverPage(h, 4, 0); }, true, true},
      {"TevCoverPageTo", [](TevHandle h) { return TevCoverPageTo(h, &kRecipient); },
       [](TevHandle h) { return TevCoverPageTo(h, &kLongRecipient); }, true, true},
      {"TevCoverPageFrom", [](TevHandle h) { return TevCoverPageFrom(h, &kSender); },
       [](TevHandle h) { return TevCoverPageFrom(h, &kLongSender); }, true, true},
      {"TevCoverPageMessage", [](TevHandle h) { return TevCoverPageMessage(h, "Hello"); },
       [](TevHandle h) { return TevCoverPageMessage(h, nullptr); }, true, true},
      {"TevUserCode", [](TevHandle h) { return TevUserCode(h, "1234"); },
       [](TevHandle h) { return TevUserCode(h, "12#4"); }, true, false},
      {"TevUserID", [](TevHandle h) { return TevUserID(h, "ann"); },
       [](TevHandle h) { return TevUserID(h, "ann-1"); }, true, true},
      {"TevDocumentBox", [](TevHandle h) { return TevDocumentBox(h, &kBox); },
       [](TevHandle h) { return TevDocumentBox(h, &kBadBox); }, true, false},
      {"TevSpecifyCoverPage", [](TevHandle h) { return TevSpecifyCoverPage(h, "C:\\Covers\\memo.fcp"); },
       [](TevHandle h) { return TevSpecifyCoverPage(h, "C:\\Covers\\memo.doc"); }, false, true},
      {"TevSaveAsFile", [](TevHandle h) { return TevSaveAsFile(h, 1, "C:\\Out\\a.tif", 1); },
       [](TevHandle h) { return TevSaveAsFile(h, 1, "", 1); }, false, true},
      {"TevSetAuthInfo", [](TevHandle h) { return TevSetAuthInfo(h, "ann", "pw"); },
       [](TevHandle h) { return TevSetAuthInfo(h, "", "pw"); }, false, false},
      {"TevMailNotification", [](TevHandle h) { return TevMailNotification(h, 0, "ann@example.com"); },
       [](TevHandle h) { return TevMailNotification(h, 2, "50001"); }, false, true},
      {"TevSetSenderInfo", [](TevHandle h) { return TevSetSenderInfo(h, "42", "1234"); },
       [](TevHandle h) { return TevSetSenderInfo(h, "42", "123456789"); }, false, true},
      {"TevSetPincode", [](TevHandle h) { return TevSetPincode(h, "1234"); },
       [](TevHandle h) { return TevSetPincode(h, "12a"); }, false, false},
  };
  return setters;
}

class SetterFrame : public settest::SetterTest {};

// The bad call must also report the handle. That holds for the setters that test arguments before
// locking too, so the check of the handle comes ahead of both.
TEST_F(SetterFrame, BadHandlesGiveOneWhateverTheArguments) {
  TevHandle closed = Open(settest::kFullFamily);
  Close(closed);
  int stack_word = 0;
  // Four kinds of bad handle: null, one that was valid until it was closed, the address of
  // readable memory that is no context, and an arbitrary number.
  const TevHandle bad[] = {nullptr, closed, reinterpret_cast<TevHandle>(&stack_word),
                           reinterpret_cast<TevHandle>(uintptr_t{0x1234})};
  for (const Setter& s : AllSetters()) {
    SCOPED_TRACE(s.name);
    for (TevHandle h : bad) {
      EXPECT_EQ(s.good(h), TEV_ERR_HANDLE);
      EXPECT_EQ(s.bad(h), TEV_ERR_HANDLE);
    }
  }
}

TEST_F(SetterFrame, EveryAcceptedCallCreatesTheBuffers) {
  for (const Setter& s : AllSetters()) {
    SCOPED_TRACE(s.name);
    TevHandle h = Open(settest::kFullFamily);
    // A new context has no buffers, so the ones found after the call were made by it.
    ASSERT_FALSE(settest::HasBuffers(h));
    EXPECT_EQ(s.good(h), TEV_OK);
    EXPECT_TRUE(settest::HasBuffers(h));
    Close(h);
  }
}

TEST_F(SetterFrame, ARefusalLeavesBuffersAndAssembledTicketAlone) {
  for (const Setter& s : AllSetters()) {
    SCOPED_TRACE(s.name);
    TevHandle h = Open(settest::kFullFamily);
    // Creates the buffers and fills them with a value that is not zero, so a refused call that
    // cleared or rewrote them would show.
    settest::FillBuffers(h, 0xA5);
    settest::PlantDialogTicket(h);
    // The snapshot holds the bytes of the context record with its buffer addresses, so buffers
    // replaced by equal copies would be noticed as well.
    const settest::Snapshot before = settest::Take(h);
    EXPECT_EQ(s.bad(h), TEV_ERR_PARAM);
    EXPECT_TRUE(settest::Take(h) == before);
    Close(h);
  }
}

TEST_F(SetterFrame, OnlyTheCoverAndIdentitySettersDropAnAssembledTicket) {
  for (const Setter& s : AllSetters()) {
    SCOPED_TRACE(s.name);
    TevHandle h = Open(settest::kFullFamily);
    settest::PlantDialogTicket(h);
    ASSERT_EQ(s.good(h), TEV_OK);
    // For example, TevUserCode has discards true and must leave no ticket, while TevSetPincode has
    // it false and must leave the planted one.
    EXPECT_EQ(settest::HasAssembledTicket(h), !s.discards);
    Close(h);  // a kept ticket is freed with the context; the leak check shows it
  }
}

TEST_F(SetterFrame, NoMemoryForTheBuffersGivesMinusTwoAndLeavesNothing) {
  // The buffers are the last two blocks an accepted call allocates: the
  // header, then the options block, whose failure must release the header.
  for (const Setter& s : AllSetters()) {
    TevHandle probe = Open(settest::kFullFamily);
    // Opening the context may allocate too; counting from here leaves just the blocks of the
    // setter call.
    sim::ResetCallCount();
    ASSERT_EQ(s.good(probe), TEV_OK);
    const int allocations = sim::CallCount(sim::Op::MemAlloc);
    Close(probe);
    // With fewer than two allocations the loop below would ask for number 0 or less to fail.
    ASSERT_GE(allocations, 2) << s.name;
    // If the accepted call allocates 2 blocks, the first round fails number 1, the header, and the
    // second round fails number 2, the options block.
    for (int nth : {allocations - 1, allocations}) {
      SCOPED_TRACE(std::string(s.name) + (nth == allocations ? ", options block" : ", header block"));
      TevHandle h = Open(settest::kFullFamily);
      settest::PlantDialogTicket(h);
      const settest::Snapshot before = settest::Take(h);
      sim::ResetCallCount();
      sim::FailNth(sim::Op::MemAlloc, nth, tev::os::kErrorNotEnoughMemory);
      EXPECT_EQ(s.good(h), TEV_ERR_MEMORY);
      // Lifted before the context is read and closed, so those steps run without the failure.
      sim::ClearFaults();
      EXPECT_TRUE(settest::Take(h) == before) << "nothing written, no ticket dropped";
      // HasBuffers is false as soon as one of the two blocks is missing, so it would not show a
      // header left behind. The comparison above does, because the record contains the address.
      EXPECT_FALSE(settest::HasBuffers(h));
      Close(h);
    }
  }
}

TEST_F(SetterFrame, ArgumentsTestedBeforeOrAfterTheContextIsLocked) {
  for (const Setter& s : AllSetters()) {
    SCOPED_TRACE(s.name);
    TevHandle h = Open(settest::kFullFamily);
    // The call frame locks the record once: the first lock is the context's own.
    sim::FailNth(sim::Op::MemLock, 1, 5);
    EXPECT_EQ(s.bad(h), s.tests_before_lock ? TEV_ERR_PARAM : TEV_ERR_HANDLE);
    // A bad call refused for its argument never reached the lock, so the failure may still be
    // pending. It is cleared and set again to give the good call a failing first lock of its own.
    sim::ClearFaults();
    sim::FailNth(sim::Op::MemLock, 1, 5);
    EXPECT_EQ(s.good(h), TEV_ERR_HANDLE) << "a context that cannot be locked";
    sim::ClearFaults();
    // HasBuffers is also false when the context cannot be locked, so this tells something only
    // once the failure has been cleared.
    EXPECT_FALSE(settest::HasBuffers(h));
    Close(h);
  }
}

TEST_F(SetterFrame, FamilyAndCapabilityRefusalsChangeNothing) {
  struct Case {
    const char* what;
    uint16_t family;
    // The value stored as SecureFlag. The last case uses 4, binary 100, which leaves bit 0 clear;
    // the others use 1, so their refusal comes from the family.
    uint32_t secure;
    Call call;
  } cases[] = {
      {"cover-page file on family 8", 8, 1, [](TevHandle h) { return TevSpecifyCoverPage(h, "a.fcp"); }},
      {"save as file on family 4", 4, 1, [](TevHandle h) { return TevSaveAsFile(h, 0, nullptr, 1); }},
      {"sender info on family 2", 2, 1, [](TevHandle h) { return TevSetSenderInfo(h, "42", "1"); }},
      {"PIN on family 3", 3, 1, [](TevHandle h) { return TevSetPincode(h, "1"); }},
      {"result mail on family 1", 1, 1, [](TevHandle h) { return TevMailNotification(h, 2, "42"); }},
      {"authentication without SecureFlag bit 0", 5, 4, [](TevHandle h) { return TevSetAuthInfo(h, "a", "b"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // PrinterOf adds the printer with SecureFlag 1 and the case's value then replaces it. Open
    // calls PrinterOf again, but a printer already added is not set up a second time, so the value
    // stays.
    sim::SetPrinterDword(PrinterOf(c.family), "SecureFlag", c.secure);
    TevHandle h = Open(c.family);
    settest::FillBuffers(h, 0x5A);
    settest::PlantDialogTicket(h);
    const settest::Snapshot before = settest::Take(h);
    EXPECT_EQ(c.call(h), TEV_ERR_UNAVAILABLE);
    EXPECT_TRUE(settest::Take(h) == before);
    Close(h);
  }
}

}  // namespace
