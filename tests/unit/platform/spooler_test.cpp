// Printers, printer data and device contexts.
#include <cstring>
#include <vector>

#include "machine.h"

namespace simtest {
namespace {

using Spooler = Machine;

TEST_F(Spooler, OpenFindsPrintersIgnoringCase) {
  sim::AddPrinter("Fax 1", "KOVRA Fax");
  os::Handle a = os::PrinterOpen("FAX 1", os::kPrinterAccessUse);
  os::Handle b = os::PrinterOpen("fax 1", 0);
  ASSERT_TRUE(a && b);
  // This counts the handles of one printer, while Live counts printer handles as a whole.
  EXPECT_EQ(sim::OpenPrinterHandles("Fax 1"), 2);
  EXPECT_EQ(sim::Live(sim::Resource::Printer), 2);
  EXPECT_EQ(os::PrinterOpen("Fax 2", 0), nullptr);
  // 1801 is the Windows error for an invalid printer name.
  EXPECT_EQ(os::LastError(), 1801u);
  EXPECT_TRUE(os::PrinterClose(a));
  EXPECT_FALSE(os::PrinterClose(a)) << "closed twice";
  os::PrinterClose(b);
  EXPECT_EQ(sim::OpenPrinterHandles("Fax 1"), 0);
}

TEST_F(Spooler, Info2AsksForItsSizeAndCarriesTheDriverName) {
  sim::AddPrinter("Fax 1", "KOVRA Test Fax Driver 05");
  os::Handle p = os::PrinterOpen("Fax 1", 0);
  uint32_t needed = 0;
  // The usual two-step query: a call without a buffer fails with 122, insufficient buffer, but
  // reports the size to allocate.
  EXPECT_FALSE(os::PrinterGetInfo2(p, nullptr, 0, &needed));
  EXPECT_EQ(os::LastError(), 122u);
  ASSERT_GT(needed, 0u);
  // One byte less than needed marks the exact limit, and the size has to be reported again.
  std::vector<uint8_t> small(needed - 1);
  uint32_t again = 0;
  EXPECT_FALSE(os::PrinterGetInfo2(p, small.data(), needed - 1, &again));
  EXPECT_EQ(os::LastError(), 122u);
  EXPECT_EQ(again, needed);
  std::vector<uint8_t> info(needed);
  ASSERT_TRUE(os::PrinterGetInfo2(p, info.data(), needed, &again));
  EXPECT_STREQ(os::PrinterInfo2DriverName(info.data()), "KOVRA Test Fax Driver 05");
  os::PrinterClose(p);
}

TEST_F(Spooler, RemovedPrinterLeavesItsHandlesInvalid) {
  sim::AddPrinter("Fax 1", "D");
  os::Handle p = os::PrinterOpen("Fax 1", 0);
  sim::RemovePrinter("Fax 1");
  uint32_t needed = 0;
  // Once its printer is gone the handle is refused with 6, yet closing it still succeeds, so its
  // owner can clean up as usual.
  EXPECT_FALSE(os::PrinterGetInfo2(p, nullptr, 0, &needed));
  EXPECT_EQ(os::LastError(), 6u);
  EXPECT_TRUE(os::PrinterClose(p));
}

TEST_F(Spooler, PrinterDataDwordsAndTexts) {
  sim::AddPrinter("Fax 1", "D");
  sim::SetPrinterDword("Fax 1", "HWOption", 0x12345678);
  sim::SetPrinterText("Fax 1", "CoverPageName0", "cover.cov");
  os::Handle p = os::PrinterOpen("Fax 1", 0);
  // needed is the stored size whether or not the data fits. "cover.cov" has nine characters and a
  // terminator, so 9 bytes of room are one short of 10. A missing name reports 0.
  struct Case {
    const char* name;
    uint32_t room;
    uint32_t result;
    uint32_t needed;
  } cases[] = {
      {"hwoption", 4, 0, 4},
      {"HWOption", 3, os::kErrorMoreData, 4},
      {"CoverPageName0", 64, 0, 10},
      {"CoverPageName0", 9, os::kErrorMoreData, 10},
      {"SecureFlag", 4, os::kErrorFileNotFound, 0},
  };
  for (const Case& c : cases) {
    uint8_t buf[64] = {};
    uint32_t needed = 0;
    EXPECT_EQ(os::PrinterGetData(p, c.name, buf, c.room, &needed), c.result) << c.name << " " << c.room;
    EXPECT_EQ(needed, c.needed) << c.name << " " << c.room;
  }
  // The table compares only codes and sizes; the contents are checked from here on.
  uint32_t v = 0, needed = 0;
  os::PrinterGetData(p, "HWOption", &v, 4, &needed);
  EXPECT_EQ(v, 0x12345678u);
  char text[16];
  os::PrinterGetData(p, "CoverPageName0", text, sizeof text, &needed);
  EXPECT_STREQ(text, "cover.cov");
  sim::ClearPrinterData("Fax 1", "HWOption");
  EXPECT_EQ(os::PrinterGetData(p, "HWOption", &v, 4, &needed), os::kErrorFileNotFound);
  os::PrinterClose(p);
}

TEST_F(Spooler, DevModeSizeIsSettable) {
  sim::AddPrinter("Fax 1", "D");
  os::Handle p = os::PrinterOpen("Fax 1", 0);
  // 1024 is what the simulator answers until a test sets something else; a negative size stands
  // for failure.
  EXPECT_EQ(os::PrinterDevModeSize(p, "Fax 1"), 1024);
  sim::SetDevModeSize("Fax 1", -1);
  EXPECT_LT(os::PrinterDevModeSize(p, "Fax 1"), 0);
  os::PrinterClose(p);
}

using Gdi = Machine;

TEST_F(Gdi, DeviceContextsRecordWhatTheyAreSent) {
  sim::AddPrinter("Fax 1", "D");
  EXPECT_EQ(os::DcCreate("Nobody"), nullptr);
  os::Handle dc = os::DcCreate("fax 1");
  ASSERT_NE(dc, nullptr);
  // The zero in second place shows that the length comes from the count argument and not from a
  // terminator.
  const char data[] = {'\x02', '\x00', 'M', 'J'};
  EXPECT_EQ(os::DcEscape(dc, os::kEscapePassthrough, 4, data), -1) << "default: no pass-through";
  // The result is returned as set, not worked out from the data: the next call sends 2 bytes and
  // still gets 4.
  sim::SetEscapeResult(4);
  EXPECT_EQ(os::DcEscape(dc, os::kEscapePassthrough, 2, data), 4);
  int job = os::DcStartDoc(dc, "Multi-job end");
  EXPECT_GT(job, 0);
  EXPECT_LE(os::DcStartDoc(dc, "again"), 0) << "one document at a time";
  EXPECT_GT(os::DcEndDoc(dc), 0);
  EXPECT_LE(os::DcEndDoc(dc), 0) << "no document open";
  EXPECT_TRUE(os::DcDelete(dc));
  // The records outlive DcDelete, so they can be read after the context is gone. The failed
  // DcCreate for "Nobody" left no entry.
  const auto& dcs = sim::DeviceContexts();
  ASSERT_EQ(dcs.size(), 1u);
  // The printer's name as it was added, not the "fax 1" used to create the context.
  EXPECT_EQ(dcs[0].printer, "Fax 1");
  // The pass-through that returned -1 is recorded as well.
  ASSERT_EQ(dcs[0].escapes.size(), 2u);
  EXPECT_EQ(dcs[0].escapes[0].first, 19);
  EXPECT_EQ(dcs[0].escapes[0].second, std::string(data, 4));
  EXPECT_EQ(dcs[0].escapes[1].second, std::string(data, 2));
  // The refused second document is not listed, and the refused second DcEndDoc is not counted
  // below.
  EXPECT_EQ(dcs[0].documents, std::vector<std::string>{"Multi-job end"});
  EXPECT_EQ(dcs[0].end_docs, 1);
  EXPECT_TRUE(dcs[0].deleted);
}

}  // namespace
}  // namespace simtest
