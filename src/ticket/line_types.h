// Line types 1 to 16 of a destination: which ones a printer offers, and the
// set of them that TevGetLineType reports.
#pragma once

#include <cstdint>

#include "base/context.h"
#include "platform/os.h"

namespace tev::ticket {

inline constexpr int32_t kFirstLineType = 1;
inline constexpr int32_t kLastLineType = 16;

// Dial line types (1, 2, 4 to 9) by family and HwOptions word.
bool DialLineTypeAvailable(int32_t line_type, uint16_t family, uint32_t hw);
// Machine-address line types 13 to 15, by family.
bool MachineAddressLineTypeAvailable(int32_t line_type, uint16_t family);
// "SecureFlag" bit 2: the printer takes machine addresses only.
bool DirectAddressRestricted(os::Handle printer);

// The same for the context's printer.
bool LineTypeAccepted(const base::TevContext& ctx, int32_t line_type);
// The context's line type when its printer offers it: TEV_OK or TEV_ERR_PARAM.
int32_t SetLineType(base::TevContext& ctx, int32_t line_type);
// Every offered line type of a printer as a LineTypeSet.
uint32_t OfferedLineTypes(os::Handle printer, uint16_t family);

}  // namespace tev::ticket
