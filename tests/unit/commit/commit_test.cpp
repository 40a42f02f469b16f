// The ticket a lock publishes: what the commit takes from the context, the
// printer's store, its printer data and the driver's libraries, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/layout.h"
#include "drivers/driver_bridge.h"
#include "platform/sim/sim.h"
#include "support/driver_libs.h"
#include "support/fixture.h"
#include "support/ticket_access.h"
#include "ticket/commit.h"

namespace {

using namespace tevtest;
namespace layout = tev::base::layout;
namespace header = tev::base::layout::header;
namespace options = tev::base::layout::options;
namespace record = tev::base::layout::record;
using tev::sim::Op;

// The store keeps the lock holder as a 32-bit number, so a 64-bit handle is compared by its lower
// half: 0x0000012345678900 becomes 0x45678900.
uint32_t Low32(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The first byte where two mappings differ, for a readable failure.
::testing::AssertionResult SameBytes(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected) {
  // The sizes must agree before the loop, which uses one index for both vectors.
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << "size " << actual.size() << " != " << expected.size();
  for (size_t i = 0; i < actual.size(); ++i)
    if (actual[i] != expected[i])
      return ::testing::AssertionFailure() << "first difference at offset " << i << ": " << int(actual[i])
                                           << " != " << int(expected[i]);
  return ::testing::AssertionSuccess();
}

// The helpers take what a lock published while it is still held and release it before they return,
// so one test can lock the same handle again and again with other settings.
class CommitTest : public SimTest {
 protected:
  // Locks, takes the published mapping and unlocks again.
  std::vector<uint8_t> PublishOnce(TevHandle h, const std::string& printer) {
    // These checks are EXPECT and not ASSERT because a fatal assertion cannot stand in a function
    // that returns a value.
    EXPECT_EQ(TevLock(h), TEV_OK);
    // A missing mapping becomes an empty vector, which later fails the comparison on its size
    // instead of stopping here.
    std::vector<uint8_t> bytes = PublishedBytes(printer).value_or(std::vector<uint8_t>{});
    EXPECT_EQ(TevUnlock(h), TEV_OK);
    return bytes;
  }
  tev::decoder::DecodedOptions PublishedOptions(TevHandle h, const std::string& printer) {
    EXPECT_EQ(TevLock(h), TEV_OK);
    auto t = PublishedTicket(printer);
    EXPECT_EQ(TevUnlock(h), TEV_OK);
    // Without a ticket the test is marked as failed and default options go back, so the caller's
    // comparisons still run on a valid object.
    if (!t || !t->options) {
      ADD_FAILURE() << "no ticket published";
      return {};
    }
    return *t->options;
  }
  // A value that is absent and a value of 0 both count as not published, so a failed lock may
  // either delete "Lock" and "FaxSettings" or set them to zero. The mapping and file counts cover
  // the whole simulated system, so no other job may be published when this is called.
  void ExpectNothingPublished(const std::string& printer) {
    EXPECT_EQ(StoreDword(printer, "Lock").value_or(0), 0u);
    EXPECT_EQ(StoreDword(printer, "FaxSettings").value_or(0), 0u);
    EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Mapping), 0);
    EXPECT_EQ(tev::sim::OpenDeleteOnCloseFiles(), 0);
  }
};

// ---- store defaults -----------------------------------------------------------------

TEST_F(CommitTest, JobWithoutSetterBuffersTakesTheStoreDefaults) {
  TevHandle h = OpenFax(1);
  const std::string p = "Fax 1";
  SetStoreDword(p, "Option", 0x00010030);  // save as a named file, plus a bit only the driver knows
  SetStoreDword(p, "TTIType", 7);
  SetStoreString(p, "SndrCompany", "KOVRA Ltd");
  SetStoreString(p, "SndrDept", "Sales");
  SetStoreString(p, "SndrName", "Ann Lee");
  SetStoreString(p, "SndrTelNo", "+44 20 1111");
  SetStoreString(p, "SndrFaxNo", "+44 20 2222");
  SetStoreString(p, "UserCode", "123456789012");  // wider than its field: cut, no terminator
  SetStoreString(p, "UserID", "ann");
  SetStoreString(p, "UserName", "box-user");
  SetStoreString(p, "DocName", "report");
  SetStoreString(p, "Password", "1234");
  SetStoreString(p, "Message", std::string(300, 'm'));  // does not fit 257 bytes: not read
  SetStoreString(p, "CoverPageName0", std::string(256, 'c'));
  SetStoreString(p, "OutputFileName", "C:\\out\\job.tif");
  SetStoreString(p, "FolderName", "C:\\out");
  SetStoreString(p, "SenderAddress", "4711");
  tev::sim::SetRegValue(StorePath(p), "SenderCode", 3, {0xC4, 0xC8});  // "12" as the store keeps it
  SetStoreDword(p, "ResultMailFlags", 3);
  SetStoreString(p, "RMDirectAddress", "ops@example.com");
  SetStoreString(p, "RMMachineAddress", "77");
  SetStoreString(p, "PinCode", "9999");  // not asked for: no "PinCodeOption"

  // These three setters change the header only. No options buffer comes into being, so the commit
  // still fills the options from the store.
  ASSERT_EQ(TevTTI(h, 2), TEV_OK);
  ASSERT_EQ(TevDuplicate(h, 2), TEV_OK);
  ASSERT_EQ(TevStartTime(h, 1, 905), TEV_OK);
  ASSERT_EQ(TevLock(h), TEV_OK);

  // The expected ticket starts as an empty mapping and gets only the fields that should be filled.
  // Whatever is not written below, such as the message that was too long or the PIN nobody asked
  // for, is thereby checked to be empty.
  std::vector<uint8_t> expected = EmptyMapping();
  uint8_t* hd = expected.data();
  layout::WriteNumber(hd, header::Flags, layout::kStartTimeSet | layout::kTtiOn | layout::kDuplexOn);
  // The time given as the number 905 is published as four digits, with a leading zero.
  layout::WriteText(hd, header::StartTimeText, "0905");
  layout::WriteNumber(hd, header::CoverKind, 3);
  uint8_t* o = expected.data() + layout::OptionsOffset(0);
  // The stored option bits pass through whole, including the one this library does not interpret,
  // and the result mail bits are added to them. ResultMailFlags 3 has bits 0 and 1 set and bit 2
  // clear, which gives all three result mail bits and the direct address.
  layout::WriteNumber(o, options::Flags,
                      0x00010030 | layout::kResultMail | layout::kResultMailOption | layout::kResultMailDirect);
  layout::WriteText(o, options::SndrCompany, "KOVRA Ltd");
  layout::WriteText(o, options::SndrDept, "Sales");
  layout::WriteText(o, options::SndrName, "Ann Lee");
  layout::WriteText(o, options::SndrTelNo, "+44 20 1111");
  layout::WriteText(o, options::SndrFaxNo, "+44 20 2222");
  // Nine of the twelve stored characters fit, and they fill the field to its last byte.
  layout::WriteText(o, options::UserCode, "123456789");
  layout::WriteText(o, options::UserID, "ann");
  layout::WriteText(o, options::UserName, "box-user");
  layout::WriteText(o, options::DocName, "report");
  layout::WriteText(o, options::Password, "1234");
  layout::WriteText(o, options::CoverPageName0, std::string(256, 'c'));
  // Option bits 0x30 choose the file name. With 0x10 alone the folder would be published here
  // instead.
  layout::WriteText(o, options::OutputPath, "C:\\out\\job.tif");
  layout::WriteText(o, options::SenderAddress, "4711");
  layout::WriteText(o, options::SenderCode, "12");
  layout::WriteText(o, options::ResultMailAddress, "ops@example.com");
  layout::WriteNumber(o, options::TTIType, 7);

  std::optional<std::vector<uint8_t>> published = PublishedBytes(p);
  ASSERT_TRUE(published);
  EXPECT_TRUE(SameBytes(*published, expected));

  // The store names the mapping and records the job.
  std::string title = StoreString(p, "FileTitle").value_or("");
  // Only the start of the temporary file's name is fixed, so the rest of the title is left open.
  EXPECT_EQ(title.rfind("kov", 0), 0u) << title;
  // The title in the store is also the name of the mapping, so the handle can be looked up by it.
  // The store holds that handle's lower 32 bits.
  EXPECT_EQ(StoreDword(p, "FaxSettings"), static_cast<uint32_t>(tev::sim::MappingHandleValue(title)));
  EXPECT_EQ(StoreDword(p, "MultiJob"), 2u);
  EXPECT_EQ(StoreDword(p, "MultiJobCount"), 0u);
  EXPECT_EQ(StoreString(p, "TaskName"), "C:\\Apps\\faxapp.exe");
  // This has to be read before the unlock, while the store still names this handle as the holder.
  EXPECT_EQ(StoreDword(p, "Lock"), Low32(h));
  EXPECT_EQ(TevUnlock(h), TEV_OK);
}

TEST_F(CommitTest, ResultMailFlagsChooseFlagsAndAddress) {
  struct Case {
    uint32_t flags;
    uint32_t option_bits;
    const char* address;
  };
  // Bit 0 switches result mail on, bit 1 adds the option bit, and bit 2 chooses the machine
  // address in place of the direct one. So 5, bits 0 and 2, publishes "77" without the direct bit,
  // while 4 has bit 2 but not bit 0 and publishes nothing.
  const Case cases[] = {
      {0, 0, ""},
      {1, layout::kResultMail | layout::kResultMailDirect, "direct@example.com"},
      {3, layout::kResultMail | layout::kResultMailOption | layout::kResultMailDirect, "direct@example.com"},
      {5, layout::kResultMail, "77"},
      {7, layout::kResultMail | layout::kResultMailOption, "77"},
      {4, 0, ""},  // bit 0 clear: nothing at all
  };
  TevHandle h = OpenFax(1);
  SetStoreString("Fax 1", "RMDirectAddress", "direct@example.com");
  SetStoreString("Fax 1", "RMMachineAddress", "77");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    SetStoreDword("Fax 1", "ResultMailFlags", c.flags);
    tev::decoder::DecodedOptions o = PublishedOptions(h, "Fax 1");
    // No "Option" is stored in this test, so the published flags consist of the result mail bits
    // alone and can be compared whole.
    EXPECT_EQ(o.Flags, c.option_bits);
    EXPECT_EQ(o.ResultMailAddress, c.address);
  }
}

TEST_F(CommitTest, NumberDefaultsAreTakenOnlyInRange) {
  struct Case {
    const char* what;
    std::optional<uint32_t> option;
    std::optional<uint32_t> tti_type;
    uint32_t flags;
    uint8_t expected_tti_type;
    const char* output;
  };
  // The identification type is accepted from 1 to 10, and both ends are tried. The values just
  // outside, 0 and 11, are published as 0. For the output path, the folder is the answer unless
  // the option bits ask for a named file.
  const Case cases[] = {
      {"nothing stored: folder", std::nullopt, std::nullopt, 0, 0, "C:\\folder"},
      {"save as folder", 0x10, 1, 0x10, 1, "C:\\folder"},
      {"save as file", 0x30, 10, 0x30, 10, "C:\\file.tif"},
      {"identification type out of range", 0, 11, 0, 0, "C:\\folder"},
      {"identification type zero", 0, 0, 0, 0, "C:\\folder"},
  };
  TevHandle h = OpenFax(1);
  SetStoreString("Fax 1", "FolderName", "C:\\folder");
  SetStoreString("Fax 1", "OutputFileName", "C:\\file.tif");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one printer, so both values are removed first. Otherwise a case that stores
    // nothing would read what the case before it left.
    tev::sim::DeleteRegValue(StorePath("Fax 1"), "Option");
    tev::sim::DeleteRegValue(StorePath("Fax 1"), "TTIType");
    if (c.option) SetStoreDword("Fax 1", "Option", *c.option);
    if (c.tti_type) SetStoreDword("Fax 1", "TTIType", *c.tti_type);
    tev::decoder::DecodedOptions o = PublishedOptions(h, "Fax 1");
    EXPECT_EQ(o.Flags, c.flags);
    EXPECT_EQ(o.TTIType, c.expected_tti_type);
    EXPECT_EQ(o.OutputPath, c.output);
  }
  // Values that are no number count as missing, whatever their first bytes
  // would read as ("save as file", identification type 7).
  for (const tevtest::MisfitNumber& m : tevtest::MisfitNumbers()) {
    SCOPED_TRACE(m.what);
    // Both values get the same misfit data and then a first byte of their own. A reader that
    // ignored type and size would see 0x30 and 7, so the zeros expected below show that the value
    // was rejected and not merely misread. Empty data has no first byte to change.
    std::vector<uint8_t> option = m.data, tti_type = m.data;
    if (!option.empty()) option[0] = 0x30, tti_type[0] = 7;
    tev::sim::SetRegValue(StorePath("Fax 1"), "Option", m.type, option);
    tev::sim::SetRegValue(StorePath("Fax 1"), "TTIType", m.type, tti_type);
    tev::decoder::DecodedOptions o = PublishedOptions(h, "Fax 1");
    EXPECT_EQ(o.Flags, 0u);
    EXPECT_EQ(o.TTIType, 0);
    EXPECT_EQ(o.OutputPath, "C:\\folder");
  }
}

TEST_F(CommitTest, SenderCodeUnscrambling) {
  struct Case {
    std::vector<uint8_t> stored;
    std::string text;
  };
  // Unscrambling works on each byte and also turns the order of the bytes round. 0xC4 with its
  // bits reversed is 0x23 and with its halves swapped 0x32, the digit 2; 0xC8 gives 0x31, the
  // digit 1. Read from the back, the two make "12".
  const Case cases[] = {
      {{0xC4, 0xC8}, "12"},
      {{}, ""},
      {{0xC0}, "0"},  // '0' is 0x30: halves swapped 0x03, bits reversed 0xC0
  };
  for (const Case& c : cases) {
    // The transform works in place, so it gets a copy of the constant test data. For the empty
    // case it is called with a length of 0 and must not touch the pointer.
    std::vector<uint8_t> bytes = c.stored;
    tev::ticket::UnscrambleSenderCode(bytes.data(), bytes.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.text);
  }
  // The transform is its own inverse, so it also makes the stored form.
  std::string digits = "0123456789";
  std::vector<uint8_t> round(digits.begin(), digits.end());
  tev::ticket::UnscrambleSenderCode(round.data(), round.size());
  // Without this check a transform that did nothing would pass the round trip below.
  EXPECT_NE(std::string(round.begin(), round.end()), digits);
  tev::ticket::UnscrambleSenderCode(round.data(), round.size());
  EXPECT_EQ(std::string(round.begin(), round.end()), digits);

  // Through the store: at most 8 digits and the terminator fit the field.
  TevHandle h = OpenFax(1);
  std::string code = "87654321";
  // The store's bytes are made with the transform itself and carry no terminator. Eight digits are
  // the longest code, so this also shows that the full length comes through uncut.
  std::vector<uint8_t> stored(code.begin(), code.end());
  tev::ticket::UnscrambleSenderCode(stored.data(), stored.size());
  tev::sim::SetRegValue(StorePath("Fax 1"), "SenderCode", 3, stored);
  EXPECT_EQ(PublishedOptions(h, "Fax 1").SenderCode, "87654321");
}

TEST_F(CommitTest, JobWithSetterBuffersIgnoresTheStoreDefaults) {
  TevHandle h = OpenFax(1);
  SetStoreDword("Fax 1", "Option", 0x30);
  SetStoreString("Fax 1", "SndrName", "Ann Lee");
  SetStoreString("Fax 1", "UserID", "ann");
  SetStoreDword("Fax 1", "ResultMailFlags", 1);
  SetStoreString("Fax 1", "RMDirectAddress", "direct@example.com");
  // The blank separates two numbers, and the call creates the buffers that make the commit leave
  // the store defaults alone.
  ASSERT_EQ(TevSender(h, 2, "123 456"), TEV_OK);

  // Only the header and the two records are filled in. The options area stays empty although the
  // store has a name, a user ID, option bits and result mail ready, so a single default that
  // slipped in would show as a difference.
  std::vector<uint8_t> expected = EmptyMapping();
  layout::WriteNumber(expected.data(), header::CoverKind, 3);
  layout::WriteNumber(expected.data(), header::RecordCount, 2);
  const char* addresses[] = {"123", "456"};
  for (uint32_t i = 0; i < 2; ++i) {
    uint8_t* r = expected.data() + layout::RecordOffset(i);
    layout::WriteNumber(r, record::LineCode, *layout::LineCodeOf(1));
    layout::WriteText(r, record::Address, addresses[i]);
  }
  EXPECT_TRUE(SameBytes(PublishOnce(h, "Fax 1"), expected));

  // The destinations survive the job, the buffers do not: the next lock,
  // with no setter called, reads the defaults and sends to the same list.
  {
    // The commit has released all four buffers and set the pointers to null. A pointer left behind
    // would make the next lock treat the job as one with setter buffers and skip the defaults.
    Pending pending(h);
    EXPECT_EQ(pending.ctx().owned.HeaderBuffer, nullptr);
    EXPECT_EQ(pending.ctx().owned.OptionsBuffer, nullptr);
    EXPECT_EQ(pending.ctx().owned.AssembledTicket, nullptr);
    EXPECT_EQ(pending.ctx().owned.RecordsBuffer, nullptr);
  }
  ASSERT_EQ(TevLock(h), TEV_OK);
  auto again = PublishedTicket("Fax 1");
  ASSERT_TRUE(again && again->options);
  // The two destinations are there again without a new call to TevSender, now next to options that
  // come from the store.
  EXPECT_EQ(again->header.RecordCount, 2);
  EXPECT_EQ(again->records[1].Address, "456");
  EXPECT_EQ(again->options->SndrName, "Ann Lee");
  // The stored 0x30 is joined by the bits that ResultMailFlags 1 stands for.
  EXPECT_EQ(again->options->Flags, 0x30u | layout::kResultMail | layout::kResultMailDirect);
  EXPECT_EQ(TevUnlock(h), TEV_OK);
}

TEST_F(CommitTest, RecordsAddedOneByOneLandBehindTheHeader) {
  TevHandle h = OpenFax(1);
  TevDestination d{1, "0123"};
  TevRecipientNames names{"Bob", "Dept", "Co", "T1"};
  ASSERT_EQ(TevSenderIndiv(h, &d, &names), TEV_OK);
  TevDestination d2{1, "0456"};
  ASSERT_EQ(TevSenderIndiv(h, &d2, &names), TEV_OK);
  {
    // Asking for the pending options creates them, so the store defaults stay out and the user
    // code is the only option text set here.
    Pending pending(h);
    layout::WriteText(pending.options(), options::UserCode, "42");
  }
  std::vector<uint8_t> bytes = PublishOnce(h, "Fax 1");
  ASSERT_EQ(bytes.size(), layout::kMappingSize);
  // The position of the options depends on the number of records. With two records they are looked
  // for behind the second one, so a wrong count would move them as well.
  EXPECT_EQ(layout::ReadNumber(bytes.data(), header::RecordCount), 2u);
  EXPECT_EQ(layout::ReadText(bytes.data() + layout::RecordOffset(0), record::Address), "0123");
  EXPECT_EQ(layout::ReadText(bytes.data() + layout::RecordOffset(1), record::RcptText1), "Bob");
  EXPECT_EQ(layout::ReadText(bytes.data() + layout::OptionsOffset(2), options::UserCode), "42");
  // Nothing after the options block.
  for (size_t i = layout::TicketSize(2); i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << "offset " << i;
}

// ---- values the driver keeps: sender info, cover page, notification, PIN ---------

TEST_F(CommitTest, SenderInfoFamilyTakesIdAndBoxPasswordFromTheDriver) {
  // Settings item 4 holds the user ID and item 8 the box password. Each falls back to the store by
  // itself: when the driver has only the password, the ID still comes from the store. An ID of
  // eleven letters is cut to eight so that its terminator fits, unlike the user code from the
  // store, which may fill its field.
  struct Case {
    const char* what;
    bool library;
    std::map<uint32_t, std::u16string> texts;
    const char* user_id;
    const char* password;
  };
  const Case cases[] = {
      {"both from the driver", true, {{4, u"drv-id"}, {8, u"2222"}}, "drv-id", "2222"},
      {"only the password", true, {{8, u"2222"}}, "store-id", "2222"},
      {"no library: the store's", false, {}, "store-id", "1111"},
      {"longer than the field: cut and terminated", true, {{4, u"abcdefghijk"}}, "abcdefgh", "1111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework calls SetUp once for a test, so the loop calls it again to give each case a
    // fresh machine. CloseAll and CheckNoLeaks at the end of the round do the matching work, so a
    // leak is reported under the case that caused it.
    SetUp();
    TevHandle h = OpenFax(3);
    SetStoreString("Fax 3", "UserID", "store-id");
    SetStoreString("Fax 3", "Password", "1111");
    if (c.library) InstallSettingsLibrary().texts = c.texts;
    tev::decoder::DecodedOptions o = PublishedOptions(h, "Fax 3");
    EXPECT_EQ(o.UserID, c.user_id);
    EXPECT_EQ(o.Password, c.password);
    CloseAll();
    CheckNoLeaks();
  }
  // Outside the family the driver is not asked.
  SetUp();
  TevHandle h = OpenFax(1);
  InstallSettingsLibrary().texts = {{4, u"drv-id"}};
  SetStoreString("Fax 1", "UserID", "store-id");
  EXPECT_EQ(PublishedOptions(h, "Fax 1").UserID, "store-id");
  // The load list also records attempts that fail, so an empty list means the driver's library was
  // not even looked for.
  EXPECT_TRUE(tev::sim::ModuleLoads().empty());
}

// A name already in the options wins, then the one in the store, then the one in the printer data.
// Family 3 cannot lock with a cover page and no name at all, while family 1 has no cover files and
// locks with an empty name.
TEST_F(CommitTest, CoverPageNameFallsBackToPrinterData) {
  struct Case {
    const char* what;
    uint16_t family;
    const char* store;         // "CoverPageName0" in the store, or null
    const char* printer_data;  // the printer data of that name, or null
    const char* set_by_setter;
    int32_t lock;
    const char* published;
  };
  const Case cases[] = {
      {"store first", 3, "C:\\covers\\store.fcp", "D:\\data.fcp", nullptr, TEV_OK, "C:\\covers\\store.fcp"},
      {"printer data without store", 3, nullptr, "D:\\data.fcp", nullptr, TEV_OK, "D:\\data.fcp"},
      {"neither: no lock", 3, nullptr, nullptr, nullptr, TEV_ERR_LOCK_FAILED, nullptr},
      {"family without cover files", 1, nullptr, nullptr, nullptr, TEV_OK, ""},
      {"the setter's name stays", 3, "C:\\covers\\store.fcp", nullptr, "E:\\mine.fcp", TEV_OK, "E:\\mine.fcp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    TevHandle h = OpenFax(c.family);
    const std::string p = "Fax " + std::to_string(c.family);
    if (c.store) SetStoreString(p, "CoverPageName0", c.store);
    if (c.printer_data) tev::sim::SetPrinterText(p, "CoverPageName0", c.printer_data);
    {
      Pending pending(h);  // as TevCoverPage leaves it
      layout::SetBits(pending.header(), header::Flags, layout::kCoverPageOn);
      // The options are touched only when the case has a setter's name. Creating them in the other
      // cases would keep the store's name from being read.
      if (c.set_by_setter) layout::WriteText(pending.options(), options::CoverPageName0, c.set_by_setter);
    }
    // The expected result decides which branch below makes sense, so a wrong one ends the test
    // here.
    ASSERT_EQ(TevLock(h), c.lock);
    if (c.lock == TEV_OK) {
      auto t = PublishedTicket(p);
      ASSERT_TRUE(t && t->options);
      // For family 1 the cover page bit is set just the same, and the empty name is no reason to
      // refuse the lock.
      EXPECT_EQ(t->options->CoverPageName0, c.published);
      EXPECT_EQ(TevUnlock(h), TEV_OK);
    } else {
      ExpectNothingPublished(p);
    }
    CloseAll();
    CheckNoLeaks();
  }
}

TEST_F(CommitTest, PrintNotificationValue) {
  // The notification is available if bit 0 or bit 1 of the capability is set, so 1 and 2 turn it
  // on and 4 does not. The driver's value is 3 throughout. Without a destination its bit 0 is
  // cleared, which leaves 2. If the value cannot be read, the notification stays on with the value
  // 0.
  struct Case {
    const char* what;
    uint16_t family;
    bool library;
    uint32_t capability;
    uint32_t value_result;
    int destinations;
    bool on;
    uint32_t value;
  };
  const Case cases[] = {
      {"no library", 3, false, 0, 0, 1, false, 0},
      {"available, no destinations: bit 0 cleared", 3, true, 1, 0, 0, true, 2},
      {"available through bit 1, with a destination", 3, true, 2, 0, 1, true, 3},
      {"value unreadable", 3, true, 1, 5, 1, true, 0},
      {"not available", 3, true, 4, 0, 1, false, 0},
      {"family without notification", 1, true, 1, 0, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    TevHandle h = OpenFax(c.family);
    const std::string p = "Fax " + std::to_string(c.family);
    if (c.library) {
      // The fake is returned by reference, so the answers set here are the ones the commit gets
      // when it asks during the lock.
      FakeNotificationLibrary& lib = InstallNotificationLibrary();
      lib.capability = c.capability;
      lib.value = 3;
      lib.value_result = c.value_result;
    }
    if (c.destinations) {
      ASSERT_EQ(TevSender(h, 1, "123"), TEV_OK);
    }
    tev::decoder::DecodedOptions o = PublishedOptions(h, p);
    // Only this one bit is looked at, because the other option flags are not the subject of the
    // test.
    EXPECT_EQ((o.Flags & layout::kPrintNotificationOn) != 0, c.on);
    EXPECT_EQ(o.PrintNotification, c.value);
    CloseAll();
    CheckNoLeaks();
  }
}

TEST_F(CommitTest, PinCodeFromTheStoreOnlyWhenBothOptionBitsAreSet) {
  // The PIN depends on two places: "PinCodeOption" in the printer data gives leave, and "PinCode"
  // in the store gives the digits. Leave means both low bits, so 3 publishes the PIN and 1 does
  // not, and missing printer data counts as no leave. Digits given by a setter are kept whatever
  // the store says.
  struct Case {
    const char* what;
    std::optional<uint32_t> pin_option;
    const char* stored;
    const char* set_by_setter;
    const char* published;
  };
  const Case cases[] = {
      {"both bits", 3, "4711", nullptr, "4711"},
      {"one bit", 1, "4711", nullptr, ""},
      {"no printer data", std::nullopt, "4711", nullptr, ""},
      {"the setter's PIN stays", 3, "4711", "99", "99"},
      {"nothing stored", 3, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    TevHandle h = OpenFax(5);
    if (c.pin_option) tev::sim::SetPrinterDword("Fax 5", "PinCodeOption", *c.pin_option);
    if (c.stored) SetStoreString("Fax 5", "PinCode", c.stored);
    if (c.set_by_setter) {
      Pending pending(h);
      layout::WriteText(pending.options(), options::PinCode, c.set_by_setter);
    }
    EXPECT_EQ(PublishedOptions(h, "Fax 5").PinCode, c.published);
    CloseAll();
    CheckNoLeaks();
  }
}

// ---- device authentication ------------------------------------------------------------

class AuthenticationTest : public CommitTest {
 protected:
  // A whole ticket as the driver's dialog hands it over, with one record.
  static void GiveDialogTicket(TevHandle h, const char* user, const char* password) {
    // The block is made for exactly one record, and the count written into it must say the same,
    // because the place of the options is worked out from that count. With the last assignment the
    // context owns the block, and the helper must not free it.
    Pending pending(h);
    uint8_t* t = tev::base::AllocLockedBuffer(layout::TicketSize(1));
    ASSERT_NE(t, nullptr);
    layout::WriteNumber(t, header::CoverKind, 1);
    layout::WriteNumber(t, header::RecordCount, 1);
    layout::WriteText(t + layout::RecordOffset(0), record::Address, "555");
    uint8_t* o = t + layout::OptionsOffset(1);
    layout::WriteText(o, options::AuthUser, user);
    layout::WriteText(o, options::AuthPassword, password);
    pending.ctx().owned.AssembledTicket = t;
  }
};

// User and password are looked for in the setter's options, then in the dialog's ticket, and only
// then in the driver's library. None of this happens unless "SecureFlag" is set in the printer
// data.
TEST_F(AuthenticationTest, WhereUserAndPasswordComeFrom) {
  enum Source { kNone, kSetter, kDialog, kLibrary };
  struct Case {
    const char* what;
    uint16_t family;
    uint32_t secure_flag;
    Source source;
    std::optional<uint32_t> flags_value;  // item 9 as a value
    const char* user;
    const char* password;
    // Family 5 first reads the flags in mode {2, 0}. If bit 0x100 is set, the user and the
    // password are read in that mode too; otherwise both are read in {0, 2}. The value 0x0FF has
    // every lower bit set but not this one, and unreadable flags count as clear. Family 3 skips
    // the flags and makes two reads.
    std::vector<std::pair<uint32_t, uint32_t>> modes;  // what the library saw, in order
    uint32_t alternate_after;
  };
  const Case cases[] = {
      {"not asked for", 5, 0, kLibrary, 0x100, "", "", {}, 0},
      {"given by the application", 5, 1, kSetter, 0x100, "app-user", "app-pw", {}, 0},
      {"from the dialog's ticket", 5, 1, kDialog, 0x100, "dlg-user", "dlg-pw", {}, 0},
      {"from the library, alternate mode", 5, 1, kLibrary, 0x100, "lib-user", "lib-pw",
       {{2, 0}, {2, 0}, {2, 0}}, 1},
      {"from the library, flag clear", 5, 1, kLibrary, 0x0FF, "lib-user", "lib-pw",
       {{2, 0}, {0, 2}, {0, 2}}, 0},
      {"from the library, flags unreadable", 5, 1, kLibrary, std::nullopt, "lib-user", "lib-pw",
       {{2, 0}, {0, 2}, {0, 2}}, 0},
      {"family without the alternate mode", 3, 1, kLibrary, 0x100, "lib-user", "lib-pw", {{0, 2}, {0, 2}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // The mode is shared by the whole process and outlives a case, so it starts out as the
    // opposite of the expected result.
    tev::drivers::SetAlternateReadMode(c.alternate_after ? 0 : 1);  // the commit must set it, not inherit it
    TevHandle h = OpenFax(c.family);
    const std::string p = "Fax " + std::to_string(c.family);
    tev::sim::SetPrinterDword(p, "SecureFlag", c.secure_flag);
    FakeSettingsLibrary& lib = InstallSettingsLibrary();
    // Item 9 is read in two ways: as a text it is the user, as a number it is the flags that
    // choose the mode.
    lib.texts = {{9, u"lib-user"}, {10, u"lib-pw"}};
    if (c.flags_value) lib.values[9] = *c.flags_value;
    if (c.source == kSetter) {
      Pending pending(h);
      layout::WriteText(pending.options(), options::AuthUser, "app-user");
      layout::WriteText(pending.options(), options::AuthPassword, "app-pw");
    }
    if (c.source == kDialog) GiveDialogTicket(h, "dlg-user", "dlg-pw");
    {
      // Keep the store defaults out of this (they would read items 4 and 8).
      Pending pending(h);
      // Called only for its effect of creating the options. In the dialog case the ticket's own
      // options still hold the user and the password.
      pending.options();
    }
    tev::decoder::DecodedOptions o = PublishedOptions(h, p);
    EXPECT_EQ(o.AuthUser, c.user);
    EXPECT_EQ(o.AuthPassword, c.password);
    // An empty list shows that the library was not opened at all when the job already had both
    // texts or did not need them.
    EXPECT_EQ(lib.modes, c.modes);
    // Without a library read nothing sets the mode, so it still has the opposite value from above
    // and cannot be compared.
    if (!c.modes.empty()) {
      EXPECT_EQ(tev::drivers::AlternateReadMode(), c.alternate_after);
    }
    // The next checks pair up what the commit took from the library: each open has its close, each
    // interface handed out is disposed of, and no call used a handle the library had not given.
    EXPECT_EQ(lib.opens, lib.closes);
    EXPECT_EQ(lib.disposes, static_cast<int>(lib.versions_asked.size()));
    EXPECT_EQ(lib.foreign_handles, 0);
    // The flags are the only number the commit reads, so each such read must name item 9 and ask
    // for four bytes.
    for (const auto& read : lib.value_reads) {
      EXPECT_EQ(read.item, 9u);
      EXPECT_EQ(read.scope, 1u);
      EXPECT_EQ(read.type, 4u);
      EXPECT_EQ(read.size, 4u);
    }
    CloseAll();
    CheckNoLeaks();
  }
}

TEST_F(AuthenticationTest, LockFailsWhenNothingCanDeliverTheUser) {
  struct Case {
    const char* what;
    bool library;
    std::map<uint32_t, std::u16string> texts;
  };
  // Both texts are needed. In the last case the user is delivered before the password turns out to
  // be missing, so this is the case where half a result could remain.
  const Case cases[] = {
      {"no settings library", false, {}},
      {"library without the user", true, {{10, u"lib-pw"}}},
      {"library without the password", true, {{9, u"lib-user"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    TevHandle h = OpenFax(5);
    tev::sim::SetPrinterDword("Fax 5", "SecureFlag", 1);
    if (c.library) InstallSettingsLibrary().texts = c.texts;
    // Adding a destination creates the options, so the store defaults and the driver items behind
    // them play no part in the failure.
    ASSERT_EQ(TevSender(h, 1, "123"), TEV_OK);
    EXPECT_EQ(TevLock(h), TEV_ERR_LOCK_FAILED);
    ExpectNothingPublished("Fax 5");
    {
      // Nothing half-filled stays behind for the next try to publish.
      Pending pending(h);
      // If the user found by the failed lock stayed here, the next lock would see a half-filled
      // pair where it should ask the driver again.
      EXPECT_TRUE(layout::TextEmpty(pending.options(), options::AuthUser));
      EXPECT_TRUE(layout::TextEmpty(pending.options(), options::AuthPassword));
      EXPECT_EQ(pending.ctx().owned.AssembledTicket, nullptr);
    }
    // Once the driver can deliver both, the same job locks with them.
    InstallSettingsLibrary().texts = {{9, u"lib-user"}, {10, u"lib-pw"}};
    // The handle and the pending job are the ones the lock has just failed with; only the library
    // has changed.
    tev::decoder::DecodedOptions o = PublishedOptions(h, "Fax 5");
    EXPECT_EQ(o.AuthUser, "lib-user");
    EXPECT_EQ(o.AuthPassword, "lib-pw");
    CloseAll();
    CheckNoLeaks();
  }
}

// ---- the driver's libraries, read by read ----------------------------------------------------

// Nothing of the driver's libraries outlives a read: each read of the
// settings loads, opens, closes and unloads on its own, a library that is
// not there is looked for again, and each notification query loads and unloads.
TEST_F(CommitTest, EachDriverReadLoadsAndUnloadsItsLibrary) {
  struct Case {
    const char* what;
    uint16_t family;
    uint32_t secure_flag;
    bool store_defaults;    // the commit makes the options and reads the store's defaults
    bool settings_library;  // installed
    int reads;              // settings reads the commit makes
    int queries;            // print-notification queries
  };
  // The store defaults cost two reads, user ID and box password. Authentication costs two more, or
  // three in family 5, which reads its flags first. Family 5 with both therefore makes 2 + 3 = 5.
  // Families 3 and 5 ask about the notification once per lock, and family 1 asks nothing.
  const Case cases[] = {
      {"a family that asks the driver nothing", 1, 0, true, true, 0, 0},
      {"user ID and box password", 3, 0, true, true, 2, 1},
      {"authentication user and password", 3, 1, false, true, 2, 1},
      {"authentication flags first in the alternate-mode family", 5, 1, false, true, 3, 1},
      {"sender info and authentication", 5, 1, true, true, 5, 1},
      {"no settings library: each read looks for it", 3, 0, true, false, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    TevHandle h = OpenFax(c.family);
    const std::string p = "Fax " + std::to_string(c.family);
    tev::sim::SetPrinterDword(p, "SecureFlag", c.secure_flag);
    // The library is installed even for the case without one and then removed, so its counters
    // exist in each case and have to stay at zero there.
    FakeSettingsLibrary& settings = InstallSettingsLibrary();
    settings.texts = {{4, u"id"}, {8, u"box"}, {9, u"user"}, {10, u"pw"}};
    settings.values[9] = 0x100;
    if (!c.settings_library) tev::sim::RemoveModule(SettingsLibraryPath());
    FakeNotificationLibrary& notification = InstallNotificationLibrary();
    if (!c.store_defaults) {
      Pending pending(h);  // options made before the lock keep the store's defaults out
      pending.options();
    }

    ASSERT_EQ(TevLock(h), TEV_OK);
    // Checked before the unlock, so that a library the unlock might have released is still
    // counted.
    EXPECT_EQ(tev::sim::Live(tev::sim::Resource::Module), 0) << "a library stayed loaded after the lock";
    const auto& asked = tev::sim::ModuleLoads();
    // This list holds attempts and not successes: with the library removed there are still two
    // entries, one for each read.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), SettingsLibraryPath()), c.reads);
    const int done = c.settings_library ? c.reads : 0;
    // All six counters must equal the number of reads. A library kept between two reads would show
    // fewer loads than reads, and a missing close or unload would stand out in the same line of
    // output.
    const std::vector<int> calls = {settings.loads,  static_cast<int>(settings.versions_asked.size()),
                                    settings.opens,  settings.closes,
                                    settings.disposes, settings.unloads};
    EXPECT_EQ(calls, std::vector<int>(6, done)) << "loads, interfaces, opens, closes, disposes, unloads";
    EXPECT_EQ(notification.loads, c.queries);
    EXPECT_EQ(notification.unloads, c.queries);
    EXPECT_EQ(TevUnlock(h), TEV_OK);
    CloseAll();
    CheckNoLeaks();
  }
}

// ---- the dialog's ticket ---------------------------------------------------------------------

TEST_F(AuthenticationTest, DialogTicketIsPublishedAsItCame) {
  TevHandle h = OpenFax(1);
  SetStoreString("Fax 1", "SndrName", "Ann Lee");
  SetStoreString("Fax 1", "UserCode", "1111");
  GiveDialogTicket(h, "", "");
  // The copy is taken after the last change to the dialog's options, so it is what the published
  // block has to match byte for byte.
  std::vector<uint8_t> dialog_options(layout::kOptionsSize);
  {
    Pending pending(h);
    uint8_t* o = pending.ctx().owned.AssembledTicket + layout::OptionsOffset(1);
    layout::WriteText(o, options::SndrName, "Dialog Sender");
    layout::WriteText(o, options::UserCode, "2222");
    std::memcpy(dialog_options.data(), o, layout::kOptionsSize);
  }
  ASSERT_EQ(TevLock(h), TEV_OK);
  auto t = PublishedTicket("Fax 1");
  ASSERT_TRUE(t && t->options);
  // The dialog's own value stays. Tickets built without a dialog are expected with 3 in the tests
  // above.
  EXPECT_EQ(t->header.CoverKind, 1);
  ASSERT_EQ(t->records.size(), 1u);
  EXPECT_EQ(t->records[0].Address, "555");
  // The user's choices in the dialog reach the driver, not the store's defaults.
  EXPECT_EQ(t->options->SndrName, "Dialog Sender");
  EXPECT_EQ(t->options->UserCode, "2222");
  // The mapping is found through the title in the store and read while the lock is still held.
  auto bytes = tev::sim::MappingBytes(*StoreString("Fax 1", "FileTitle"));
  ASSERT_TRUE(bytes);
  // The whole options block is compared, not only the two texts, so a default written into some
  // other field would be noticed too.
  EXPECT_TRUE(std::equal(dialog_options.begin(), dialog_options.end(),
                         bytes->begin() + layout::OptionsOffset(1)));
  EXPECT_EQ(TevUnlock(h), TEV_OK);
  Pending pending(h);
  EXPECT_EQ(pending.ctx().owned.AssembledTicket, nullptr);  // released with the commit
}

// A setter that keeps the dialog's ticket adds to the dialog's options
// instead of replacing them with an otherwise empty block.
TEST_F(AuthenticationTest, SetterAfterTheDialogAddsToItsOptions) {
  TevHandle h = OpenFax(5);
  GiveDialogTicket(h, "", "");
  {
    Pending pending(h);
    uint8_t* o = pending.ctx().owned.AssembledTicket + layout::OptionsOffset(1);
    layout::WriteText(o, options::SndrName, "Dialog Sender");
  }
  // The setter finds the dialog's ticket in the context and writes the PIN into its options, so
  // the sender and the record of that ticket must still be there after the lock.
  ASSERT_EQ(TevSetPincode(h, "4711"), TEV_OK);
  ASSERT_EQ(TevLock(h), TEV_OK);
  auto t = PublishedTicket("Fax 5");
  ASSERT_TRUE(t && t->options);
  ASSERT_EQ(t->records.size(), 1u);
  EXPECT_EQ(t->records[0].Address, "555");
  EXPECT_EQ(t->options->SndrName, "Dialog Sender");
  EXPECT_EQ(t->options->PinCode, "4711");
  EXPECT_EQ(TevUnlock(h), TEV_OK);
}

TEST_F(AuthenticationTest, DialogTicketWhoseCountExceedsItsBlockIsRefused) {
  TevHandle h = OpenFax(1);
  {
    Pending pending(h);
    uint8_t* t = tev::base::AllocLockedBuffer(layout::TicketSize(1));
    ASSERT_NE(t, nullptr);
    // The options are found by the record count. With 40 records their place would lie far behind
    // a block made for one, so the count has to be checked against the size of the block before
    // anything is read or copied by it.
    layout::WriteNumber(t, header::RecordCount, 40);  // far more records than the block holds
    pending.ctx().owned.AssembledTicket = t;
  }
  EXPECT_EQ(TevLock(h), TEV_ERR_LOCK_FAILED);
  ExpectNothingPublished("Fax 1");
}

// ---- failures of the publication --------------------------------------------------------------

TEST_F(CommitTest, PublicationFailuresTakeEverythingBack) {
  struct Case {
    const char* what;
    Op op;
    // Counts the calls of the operation from 1. Only the registry write is made more than once in
    // this table, and there the number picks the store value whose write fails.
    int nth;
    std::vector<const char*> written;  // store values the failed lock left behind
  };
  // The store writes of a lock come in this order: FaxSettings, FileTitle,
  // MultiJob, MultiJobCount, TaskName, Lock.
  const Case cases[] = {
      {"temporary directory", Op::TempPath, 1, {}},
      {"temporary file", Op::TempFileName, 1, {}},
      {"file title", Op::FileTitle, 1, {}},
      {"ticket file", Op::FileCreateDeleteOnClose, 1, {}},
      {"mapping", Op::MappingCreate, 1, {}},
      {"view", Op::MappingView, 1, {}},
      {"FaxSettings", Op::RegSetValue, 1, {}},
      {"FileTitle", Op::RegSetValue, 2, {"FaxSettings"}},
      {"MultiJob", Op::RegSetValue, 3, {"FaxSettings", "FileTitle"}},
      {"MultiJobCount", Op::RegSetValue, 4, {"FaxSettings", "FileTitle", "MultiJob"}},
      {"TaskName", Op::RegSetValue, 5, {"FaxSettings", "FileTitle", "MultiJob", "MultiJobCount"}},
      {"Lock", Op::RegSetValue, 6, {"FaxSettings", "FileTitle", "MultiJob", "MultiJobCount", "TaskName"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    TevHandle h = OpenFax(1);
    // The fault is set after the printer is open and the destination added, so the count covers
    // the writes of the lock and not those of the preparation.
    ASSERT_EQ(TevSender(h, 1, "123"), TEV_OK);
    tev::sim::FailNth(c.op, c.nth, 5);
    EXPECT_EQ(TevLock(h), TEV_ERR_LOCK_FAILED);
    // Cleared before the checks and the second lock, which both use the same simulated system.
    tev::sim::ClearFaults();
    ExpectNothingPublished("Fax 1");
    // "FaxSettings" is missing from this list on purpose of the check above: the lock takes it
    // back, so it must read as 0 or be gone. The other four values stay behind as far as they were
    // written. If the fourth write fails, FileTitle and MultiJob are there, MultiJobCount and
    // TaskName are not.
    for (const char* value : {"FileTitle", "MultiJob", "MultiJobCount", "TaskName"}) {
      // The names are character pointers, so they are compared by their text and not by their
      // address.
      bool expected = std::find_if(c.written.begin(), c.written.end(),
                                   [&](const char* w) { return std::strcmp(w, value) == 0; }) != c.written.end();
      EXPECT_EQ(tev::sim::GetRegValue(StorePath("Fax 1"), value).has_value(), expected) << value;
    }
    // The job is still pending as it was: the next lock publishes it.
    ASSERT_EQ(TevLock(h), TEV_OK);
    auto t = PublishedTicket("Fax 1");
    ASSERT_TRUE(t);
    // One record means that the failed lock neither dropped the destination nor added it a second
    // time.
    ASSERT_EQ(t->records.size(), 1u);
    EXPECT_EQ(t->records[0].Address, "123");
    EXPECT_EQ(TevUnlock(h), TEV_OK);
    CloseAll();
    CheckNoLeaks();
  }
}

TEST_F(CommitTest, MappingNameInUseIsNotPublished) {
  TevHandle h = OpenFax(1);
  // Windows still returns a handle when a mapping of that name exists, and only the last error
  // tells that it is an old one. The commit has to refuse such a handle, or it would write its
  // ticket into a mapping that belongs to someone else.
  tev::sim::PretendMappingExists(true);
  EXPECT_EQ(TevLock(h), TEV_ERR_LOCK_FAILED);
  tev::sim::PretendMappingExists(false);
  ExpectNothingPublished("Fax 1");
  // The refusal leaves the handle usable: once the name is free, the same lock succeeds without
  // any other call.
  EXPECT_EQ(TevLock(h), TEV_OK);
  EXPECT_EQ(TevUnlock(h), TEV_OK);
}

}  // namespace
