// Authentication, result mail, sender information and PIN: the setters'
// rules per family and capability, what they write, the queries by printer
// name, and the order in which the mail and sender setters test their texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/sim/sim.h"
#include "setters/helpers.h"
#include "ticket/setters.h"

namespace sim = tev::sim;

namespace {

namespace options = tev::base::layout::options;
using settest::Buffers;
using settest::Edit;
using settest::Repeat;

// Fixture for the setters and queries below. Most tests run a table through ExpectOutcome, giving
// it a family, the call to make, the expected return code and an Edit that writes the expected
// option fields into a Buffers value. PrinterOf names the printer of a family, whose SecureFlag
// and HWOption some tests change before the call. The queries return their answers directly, so
// they are compared without an Edit.
class AuthOptions : public settest::SetterTest {};

Edit Auth(std::string user, std::string password) {
  return [=](Buffers& b) {
    tev::base::layout::WriteText(b.o(), options::AuthUser, user);
    tev::base::layout::WriteText(b.o(), options::AuthPassword, password);
  };
}

TEST_F(AuthOptions, UserNameRulesOfTheRestrictedFamily) {
  // For family 8192 the rows pin a length of 1 to 32 and printable ASCII without space, colon or
  // double quote. The exact name "other" and names starting with "HIDE" are refused, in that
  // spelling only: "Other", "hideuser" and "myHIDE" pass. Family 3 just needs 1 to 128 characters
  // and accepts even a byte above 0x7F.
  struct Case {
    uint16_t family;
    std::string user;
    int32_t rc;
  } cases[] = {
      {8192, "other", TEV_ERR_PARAM},
      {8192, "Other", TEV_OK},
      {8192, "others", TEV_OK},
      {8192, "HIDEuser", TEV_ERR_PARAM},
      {8192, "HIDE", TEV_ERR_PARAM},
      {8192, "myHIDE", TEV_OK},
      {8192, "hideuser", TEV_OK},
      {8192, Repeat('a', 32), TEV_OK},
      {8192, Repeat('a', 33), TEV_ERR_PARAM},
      {8192, "ann smith", TEV_ERR_PARAM},
      {8192, "ann:smith", TEV_ERR_PARAM},
      {8192, "ann\"smith", TEV_ERR_PARAM},
      {8192, "!#$%&'()*+,-./;<=>?@[\\]^_`{|}~", TEV_OK},
      {8192, "ann\x7F", TEV_ERR_PARAM},
      {8192, "J\xF6rg", TEV_ERR_PARAM},
      {8192, "", TEV_ERR_PARAM},
      {3, Repeat('a', 33), TEV_OK},
      {3, Repeat('a', 128), TEV_OK},
      {3, Repeat('a', 129), TEV_ERR_PARAM},
      {3, "ann smith", TEV_OK},
      {3, "other", TEV_OK},
      {3, "HIDEuser", TEV_OK},
      {3, "J\xF6rg", TEV_OK},
      {3, "", TEV_ERR_PARAM},
  };
  // The password is a valid one throughout, so the user name alone decides the result.
  for (const Case& c : cases)
    ExpectOutcome("user '" + c.user + "'", c.family,
                  [&](TevHandle h) { return TevSetAuthInfo(h, c.user.c_str(), "secret"); }, c.rc,
                  Auth(c.user, "secret"));
  // Null needs a call of its own, since the table keeps its names in std::string.
  ExpectOutcome("null user", 3, [](TevHandle h) { return TevSetAuthInfo(h, nullptr, "secret"); }, TEV_ERR_PARAM);
}

TEST_F(AuthOptions, PasswordIsUpTo128PrintableCharacters) {
  // The accepted punctuation row contains both ends of the printable range, space and '~'; a tab
  // and DEL lie just outside it. Unlike the user name, the password may be empty.
  struct Case {
    std::string what, password;
    int32_t rc;
  } cases[] = {
      {"empty", "", TEV_OK},
      {"with spaces and punctuation", " pass word ~!\"", TEV_OK},
      {"128 characters", Repeat('p', 128), TEV_OK},
      {"129 characters", Repeat('p', 129), TEV_ERR_PARAM},
      {"a tab", "pass\tword", TEV_ERR_PARAM},
      {"DEL", "pass\x7F", TEV_ERR_PARAM},
      {"a byte above 0x7F", "pass\xE9", TEV_ERR_PARAM},
  };
  for (const Case& c : cases)
    ExpectOutcome(c.what, 3, [&](TevHandle h) { return TevSetAuthInfo(h, "ann", c.password.c_str()); }, c.rc,
                  Auth("ann", c.password));
  ExpectOutcome("null password", 3, [](TevHandle h) { return TevSetAuthInfo(h, "ann", nullptr); }, TEV_ERR_PARAM);
}

TEST_F(AuthOptions, AuthenticationNeedsTheDeviceToAskForIt) {
  // Bit 0 of SecureFlag decides: 5 has it, 4 and 0 do not, and a value that is not published
  // counts as not set. The last row would be unavailable too, but its empty user name is noticed
  // first.
  struct Case {
    std::optional<uint32_t> secure;  // nullopt: not published
    const char* user;
    int32_t rc;
  } cases[] = {
      {0, "ann", TEV_ERR_UNAVAILABLE},
      {4, "ann", TEV_ERR_UNAVAILABLE},
      {std::nullopt, "ann", TEV_ERR_UNAVAILABLE},
      {5, "ann", TEV_OK},
      {0, "", TEV_ERR_PARAM},  // the arguments are tested first
  };
  for (const Case& c : cases) {
    const std::string printer = PrinterOf(3);
    // Each row sets or clears the value explicitly, because the setting of the row before must not
    // carry over.
    if (c.secure)
      sim::SetPrinterDword(printer, "SecureFlag", *c.secure);
    else
      sim::ClearPrinterData(printer, "SecureFlag");
    ExpectOutcome("SecureFlag " + (c.secure ? std::to_string(*c.secure) : std::string("missing")), 3,
                  [&](TevHandle h) { return TevSetAuthInfo(h, c.user, "pw"); }, c.rc, Auth(c.user, "pw"));
  }
}

// Flags, address and what ResultMail, ResultMailOption, ResultMailDirect and
// ResultMailAddress hold afterwards.
struct MailCase {
  std::string what;
  uint32_t flags;
  const char* address;
  int32_t rc;
  // Rows that expect a refusal leave this and the text below at their defaults.
  uint32_t set = 0;
  std::string stored = "";
};

constexpr uint32_t kMail = tev::base::layout::kResultMail;
constexpr uint32_t kOption = tev::base::layout::kResultMailOption;
constexpr uint32_t kDirect = tev::base::layout::kResultMailDirect;

TEST_F(AuthOptions, MailNotificationForms) {
  const std::string longest = Repeat('a', 64) + "@" + Repeat('b', 63);
  const std::string too_long = longest + "b";
  // An address text is measured up to 128 characters, zeros included.
  const std::string zeros_128 = Repeat('0', 127) + "7";
  const std::string zeros_129 = Repeat('0', 128) + "7";
  const MailCase cases[] = {
      {"machine number of 128 characters with its zeros", 2, zeros_128.c_str(), TEV_OK, kMail, "7"},
      {"machine number of 129 characters with its zeros", 2, zeros_129.c_str(), TEV_ERR_PARAM},
      {"machine number with leading zeros", 2, "007", TEV_OK, kMail, "7"},
      {"machine number 50000 with the option", 3, "50000", TEV_OK, kMail | kOption, "50000"},
      {"many leading zeros", 2, "0000000001", TEV_OK, kMail, "1"},
      {"machine number 0", 2, "0", TEV_ERR_PARAM},
      {"machine number 50001", 2, "50001", TEV_ERR_PARAM},
      {"machine number of six digits", 2, "123456", TEV_ERR_PARAM},
      {"empty machine number", 2, "", TEV_ERR_PARAM},
      {"machine number with a letter", 2, "12a", TEV_ERR_PARAM},
      {"e-mail address", 0, "ann@example.com", TEV_OK, kMail | kDirect, "ann@example.com"},
      {"e-mail address with the option", 1, "ann@example.com", TEV_OK, kMail | kOption | kDirect, "ann@example.com"},
      {"128-character e-mail address", 0, longest.c_str(), TEV_OK, kMail | kDirect, longest},
      {"129-character e-mail address", 0, too_long.c_str(), TEV_ERR_PARAM},
      {"a bare name is a direct address too", 0, "007", TEV_OK, kMail | kDirect, "007"},
      {"two dots in a row", 0, "ann..b@example.com", TEV_ERR_PARAM},
      {"parentheses", 0, "ann(x)@example.com", TEV_ERR_PARAM},
      {"e-mail address as machine number", 2, "ann@example.com", TEV_ERR_PARAM},
      {"other bits are ignored", 0xFFFFFFFE, "42", TEV_OK, kMail, "42"},
      {"null address", 2, nullptr, TEV_ERR_PARAM},
  };
  for (const MailCase& c : cases)
    ExpectOutcome(c.what, 3, [&](TevHandle h) { return TevMailNotification(h, c.flags, c.address); }, c.rc,
                  [&](Buffers& b) {
                    tev::base::layout::WriteNumber(b.o(), options::Flags, c.set);
                    tev::base::layout::WriteText(b.o(), options::ResultMailAddress, c.stored);
                  });
}

TEST_F(AuthOptions, MailNotificationReplacesTheFormerSettings) {
  TevHandle h = Open(3);
  ASSERT_EQ(TevMailNotification(h, 1, "ann@example.com"), TEV_OK);
  ASSERT_EQ(TevMailNotification(h, 2, "00042"), TEV_OK);
  Buffers want = settest::Fresh();
  tev::base::layout::WriteNumber(want.o(), options::Flags, kMail);  // option and direct cleared again
  tev::base::layout::WriteText(want.o(), options::ResultMailAddress, "42");
  EXPECT_BUFFERS(h, want);
}

TEST_F(AuthOptions, MailNotificationOnRestrictedAndMaillessPrinters) {
  struct Case {
    std::string what;
    uint16_t family;
    uint32_t secure;
    std::optional<uint32_t> hw;
    uint32_t flags;
    const char* address;
    int32_t rc;
  } cases[] = {
      {"e-mail where direct addresses are barred", 3, 4, std::nullopt, 0, "ann@example.com", TEV_ERR_PARAM},
      {"machine number there", 3, 4, std::nullopt, 3, "42", TEV_OK},
      {"family 1 has no result mail", 1, 0, std::nullopt, 2, "42", TEV_ERR_UNAVAILABLE},
      {"family 2048 neither", 2048, 0, std::nullopt, 0, "ann@example.com", TEV_ERR_UNAVAILABLE},
      {"family 6 with HWOption bit 0", 6, 0, 1, 2, "42", TEV_OK},
      {"family 6 without it", 6, 0, 6, 2, "42", TEV_ERR_UNAVAILABLE},
      {"family 8192", 8192, 0, std::nullopt, 0, "ann@example.com", TEV_OK},
      {"a barred e-mail comes before the family", 1, 4, std::nullopt, 0, "ann@example.com", TEV_ERR_PARAM},
  };
  for (const Case& c : cases) {
    const std::string printer = PrinterOf(c.family);
    sim::SetPrinterDword(printer, "SecureFlag", c.secure);
    if (c.hw)
      sim::SetPrinterDword(printer, "HWOption", *c.hw);
    else
      sim::ClearPrinterData(printer, "HWOption");
    const bool machine = c.flags & 2;
    ExpectOutcome(c.what, c.family, [&](TevHandle h) { return TevMailNotification(h, c.flags, c.address); }, c.rc,
                  [&](Buffers& b) {
                    tev::base::layout::WriteNumber(b.o(), options::Flags,
                                             kMail | (c.flags & 1 ? kOption : 0) | (machine ? 0 : kDirect));
                    tev::base::layout::WriteText(b.o(), options::ResultMailAddress, c.address);
                  });
  }
}

TEST_F(AuthOptions, SenderInfoStoresTheNumberWithoutZerosAndTheCodeInDigits) {
  const std::string zeros_128 = Repeat('0', 127) + "7";
  const std::string zeros_129 = Repeat('0', 128) + "7";
  struct Case {
    uint16_t family;
    const char* address;
    const char* code;
    int32_t rc;
    std::string stored_address;
  } cases[] = {
      {3, "00042", "12345678", TEV_OK, "42"},
      {3, zeros_128.c_str(), "1", TEV_OK, "7"},
      {3, zeros_129.c_str(), "1", TEV_ERR_PARAM, ""},
      {3, "50000", "", TEV_OK, "50000"},
      {8192, "1", "0", TEV_OK, "1"},
      {3, "42", "123456789", TEV_ERR_PARAM, ""},
      {3, "42", "12a", TEV_ERR_PARAM, ""},
      {3, "42", "12 3", TEV_ERR_PARAM, ""},
      {3, "0", "1", TEV_ERR_PARAM, ""},
      {3, "50001", "1", TEV_ERR_PARAM, ""},
      {3, "", "1", TEV_ERR_PARAM, ""},
      {3, nullptr, "1", TEV_ERR_PARAM, ""},
      {3, "42", nullptr, TEV_ERR_PARAM, ""},
      {2, "42", "1234", TEV_ERR_UNAVAILABLE, ""},
      {1, "42", "1234", TEV_ERR_UNAVAILABLE, ""},
      {64, "42", "1234", TEV_ERR_UNAVAILABLE, ""},
      {2, "42", "123456789", TEV_ERR_PARAM, ""},  // texts before the family
  };
  for (const Case& c : cases)
    ExpectOutcome(std::string("sender ") + (c.address ? c.address : "null") + " / " + (c.code ? c.code : "null"),
                  c.family, [&](TevHandle h) { return TevSetSenderInfo(h, c.address, c.code); }, c.rc,
                  [&](Buffers& b) {
                    tev::base::layout::WriteText(b.o(), options::SenderAddress, c.stored_address);
                    tev::base::layout::WriteText(b.o(), options::SenderCode, c.code ? c.code : "");
                  });
}

TEST_F(AuthOptions, PinCodeOnPinFamiliesOnly) {
  struct Case {
    uint16_t family;
    std::string pin;
    int32_t rc;
  } cases[] = {
      {5, "12-34#*", TEV_OK},
      {5, Repeat('9', 20), TEV_OK},
      {5, Repeat('9', 21), TEV_ERR_PARAM},
      {5, "", TEV_OK},
      {5, "12 34", TEV_ERR_PARAM},
      {5, "12a", TEV_ERR_PARAM},
      {17, "0000", TEV_OK},
      {3, "1234", TEV_ERR_UNAVAILABLE},
      {3, "12a", TEV_ERR_UNAVAILABLE},  // the family comes before the PIN
      {8192, "1234", TEV_ERR_UNAVAILABLE},
  };
  for (const Case& c : cases)
    ExpectOutcome("PIN '" + c.pin + "'", c.family, [&](TevHandle h) { return TevSetPincode(h, c.pin.c_str()); }, c.rc,
                  [&](Buffers& b) { tev::base::layout::WriteText(b.o(), options::PinCode, c.pin); });
  ExpectOutcome("null PIN", 5, [](TevHandle h) { return TevSetPincode(h, nullptr); }, TEV_ERR_PARAM);
}

TEST_F(AuthOptions, PincodeOptionIsHandedOverUnchanged) {
  TevHandle h = Open(5);
  const std::string printer = PrinterOf(5);
  // The last value has its top bit set and is negative as an int32_t, hence the cast back before
  // the comparison.
  for (uint32_t value : {0u, 1u, 3u, 0x80000001u}) {
    sim::SetPrinterDword(printer, "PinCodeOption", value);
    // -7 is none of the expected values, so an output that was left alone would show.
    int32_t option = -7;
    EXPECT_EQ(TevGetPincodeOption(h, &option), TEV_OK);
    EXPECT_EQ(static_cast<uint32_t>(option), value);
  }
  sim::ClearPrinterData(printer, "PinCodeOption");
  int32_t option = -7;
  EXPECT_EQ(TevGetPincodeOption(h, &option), TEV_OK);
  EXPECT_EQ(option, 0) << "missing printer data reads as 0";
  EXPECT_EQ(TevGetPincodeOption(h, nullptr), TEV_ERR_PARAM);
  EXPECT_EQ(TevGetPincodeOption(nullptr, &option), TEV_ERR_HANDLE);
  // With both arguments bad, the handle is reported and not the null output.
  EXPECT_EQ(TevGetPincodeOption(nullptr, nullptr), TEV_ERR_HANDLE);
  EXPECT_FALSE(settest::HasBuffers(h)) << "a query creates no buffers";
}

TEST_F(AuthOptions, QueriesByPrinterName) {
  // The expected answers per printer. auth is 1 if bit 0 of SecureFlag is set. direct is the value
  // of bit 2 itself, so 4 and not 1, and it is nonzero where the mail setter refuses e-mail
  // addresses. mail depends on the family, and for families 6 and 13 on bit 0 of HWOption. Family
  // 1 stays at 0 even with HWOption 7.
  struct Case {
    std::string what;
    uint16_t family;
    std::optional<uint32_t> secure;
    std::optional<uint32_t> hw;
    int32_t auth, mail, direct;
  } cases[] = {
      {"SecureFlag 5", 3, 5, std::nullopt, 1, 1, 4},
      {"SecureFlag 1", 3, 1, std::nullopt, 1, 1, 0},
      {"SecureFlag 4", 3, 4, std::nullopt, 0, 1, 4},
      {"SecureFlag all bits", 3, 0xFFFFFFFF, std::nullopt, 1, 1, 4},
      {"SecureFlag 2", 3, 2, std::nullopt, 0, 1, 0},
      {"no SecureFlag", 3, std::nullopt, std::nullopt, 0, 1, 0},
      {"family 1", 1, 5, 7, 1, 0, 4},
      {"family 6 with HWOption 1", 6, 0, 1, 0, 1, 0},
      {"family 6 with HWOption 6", 6, 0, 6, 0, 0, 0},
      {"family 13 without HWOption", 13, 0, std::nullopt, 0, 0, 0},
      {"family 8192", 8192, 0, std::nullopt, 0, 1, 0},
      {"family 1024", 1024, 0, std::nullopt, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string printer = PrinterOf(c.family);
    if (c.secure)
      sim::SetPrinterDword(printer, "SecureFlag", *c.secure);
    else
      sim::ClearPrinterData(printer, "SecureFlag");
    if (c.hw)
      sim::SetPrinterDword(printer, "HWOption", *c.hw);
    else
      sim::ClearPrinterData(printer, "HWOption");
    EXPECT_EQ(TevCheckAuthentication(printer.c_str()), c.auth);
    EXPECT_EQ(TevCheckMailNotification(printer.c_str()), c.mail);
    EXPECT_EQ(TevCheckDirectAddress(printer.c_str()), c.direct);
    EXPECT_EQ(sim::OpenPrinterHandles(printer), 0) << "each query closes the printer again";
  }
}

TEST_F(AuthOptions, QueriesAnswerZeroForEveryFailure) {
  sim::AddPrinter("Office", "Some Laser Driver");
  // With SecureFlag 5 a fax printer would answer 1 and 4, so a 0 for this one must come from its
  // driver. The fax printer below gets the same value for the same reason: its 0 can only come
  // from the failed open.
  sim::SetPrinterDword("Office", "SecureFlag", 5);
  const std::string fax = PrinterOf(3);
  sim::SetPrinterDword(fax, "SecureFlag", 5);
  struct Case {
    std::string what;
    const char* name;
    bool fail_open = false;
  } cases[] = {
      {"null name", nullptr},
      {"no such printer", "Nobody"},
      {"no fax driver", "Office"},
      {"the printer cannot be opened", fax.c_str(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int32_t (*query)(const char*) : {TevCheckAuthentication, TevCheckMailNotification, TevCheckDirectAddress}) {
      // Set again for each query, because ClearFaults removes it after every call.
      if (c.fail_open) sim::FailFrom(sim::Op::PrinterOpen, 1, 5);
      EXPECT_EQ(query(c.name), 0);
      sim::ClearFaults();
    }
  }
  // Giving up on a printer with another driver must not leave a handle open either.
  EXPECT_EQ(sim::OpenPrinterHandles("Office"), 0);
}

// The mail and sender setters look at their texts before the handle: in the
// implementation a bad text gives 2 even with a bad handle, and a good text
// with a bad handle gives 1. The exported shells validate the handle first,
// as for every function that takes one.
TEST_F(AuthOptions, MailAndSenderTextsComeBeforeTheHandle) {
  TevHandle closed = Open(3);
  Close(closed);
  int stack_word = 0;
  for (TevHandle bad : {static_cast<TevHandle>(nullptr), closed, reinterpret_cast<TevHandle>(&stack_word)}) {
    EXPECT_EQ(tev::ticket::MailNotification(bad, 2, "0"), TEV_ERR_PARAM);
    EXPECT_EQ(tev::ticket::MailNotification(bad, 0, "no address"), TEV_ERR_PARAM);
    EXPECT_EQ(tev::ticket::MailNotification(bad, 0, nullptr), TEV_ERR_PARAM);
    EXPECT_EQ(tev::ticket::MailNotification(bad, 2, "42"), TEV_ERR_HANDLE);
    EXPECT_EQ(tev::ticket::SetSenderInfo(bad, "42", "x"), TEV_ERR_PARAM);
    EXPECT_EQ(tev::ticket::SetSenderInfo(bad, nullptr, "1"), TEV_ERR_PARAM);
    EXPECT_EQ(tev::ticket::SetSenderInfo(bad, "42", "1"), TEV_ERR_HANDLE);

    EXPECT_EQ(TevMailNotification(bad, 2, "0"), TEV_ERR_HANDLE);
    EXPECT_EQ(TevSetSenderInfo(bad, "42", "x"), TEV_ERR_HANDLE);
  }
}

}  // namespace
