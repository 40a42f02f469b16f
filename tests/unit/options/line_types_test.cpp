// Which line types a printer offers: TevGetLineType's set and TevLineType's
// acceptance, driven by the family, HwOptions and the published capability
// values.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/context.h"
#include "contract/numbers.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"
#include "tevapi.h"
#include "ticket/line_types.h"

namespace sim = tev::sim;
using tevtest::SimTest;

namespace {

// LineTypeSet bits.
constexpr uint32_t L1 = 0x0001, L2 = 0x0002, L4 = 0x0004, L5 = 0x0008, L6 = 0x0010, L7 = 0x0020, L8 = 0x0040,
                   L9 = 0x0080, L10 = 0x0100, L11 = 0x0200, L12 = 0x0400, L13 = 0x0800, L14 = 0x1000,
                   L15 = 0x2000, L16 = 0x4000;
// The three machine-address line types, 0x0800 | 0x1000 | 0x2000 = 0x3800. They depend on the
// family and not on HWOption.
constexpr uint32_t kMachine = L13 | L14 | L15;
// Bits 0 to 10 all set. This includes 0x40, which rules out line type 7, so no row with this value
// expects L7.
constexpr uint32_t kAllHw = 0x7FF;

// Values left out of a row are 0 and are still published as 0. Only HWOption can be truly absent,
// which is not the same as 0: the family's default then applies.
struct Printer {
  const char* what;
  uint16_t family;
  std::optional<uint32_t> hw;  // "HWOption"; nullopt: not published
  uint32_t secure = 0;
  uint32_t mail = 0;
  uint32_t ipfax = 0;
};

struct Case {
  Printer printer;
  uint32_t offered;
};

// Each row gives a printer and the exact set expected, so an extra bit fails as surely as a
// missing one. In the rows for HWOption, rule A stands for line type 6 and rule B for 7: 0x30
// gives both, and adding 0x40 to make 0x70 takes 7 away. For IP fax, 3 gives line type 12, 5 gives
// 11, 7 gives both and 2 gives neither. "Family 2 with everything" adds up to 0x4703.
const Case kCases[] = {
    {{"family 1 without HWOption: line type 1 only", 1, std::nullopt}, L1},
    {{"families 1 and 8 never offer 8 and 9", 1, kAllHw}, L1 | L2 | L4 | L5 | L6},
    {{"family 8 like family 1", 8, kAllHw}, L1 | L2 | L4 | L5 | L6},
    {{"family 32 offers 8 with 0x200, no machine address", 32, kAllHw}, L1 | L2 | L4 | L5 | L6 | L8},
    {{"family 2 with 0x200", 2, 0x200}, L1 | L2},
    {{"family 2 with everything", 2, kAllHw, 0, 1, 7}, L1 | L2 | L10 | L11 | L12 | L16},
    {{"family 4 with 0x400 offers 9", 4, kAllHw}, L1 | L2 | L4 | L5 | L6 | L8 | L9},
    {{"family 4 without 0x400", 4, 0x3FF}, L1 | L2 | L4 | L5 | L6 | L8},
    {{"family 3 with every dial bit", 3, kAllHw}, L1 | L2 | L4 | L5 | L6 | L8 | kMachine},
    {{"family 3 without HWOption", 3, std::nullopt}, L1 | kMachine},
    {{"0x30: rules A and B", 3, 0x30}, L1 | L4 | L6 | L7 | kMachine},
    {{"0x70: rule A only", 3, 0x70}, L1 | L4 | L6 | kMachine},
    {{"0x20: rule B only", 3, 0x20}, L1 | L4 | L7 | kMachine},
    {{"0x80: 5 and rule B", 3, 0x80}, L1 | L5 | L7 | kMachine},
    {{"0x180: 5, rules A and B", 3, 0x180}, L1 | L5 | L6 | L7 | kMachine},
    {{"0x90: 5, rules A and B", 3, 0x90}, L1 | L5 | L6 | L7 | kMachine},
    {{"0x10 alone: neither rule", 3, 0x10}, L1 | kMachine},
    {{"0x200 on family 64: 2 and 8", 64, 0x200}, L1 | L2 | L8},
    {{"family 6 has line type 1 as its only dial type", 6, kAllHw}, L1 | kMachine},
    {{"family 1024: no machine address", 1024, kAllHw, 0, 1, 7}, L1 | L10 | L11 | L12 | L16},
    {{"family 5 with mail", 5, std::nullopt, 0, 1}, L1 | L10 | L16 | kMachine},
    {{"family 8192 with mail leaves out 16", 8192, std::nullopt, 0, 1}, L1 | L10 | kMachine},
    {{"IP fax 3: line type 12", 5, std::nullopt, 0, 0, 3}, L1 | L12 | kMachine},
    {{"IP fax 5: line type 11", 5, std::nullopt, 0, 0, 5}, L1 | L11 | kMachine},
    {{"IP fax 2: neither", 5, std::nullopt, 0, 0, 2}, L1 | kMachine},
    {{"authentication alone restricts nothing", 5, kAllHw, 1, 1, 7}, L1 | L2 | L4 | L5 | L6 | L8 | L10 | L11 | L12 | L16 | kMachine},
    {{"direct addresses restricted: 13 to 15 only", 5, kAllHw, 4, 1, 7}, kMachine},
    {{"SecureFlag 5 restricts too", 11, kAllHw, 5, 1, 7}, kMachine},
    {{"restricted on a family without machine addresses", 1, kAllHw, 4, 1, 7}, 0},
    {{"restricted on family 2048", 2048, std::nullopt, 0xFFFFFFFF, 1, 7}, 0},
};

class LineTypes : public SimTest {
 protected:
  // The what text doubles as the printer's name. All rows of the table live in one simulated
  // machine, so the texts must differ from each other.
  std::string Add(const Printer& p) {
    const std::string name = AddFaxPrinter(p.family, p.what);
    if (p.hw) sim::SetPrinterDword(name, "HWOption", *p.hw);
    sim::SetPrinterDword(name, "SecureFlag", p.secure);
    sim::SetPrinterDword(name, "MailOption", p.mail);
    sim::SetPrinterDword(name, "IPFAXOption", p.ipfax);
    return name;
  }
  // Opens a context on a printer added before.
  TevHandle Open(const std::string& name) {
    TevHandle h = TevOpenEx(name.c_str());
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // Callers have to deal with a null handle.
    EXPECT_NE(h, nullptr) << name;
    if (h) opened_.push_back(h);
    return h;
  }
};

TEST_F(LineTypes, GetLineTypeAndLineTypeAgree) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.printer.what);
    const std::string name = Add(c.printer);

    int32_t set = -1;
    ASSERT_EQ(TevGetLineType(name.c_str(), &set), TEV_OK);
    EXPECT_EQ(static_cast<uint32_t>(set), c.offered) << std::hex << "got 0x" << set;
    EXPECT_EQ(sim::OpenPrinterHandles(name), 0) << "the query closes its printer";

    // TevLineType accepts exactly the offered line types.
    TevHandle h = Open(name);
    ASSERT_NE(h, nullptr);
    for (int32_t lt = -1; lt <= 18; ++lt) {
      const bool offered = (c.offered & tev::contract::LineTypeBit(lt)) != 0;
      int32_t before;
      {
        tev::base::ContextLock ctx(h);
        before = ctx->LineType;
      }
      EXPECT_EQ(TevLineType(h, lt), offered ? TEV_OK : TEV_ERR_PARAM) << "line type " << lt;
      tev::base::ContextLock ctx(h);
      EXPECT_EQ(ctx->LineType, offered ? lt : before) << "line type " << lt;
    }
  }
}

TEST_F(LineTypes, LineTypeThreeIsNeverOfferedAndSetsUseOnlyTheirBits) {
  for (uint16_t family : tevtest::kAllFamilies) {
    // SecureFlag stays 0 while the other values have every bit set, because a restriction would
    // remove line types and weaken the check.
    Printer p{"", family, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0xFFFFFFFF};
    const std::string name = "All bits " + std::to_string(family);
    // Printer keeps only the pointer, so name has to outlive p.
    p.what = name.c_str();
    Add(p);
    int32_t set = 0;
    ASSERT_EQ(TevGetLineType(name.c_str(), &set), TEV_OK);
    // Sixteen line types without number 3 make fifteen bits, 0x0001 to 0x4000, so nothing may
    // appear above 0x7FFF.
    EXPECT_EQ(static_cast<uint32_t>(set) & ~0x7FFFu, 0u) << family;
    EXPECT_NE(set & L1, 0) << "line type 1 on every family, family " << family;
    TevHandle h = Open(name);
    EXPECT_EQ(TevLineType(h, 3), TEV_ERR_PARAM) << family;
  }
}

// The context is opened once, before all the changes. A capability value remembered from the time
// of opening would fail every step after the first.
TEST_F(LineTypes, CapabilityChangesCountFromTheNextCall) {
  const std::string name = AddFaxPrinter(5);
  TevHandle h = Open(name);
  EXPECT_EQ(TevLineType(h, 10), TEV_ERR_PARAM);
  sim::SetPrinterDword(name, "MailOption", 1);
  EXPECT_EQ(TevLineType(h, 10), TEV_OK);
  sim::SetPrinterDword(name, "SecureFlag", 4);
  EXPECT_EQ(TevLineType(h, 1), TEV_ERR_PARAM);
  EXPECT_EQ(TevLineType(h, 15), TEV_OK);
  // Removes the value instead of setting it to 0, which shows that a missing SecureFlag restricts
  // nothing.
  sim::ClearPrinterData(name, "SecureFlag");
  EXPECT_EQ(TevLineType(h, 1), TEV_OK);
}

TEST_F(LineTypes, GetLineTypeRefusals) {
  sim::AddPrinter("Plain Laser", "Some Laser Driver");
  const std::string fax = AddFaxPrinter(3);
  // This local Case hides the table's Case inside this test.
  struct Case {
    const char* what;
    const char* name;
    bool with_output;
  } cases[] = {
      {"null name", nullptr, true},
      {"null output", fax.c_str(), false},
      {"no such printer", "Nobody", true},
      {"unsupported driver", "Plain Laser", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A recognisable start value, so that any write to the output on a refused call is noticed.
    int32_t out = 0x5A5A;
    EXPECT_EQ(TevGetLineType(c.name, c.with_output ? &out : nullptr), TEV_ERR_PARAM);
    EXPECT_EQ(out, 0x5A5A) << "output written only on success";
    // Both printers are checked after every row, so a handle left open on any refusal path is
    // found.
    EXPECT_EQ(sim::OpenPrinterHandles("Plain Laser"), 0);
    EXPECT_EQ(sim::OpenPrinterHandles(fax), 0);
  }
}

TEST_F(LineTypes, GetLineTypeWhenPrinterDataCannotBeRead) {
  // Every read fails: HWOption falls back to the family default (1 for
  // family 8), the others count as 0.
  const std::string name = AddFaxPrinter(8);
  sim::SetPrinterDword(name, "HWOption", kAllHw);
  sim::SetPrinterDword(name, "MailOption", 1);
  // Fails every read from the first one on. With the values readable, this printer would offer 1,
  // 2, 4, 5, 6 and nothing for mail; here only line type 1 may remain, and the call still
  // succeeds.
  sim::FailFrom(sim::Op::PrinterGetData, 1, 5);
  int32_t set = 0;
  EXPECT_EQ(TevGetLineType(name.c_str(), &set), TEV_OK);
  EXPECT_EQ(set, static_cast<int32_t>(L1));
}

TEST_F(LineTypes, FamilyValuesOutsideTheMatrix) {
  // No dial line type, but the machine-address ones.
  for (uint16_t family : {0, 7, 12, 16, 4096, 65535}) {
    SCOPED_TRACE(family);
    for (int32_t lt = 1; lt <= 9; ++lt) EXPECT_FALSE(tev::ticket::DialLineTypeAvailable(lt, family, 0xFFFFFFFF)) << lt;
    for (int32_t lt : {13, 14, 15}) EXPECT_TRUE(tev::ticket::MachineAddressLineTypeAvailable(lt, family)) << lt;
    for (int32_t lt : {0, 12, 16}) EXPECT_FALSE(tev::ticket::MachineAddressLineTypeAvailable(lt, family)) << lt;
  }
}

}  // namespace
