// Line types through the real DLL: the fake printers' data is published with
// SetPrinterData the way the fax driver does it, and TevGetLineType and
// TevLineType must follow it from one call to the next.
#include <cstdint>
#include <cstdio>
#include <string>

#include "printers.h"
#include "wine_test.h"
#include "tevapi.h"

using namespace tevwine;

namespace {

// Checks which line types the DLL offers for a printer, and which it accepts on an open context,
// while the printer's published data changes. Publish writes a case's four values, the DLL is
// called, and the mask it returns is compared with the expected one; Unpublish then puts the
// fallback values back. The groups share the printers, so what one leaves behind is what the next
// starts from. In the masks line type 8 is 0x0040, 10 is 0x0100 and 16 is 0x4000, that is bit n -
// 2, while 2 is 0x0002.
constexpr uint32_t kMachine = 0x0800 | 0x1000 | 0x2000;  // line types 13 to 15
// Wine's spooler cannot delete printer data, so "HWOption" is made
// unreadable instead: a text longer than the 4 bytes the library reads.
constexpr char kUnreadable[] = "not a number";

struct Published {
  // Signed and wider than the stored 32-bit value, so that -1 stays distinct from every HWOption a
  // case can ask for.
  int64_t hw = -1;  // -1: "HWOption" cannot be read
  uint32_t secure = 0;
  uint32_t mail = 0;
  uint32_t ipfax = 0;
};

bool Publish(const char* printer, const Published& p) {
  // Writes all four values on each call, so that nothing of an earlier case on the same printer
  // shows through. The &= does not short-circuit: after a failed write the others are still tried.
  bool ok = true;
  if (p.hw < 0)
    ok &= SetPrinterText(printer, "HWOption", kUnreadable);
  else
    ok &= SetPrinterDword(printer, "HWOption", static_cast<uint32_t>(p.hw));
  ok &= SetPrinterDword(printer, "SecureFlag", p.secure);
  ok &= SetPrinterDword(printer, "MailOption", p.mail);
  ok &= SetPrinterDword(printer, "IPFAXOption", p.ipfax);
  return ok;
}

// Leaves values that mean what absent ones mean: HWOption at the family's
// fallback, the others 0.
void Unpublish(const char* printer, uint32_t family) {
  const uint32_t hw = family == 1 || family == 8 || family == 32 ? 1 : 0;
  SetPrinterDword(printer, "HWOption", hw);
  for (const char* value : {"SecureFlag", "MailOption", "IPFAXOption"}) SetPrinterDword(printer, value, 0);
}

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", v);
  return text;
}

void LineTypeSets() {
  Group("TevGetLineType follows the printer data");
  // The expected masks add up from the published bits. HWOption 0x30 brings 0x0014 by rule A and
  // 0x0024 by rule B; with line type 1 that makes 0x0035, and families 3, 5 and 8192 add kMachine.
  // In IPFAXOption 0x2 and 0x4 count only together with 0x1: 3 gives 0x0400, 5 gives 0x0200, 2
  // gives nothing.
  struct Case {
    const char* what;
    const char* printer;
    Published data;
    uint32_t offered;
  } cases[] = {
      {"family 1 with HWOption unreadable", kFaxF1, {}, 0x0001},
      {"family 1 with HWOption 1", kFaxF1, {1}, 0x0001},
      {"family 1 never offers 8 and 9", kFaxF1, {0x7FF}, 0x001F},
      {"family 3 with HWOption unreadable", kFaxF3, {}, 0x0001 | kMachine},
      {"0x30: rules A and B", kFaxF3, {0x30}, 0x0035 | kMachine},
      {"0x70: rule A only", kFaxF3, {0x70}, 0x0015 | kMachine},
      {"0x20: rule B only", kFaxF3, {0x20}, 0x0025 | kMachine},
      {"0x200 adds 2 and 8", kFaxF3, {0x200}, 0x0043 | kMachine},
      {"mail on family 5", kFaxF5, {-1, 0, 1}, 0x0001 | 0x0100 | 0x4000 | kMachine},
      {"mail on family 8192 leaves out 16", kFaxF8192, {-1, 0, 1}, 0x0001 | 0x0100 | kMachine},
      {"IP fax 3: line type 12", kFaxF5, {-1, 0, 0, 3}, 0x0001 | 0x0400 | kMachine},
      {"IP fax 5: line type 11", kFaxF5, {-1, 0, 0, 5}, 0x0001 | 0x0200 | kMachine},
      {"IP fax 2 alone: neither", kFaxF5, {-1, 0, 0, 2}, 0x0001 | kMachine},
      {"SecureFlag 1 restricts nothing", kFaxF3, {0x200, 1, 1, 7}, 0x0043 | 0x0100 | 0x0200 | 0x0400 | 0x4000 | kMachine},
      {"SecureFlag 4: machine addresses only", kFaxF3, {0x7FF, 4, 1, 7}, kMachine},
      {"SecureFlag 5 on family 1: nothing", kFaxF1, {0x7FF, 5, 1, 7}, 0},
  };
  for (const Case& c : cases) {
    // Without its data a case would measure the values of the case before it, so a failed write is
    // reported and the DLL is not asked.
    if (!Publish(c.printer, c.data)) {
      Report(false, __FILE__, __LINE__, std::string(c.what) + ": SetPrinterData on " + c.printer);
      continue;
    }
    // Set anew for each case: a call that returns TEV_OK without storing a mask shows up as
    // 0xFFFFFFFF.
    int32_t set = -1;
    const int32_t rc = TevGetLineType(c.printer, &set);
    Report(rc == TEV_OK && static_cast<uint32_t>(set) == c.offered, __FILE__, __LINE__,
           std::string(c.what) + ": " + Hex(c.offered) + " (got rc " + std::to_string(rc) + ", " +
               Hex(static_cast<uint32_t>(set)) + ")");
  }
  Unpublish(kFaxF1, 1);
  Unpublish(kFaxF3, 3);
  Unpublish(kFaxF5, 5);
  Unpublish(kFaxF8192, 8192);

  Group("TevGetLineType refusals");
  int32_t out = 0x5A5A;
  WT_CHECK_EQ(TevGetLineType(nullptr, &out), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevGetLineType(kFaxF3, nullptr), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevGetLineType(kPlainPrinter, &out), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevGetLineType(kMissingPrinter, &out), TEV_ERR_PARAM);
  // Still the starting value: none of the three refused calls that were given &out wrote to it.
  WT_CHECK_EQ(out, 0x5A5A);
}

void LineTypeOfAContext() {
  Group("TevLineType reads the printer data anew at each call");
  // For family 3 this leaves HWOption at 0, so only line types 1 and 13 to 15 are open at the
  // start. The handle then stays open while the data changes.
  Unpublish(kFaxF3, 3);
  TevHandle h = TevOpenEx(kFaxF3);
  if (!WT_CHECK(h != nullptr)) return;

  WT_CHECK_EQ(TevLineType(h, 3), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevLineType(h, 1), TEV_OK);
  WT_CHECK_EQ(TevLineType(h, 2), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevLineType(h, 13), TEV_OK);

  WT_CHECK(SetPrinterDword(kFaxF3, "HWOption", 0x200));
  WT_CHECK_EQ(TevLineType(h, 2), TEV_OK);
  WT_CHECK_EQ(TevLineType(h, 8), TEV_OK);
  // Replaces 0x200 instead of adding to it, so line type 2 goes away again and 6 and 7 come in.
  WT_CHECK(SetPrinterDword(kFaxF3, "HWOption", 0x30));
  WT_CHECK_EQ(TevLineType(h, 2), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevLineType(h, 6), TEV_OK);
  WT_CHECK_EQ(TevLineType(h, 7), TEV_OK);

  WT_CHECK_EQ(TevLineType(h, 10), TEV_ERR_PARAM);
  WT_CHECK(SetPrinterDword(kFaxF3, "MailOption", 1));
  WT_CHECK_EQ(TevLineType(h, 10), TEV_OK);
  WT_CHECK_EQ(TevLineType(h, 16), TEV_OK);

  WT_CHECK_EQ(TevLineType(h, 12), TEV_ERR_PARAM);
  WT_CHECK(SetPrinterDword(kFaxF3, "IPFAXOption", 3));
  WT_CHECK_EQ(TevLineType(h, 12), TEV_OK);
  WT_CHECK_EQ(TevLineType(h, 11), TEV_ERR_PARAM);

  // MailOption is still 1 here, so the refusal of line type 10 below comes from SecureFlag alone.
  WT_CHECK(SetPrinterDword(kFaxF3, "SecureFlag", 4));
  WT_CHECK_EQ(TevLineType(h, 1), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevLineType(h, 10), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevLineType(h, 15), TEV_OK);
  WT_CHECK(SetPrinterDword(kFaxF3, "SecureFlag", 1));
  WT_CHECK_EQ(TevLineType(h, 1), TEV_OK);

  WT_CHECK_EQ(TevClose(h), TEV_OK);
  Unpublish(kFaxF3, 3);
}

void BasicSetters() {
  Group("basic setters through the exports");
  TevHandle h = TevOpenEx(kFaxF5);
  if (!WT_CHECK(h != nullptr)) return;
  WT_CHECK_EQ(TevCompress(h, 4), TEV_OK);
  WT_CHECK_EQ(TevCompress(h, 5), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevResolution(h, 3), TEV_OK);
  WT_CHECK_EQ(TevHowToSend(h, 0), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevTTI(h, 2), TEV_OK);
  WT_CHECK_EQ(TevDuplicate(h, 3), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevStartTime(h, 1, 2359), TEV_OK);
  WT_CHECK_EQ(TevStartTime(h, 1, 1260), TEV_ERR_PARAM);
  // With 0 as the second argument the time is not looked at; with 1 it is read as HHMM, which is
  // why 1260 fails on its minutes.
  WT_CHECK_EQ(TevStartTime(h, 0, 0xFFFFFFFFu), TEV_OK);
  WT_CHECK_EQ(TevStartTime(h, 2, 1200), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevClose(h), TEV_OK);
  // The closed handle is told from a bad argument: the value 1 is not what is refused here.
  WT_CHECK_EQ(TevCompress(h, 1), TEV_ERR_HANDLE);
  WT_CHECK_EQ(TevStartTime(nullptr, 1, 1200), TEV_ERR_HANDLE);
}

}  // namespace

int main() {
  LineTypeSets();
  LineTypeOfAContext();
  BasicSetters();
  return Finish();
}
