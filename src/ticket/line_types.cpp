// Which line types a printer offers, from its family and capability values.
#include "ticket/line_types.h"

#include "base/family.h"
#include "contract/numbers.h"

namespace tev::ticket {
namespace {

// What a dial line type asks of the HwOptions word.
enum class Needs : uint8_t { Never, Always, Bit200, Bit20, Bit80, Bit400, RuleA, RuleB };

// Requires every bit of the mask, while Lacks requires that none is set. For the single-bit masks
// used here the two are exact opposites; with a wider mask both could be false.
constexpr bool Has(uint32_t hw, uint32_t mask) { return (hw & mask) == mask; }
constexpr bool Lacks(uint32_t hw, uint32_t mask) { return (hw & mask) == 0; }

// Needs 0x20 or 0x80 plus a partner bit: 0x10 goes with either, 0x40 only with 0x20, 0x100 only
// with 0x80. So 0x30 passes, but 0x50 fails.
constexpr bool RuleA(uint32_t hw) {
  return (Has(hw, 0x10) && (Has(hw, 0x20) || Has(hw, 0x80))) || (Has(hw, 0x20) && Has(hw, 0x40)) ||
         (Has(hw, 0x80) && Has(hw, 0x100));
}
// Not the negation of RuleA. 0x30 satisfies both, since 0x20 is set and 0x40 is missing; with
// neither 0x20 nor 0x80 set, both are false.
constexpr bool RuleB(uint32_t hw) {
  return (Lacks(hw, 0x10) && (Has(hw, 0x20) || Has(hw, 0x80))) || (Has(hw, 0x20) && Lacks(hw, 0x40)) ||
         (Has(hw, 0x80) && Lacks(hw, 0x100));
}
static_assert(RuleA(0x30) && RuleB(0x30) && RuleA(0x70) && !RuleB(0x70) && !RuleA(0x20) && RuleB(0x20));

constexpr bool Satisfied(Needs needs, uint32_t hw) {
  switch (needs) {
    case Needs::Never: return false;
    case Needs::Always: return true;
    case Needs::Bit200: return Has(hw, 0x200);
    case Needs::Bit20: return Has(hw, 0x20);
    case Needs::Bit80: return Has(hw, 0x80);
    case Needs::Bit400: return Has(hw, 0x400);
    case Needs::RuleA: return RuleA(hw);
    case Needs::RuleB: return RuleB(hw);
  }
  // A value outside the enum counts as not offered.
  return false;
}

using N = Needs;
constexpr int kDialColumns = 6;
// Rows: DialColumn; columns: line types 1 to 9 (3 is never offered).
constexpr Needs kDialTable[kDialColumns][9] = {
    //        1         2          3         4          5          6          7          8          9
    /*None*/ {N::Never, N::Never, N::Never, N::Never, N::Never, N::Never, N::Never, N::Never, N::Never},
    /*OnlyBasic*/ {N::Always, N::Never, N::Never, N::Never, N::Never, N::Never, N::Never, N::Never, N::Never},
    /*Basic2*/ {N::Always, N::Bit200, N::Never, N::Never, N::Never, N::Never, N::Never, N::Never, N::Never},
    /*Classic*/ {N::Always, N::Bit200, N::Never, N::Bit20, N::Bit80, N::RuleA, N::RuleB, N::Never, N::Never},
    /*Extended*/ {N::Always, N::Bit200, N::Never, N::Bit20, N::Bit80, N::RuleA, N::RuleB, N::Bit200, N::Never},
    /*Extended9*/ {N::Always, N::Bit200, N::Never, N::Bit20, N::Bit80, N::RuleA, N::RuleB, N::Bit200, N::Bit400},
};
// Rows are picked by the enum's numeric value, so they must stay in its order; this check ties
// down only the last one.
static_assert(static_cast<int>(base::DialColumn::Extended9) == kDialColumns - 1);

// A restricted printer is left with machine addresses alone, whatever its HwOptions say. Otherwise
// one matching group is enough.
bool Offered(os::Handle printer, uint16_t family, uint32_t hw, bool restricted, int32_t line_type) {
  if (restricted) return MachineAddressLineTypeAvailable(line_type, family);
  return DialLineTypeAvailable(line_type, family, hw) || base::MailLineTypeAvailable(printer, line_type, family) ||
         base::IpFaxLineTypeAvailable(printer, line_type) || MachineAddressLineTypeAvailable(line_type, family);
}

}  // namespace

// The range test must come before the table lookup, which uses line_type - 1 as its index. On the
// Extended row, hw 0x30 gives line types 1, 4, 6 and 7; 5 lacks 0x80, and 2 and 8 lack 0x200.
bool DialLineTypeAvailable(int32_t line_type, uint16_t family, uint32_t hw) {
  if (line_type < 1 || line_type > 9) return false;
  return Satisfied(kDialTable[static_cast<int>(base::DialColumnOf(family))][line_type - 1], hw);
}

bool MachineAddressLineTypeAvailable(int32_t line_type, uint16_t family) {
  return line_type >= 13 && line_type <= 15 && base::IsMachineAddressFamily(family);
}

bool DirectAddressRestricted(os::Handle printer) { return (base::ReadSecureFlag(printer) & base::kSecureNoDirectAddress) != 0; }

namespace {

// Whether a printer offers a line type: reads the capability values anew.
bool LineTypeOffered(os::Handle printer, uint16_t family, int32_t line_type) {
  const uint32_t hw = base::HwOptions(printer, family);
  return Offered(printer, family, hw, DirectAddressRestricted(printer), line_type);
}

}  // namespace

// Changes nothing in the context, so SetLineType can refuse a line type and leave the previous one
// in force.
bool LineTypeAccepted(const base::TevContext& ctx, int32_t line_type) {
  return LineTypeOffered(ctx.owned.PrinterHandle, ctx.Family, line_type);
}

uint32_t OfferedLineTypes(os::Handle printer, uint16_t family) {
  // HwOptions and the restriction are read once, before the loop, so each line type is judged by
  // the same values.
  const uint32_t hw = base::HwOptions(printer, family);
  const bool restricted = DirectAddressRestricted(printer);
  uint32_t set = 0;
  for (int32_t line_type = kFirstLineType; line_type <= kLastLineType; ++line_type)
    if (Offered(printer, family, hw, restricted, line_type)) set |= contract::LineTypeBit(line_type);
  return set;
}

}  // namespace tev::ticket
