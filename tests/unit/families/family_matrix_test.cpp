// The family matrix and the capability values the driver publishes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/family.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"

namespace sim = tev::sim;
using tevtest::SimTest;

namespace {

// Checks the rules that depend on a printer's family and the option values read from its printer
// data. Each test adds a simulated printer and opens it with PrinterQuery, which supplies the
// family and the handle that the rules take; the query has to stay in scope while the handle is
// used. Most tests then change the printer data under that open handle, so a rule that remembered
// an earlier value would fail. The last test covers the query itself: what it opens and when it
// closes.
constexpr int kByHw = 0;  // 100/200/500 by HwOptions
// HwBit0 marks the families whose mail notification hangs on bit 0 of HWOption; No and Yes hold
// whatever that value is.
enum class Mail { No, HwBit0, Yes };
// One-letter names keep the tables in columns; the line-type table further down uses them too.
constexpr bool y = true, n = false;

// The rows are filled by position, so the field order is the column order. Swapping two of the
// bool fields would still compile and would test the wrong rule.
struct MatrixRow {
  uint16_t family;
  int max_destinations;
  Mail mail_notification;
  bool sender_info, print_notification, pin_code, long_user_code, cover_page_file, save_as_file, track_id,
      short_box_password, restricted_auth_name;
};

// The reference matrix of the driver documentation, row by row.
constexpr MatrixRow kMatrix[] = {
    // fam  max     mail        sndr prnt pin long cover save track short auth
    {1, kByHw, Mail::No, n, n, n, n, n, n, n, y, n},
    {2, 100, Mail::No, n, n, n, y, n, n, n, y, n},
    {3, 500, Mail::Yes, y, y, n, n, y, y, y, n, n},
    {4, 100, Mail::No, n, n, n, y, y, n, n, y, n},
    {5, 500, Mail::Yes, y, y, y, n, y, y, y, n, n},
    {6, 300, Mail::HwBit0, y, y, y, n, y, y, y, n, n},
    {8, kByHw, Mail::No, n, n, n, n, n, n, n, y, n},
    {9, 300, Mail::Yes, y, y, y, n, y, y, y, n, n},
    {10, 300, Mail::Yes, y, y, y, n, y, y, y, n, n},
    {11, 500, Mail::Yes, y, y, y, n, y, y, y, n, n},
    {13, 300, Mail::HwBit0, y, y, y, n, y, y, y, n, n},
    {14, 300, Mail::Yes, y, y, y, n, y, y, y, n, n},
    {15, 500, Mail::Yes, y, y, y, n, y, y, y, n, n},
    {17, 500, Mail::Yes, y, y, y, n, y, y, y, n, n},
    {32, kByHw, Mail::No, n, n, n, n, n, n, y, y, n},
    {64, 500, Mail::No, n, n, n, n, y, y, y, y, n},
    {128, 100, Mail::No, n, n, n, y, y, y, y, y, n},
    {256, 100, Mail::No, n, n, n, y, y, y, y, y, n},
    {1024, 300, Mail::No, n, n, n, n, y, y, y, y, n},
    {2048, 300, Mail::No, n, n, n, n, y, y, y, y, n},
    {8192, 500, Mail::Yes, y, n, n, n, y, y, y, n, y},
};

class Families : public SimTest {};

TEST_F(Families, EveryFamilyAgainstEveryRule) {
  // Compares the counts only: it catches a family added to one list and not the other, but not two
  // lists of equal length with different members.
  static_assert(std::size(kMatrix) == std::size(tevtest::kAllFamilies));
  for (const MatrixRow& row : kMatrix) {
    SCOPED_TRACE("family " + std::to_string(row.family));
    const std::string printer = AddFaxPrinter(row.family);
    tev::base::PrinterQuery query(printer.c_str());
    ASSERT_TRUE(query);
    // Stops here on a wrong family, because every check below compares the row with rules asked
    // for that family.
    ASSERT_EQ(query.family(), row.family);
    const uint16_t f = row.family;

    EXPECT_EQ(tev::base::IsSenderInfoFamily(f), row.sender_info);
    EXPECT_EQ(tev::base::IsPrintNotificationFamily(f), row.print_notification);
    EXPECT_EQ(tev::base::IsPinCodeFamily(f), row.pin_code);
    EXPECT_EQ(tev::base::IsLongUserCodeFamily(f), row.long_user_code);
    EXPECT_EQ(tev::base::IsCoverPageFileFamily(f), row.cover_page_file);
    EXPECT_EQ(tev::base::IsSaveAsFileFamily(f), row.save_as_file);
    EXPECT_EQ(tev::base::IsTrackIdFamily(f), row.track_id);
    EXPECT_EQ(tev::base::IsShortBoxPasswordFamily(f), row.short_box_password);
    EXPECT_EQ(tev::base::IsRestrictedAuthNameFamily(f), row.restricted_auth_name);

    // The HwOptions-driven rules, with bit 0 and bits 1-2 clear and then set;
    // the data is changed under an open printer handle, so this also shows
    // that nothing is cached.
    for (uint32_t hw : {0u, 1u, 6u, 7u}) {
      SCOPED_TRACE("HWOption " + std::to_string(hw));
      sim::SetPrinterDword(printer, "HWOption", hw);
      int max = row.max_destinations;
      // The loop's values have bits 1 and 2 both clear or both set, so only 100 and 500 occur
      // here; 200 needs bit 1 alone and is covered in the test of the HwOptions families.
      if (max == kByHw) max = (hw & 6) == 6 ? 500 : 100;
      EXPECT_EQ(tev::base::MaxDestinations(query.printer(), f), max);
      // For an HwBit0 row this gives true at 1 and 7 and false at 0 and 6, so bits 1 and 2 are
      // shown to have no say in it.
      bool mail = row.mail_notification == Mail::Yes || (row.mail_notification == Mail::HwBit0 && (hw & 1));
      EXPECT_EQ(tev::base::MailNotificationAvailable(query.printer(), f), mail);
    }
  }
}

TEST_F(Families, HwOptionsFallsBackToTheFamilyDefault) {
  for (uint16_t family : tevtest::kAllFamilies) {
    SCOPED_TRACE("family " + std::to_string(family));
    const std::string printer = AddFaxPrinter(family);
    tev::base::PrinterQuery query(printer.c_str());
    ASSERT_TRUE(query);
    // The default of 1 sets bit 0 only. Bits 1 and 2 stay clear, which is why these families allow
    // 100 destinations when nothing is published.
    const uint32_t fallback = family == 1 || family == 8 || family == 32 ? 1 : 0;
    EXPECT_EQ(tev::base::HwOptions(query.printer(), family), fallback) << "no printer data";

    // Tells "absent" from "zero": for families 1, 8 and 32 a mix-up would give 1 here.
    sim::SetPrinterDword(printer, "HWOption", 0);
    EXPECT_EQ(tev::base::HwOptions(query.printer(), family), 0u) << "a published 0 is 0, not the default";
    // Uses the upper half as well, so a value cut to 16 bits would show.
    sim::SetPrinterDword(printer, "HWOption", 0xABCD1234);
    EXPECT_EQ(tev::base::HwOptions(query.printer(), family), 0xABCD1234u);

    // The printer still holds 0xABCD1234 at this point; a failed read must give the family default
    // and not the number read just before.
    sim::FailNth(sim::Op::PrinterGetData, 1, 5);
    EXPECT_EQ(tev::base::HwOptions(query.printer(), family), fallback) << "a failed read";
    sim::ClearFaults();
  }
}

TEST_F(Families, MaxDestinationsOfTheHwOptionsFamilies) {
  struct Case {
    std::optional<uint32_t> hw;
    // Only bits 1 and 2 count: 6 gives 500, 2 gives 200, and 4 alone stays at 100. 0xFFFFFFFF & 6
    // is 6, so 500; 0xFFFFFFF9 & 6 is 0, so 100 despite all the other bits.
    int max;
  } cases[] = {{std::nullopt, 100}, {6, 500}, {2, 200}, {4, 100}, {0, 100}, {0xFFFFFFFF, 500}, {0xFFFFFFF9, 100}};
  for (uint16_t family : {1, 8, 32}) {
    const std::string printer = AddFaxPrinter(family);
    tev::base::PrinterQuery query(printer.c_str());
    ASSERT_TRUE(query);
    for (const Case& c : cases) {
      SCOPED_TRACE("family " + std::to_string(family) + " HWOption " + (c.hw ? std::to_string(*c.hw) : "missing"));
      // The rows share one printer, so a row without a value has to remove it and cannot rely on
      // the printer being new.
      if (c.hw)
        sim::SetPrinterDword(printer, "HWOption", *c.hw);
      else
        sim::ClearPrinterData(printer, "HWOption");
      EXPECT_EQ(tev::base::MaxDestinations(query.printer(), family), c.max);
    }
  }
}

TEST_F(Families, CapabilityReadersTakeFourBytesAnewAndZeroWhenUnreadable) {
  struct Reader {
    const char* value;
    // The readers have the same signature, so one loop puts all of them through the same steps.
    uint32_t (*read)(tev::os::Handle);
  } readers[] = {{"SecureFlag", tev::base::ReadSecureFlag},
                 {"MailOption", tev::base::ReadMailOption},
                 {"IPFAXOption", tev::base::ReadIpFaxOption},
                 {"PinCodeOption", tev::base::ReadPinCodeOption}};
  const std::string printer = AddFaxPrinter(5);
  tev::base::PrinterQuery query(printer.c_str());
  ASSERT_TRUE(query);
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.value);
    EXPECT_EQ(r.read(query.printer()), 0u) << "missing";
    sim::SetPrinterDword(printer, r.value, 3);
    EXPECT_EQ(r.read(query.printer()), 3u);
    // The top bit is set to show that the full unsigned range comes through.
    sim::SetPrinterDword(printer, r.value, 0x80000001);
    EXPECT_EQ(r.read(query.printer()), 0x80000001u) << "changed under an open handle";
    // The type is not asked for: four bytes of text read as a number.
    sim::SetPrinterText(printer, r.value, "abc");
    // "abc" and its terminator are the bytes 61 62 63 00, which read as a little-endian number
    // give 0x00636261.
    EXPECT_EQ(r.read(query.printer()), 0x00636261u);
    sim::SetPrinterText(printer, r.value, "longer than four bytes");
    // Text that is too long gives 0 as a whole; its first four bytes are not used.
    EXPECT_EQ(r.read(query.printer()), 0u) << "does not fit 4 bytes";
    sim::SetPrinterDword(printer, r.value, 7);
    sim::FailNth(sim::Op::PrinterGetData, 1, 5);
    EXPECT_EQ(r.read(query.printer()), 0u) << "failed read";
    // The fault hits one read only. The 7 comes back without ClearFaults, so the failure has not
    // been remembered either.
    EXPECT_EQ(r.read(query.printer()), 7u) << "next read";
    EXPECT_EQ(r.read(nullptr), 0u) << "no printer handle";
    sim::ClearPrinterData(printer, r.value);
  }
}

TEST_F(Families, MailAndIpFaxLineTypes) {
  struct Case {
    const char* what;
    uint16_t family;
    uint32_t mail_option;
    uint32_t ipfax_option;
    // The expected answers for line types 10, 16, 11 and 12, in that order. Mail needs bit 0 of
    // MailOption, and family 8192 never gets 16. IP fax needs bit 0 together with bit 1 for 12 or
    // bit 2 for 11: 3 offers 12, 5 offers 11, and 6 offers nothing as bit 0 is clear.
    bool lt10, lt16, lt11, lt12;
  } cases[] = {
      {"nothing published", 5, 0, 0, n, n, n, n},
      {"mail on family 5", 5, 1, 0, y, y, n, n},
      {"mail on family 8192 leaves out 16", 8192, 1, 0, y, n, n, n},
      {"mail bit 0 clear", 5, 0xFFFFFFFE, 0, n, n, n, n},
      {"mail on a family without mail notification", 1, 1, 0, y, y, n, n},
      {"IP fax 3 offers 12", 5, 0, 3, n, n, n, y},
      {"IP fax 5 offers 11", 5, 0, 5, n, n, y, n},
      {"IP fax 7 offers both", 5, 0, 7, n, n, y, y},
      {"IP fax 2 alone offers neither", 5, 0, 2, n, n, n, n},
      {"IP fax 6 lacks bit 0", 5, 0, 6, n, n, n, n},
      {"IP fax 1 names no line type", 5, 0, 1, n, n, n, n},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Family 5 occurs in many rows, so the row's text goes into the printer name to keep the
    // printers apart.
    const std::string printer = AddFaxPrinter(c.family, std::string("P ") + c.what);
    sim::SetPrinterDword(printer, "MailOption", c.mail_option);
    sim::SetPrinterDword(printer, "IPFAXOption", c.ipfax_option);
    tev::base::PrinterQuery query(printer.c_str());
    ASSERT_TRUE(query);
    EXPECT_EQ(tev::base::MailLineTypeAvailable(query.printer(), 10, c.family), c.lt10);
    EXPECT_EQ(tev::base::MailLineTypeAvailable(query.printer(), 16, c.family), c.lt16);
    EXPECT_EQ(tev::base::IpFaxLineTypeAvailable(query.printer(), 11), c.lt11);
    EXPECT_EQ(tev::base::IpFaxLineTypeAvailable(query.printer(), 12), c.lt12);
    // No other line type is a mail or IP-fax line type, whatever is published.
    sim::SetPrinterDword(printer, "MailOption", 0xFFFFFFFF);
    // With all bits set in both values, a refusal below can only come from the line type. Each
    // list also holds types of the other kind, and -10 and -11 show that the sign is not dropped.
    sim::SetPrinterDword(printer, "IPFAXOption", 0xFFFFFFFF);
    for (int32_t lt : {0, 1, 3, 9, 11, 12, 13, 14, 15, 17, -10})
      EXPECT_FALSE(tev::base::MailLineTypeAvailable(query.printer(), lt, c.family)) << lt;
    for (int32_t lt : {0, 1, 3, 9, 10, 13, 16, 17, -11})
      EXPECT_FALSE(tev::base::IpFaxLineTypeAvailable(query.printer(), lt)) << lt;
  }
}

TEST_F(Families, PrinterQueryOpensOnlySupportedPrintersAndClosesThem) {
  // This printer exists but has a foreign driver, so it is refused for another reason than the
  // missing name and the null below.
  sim::AddPrinter("Plain Laser", "Some Laser Driver");
  const std::string fax = AddFaxPrinter(2048);
  {
    tev::base::PrinterQuery plain("Plain Laser");
    EXPECT_FALSE(plain);
    // Checked while the refused query is still in scope: it must not keep a handle until its
    // destructor runs.
    EXPECT_EQ(sim::OpenPrinterHandles("Plain Laser"), 0);
    tev::base::PrinterQuery missing("No Such Printer");
    EXPECT_FALSE(missing);
    tev::base::PrinterQuery none(nullptr);
    EXPECT_FALSE(none);

    tev::base::PrinterQuery query(fax.c_str());
    ASSERT_TRUE(query);
    EXPECT_EQ(query.family(), 2048);
    EXPECT_EQ(sim::OpenPrinterHandles(fax), 1);
  }
  // The inner block has ended the query's life, so the count drops from 1 to 0 through the
  // destructor alone.
  EXPECT_EQ(sim::OpenPrinterHandles(fax), 0);
}

}  // namespace
