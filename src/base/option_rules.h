// The basic options that both kinds of context take, each with its range in
// the public header's constants. The printer context's setters and the
// legacy context's read them here; the defaults are SetOptionDefaults'.
#pragma once

#include <cstdint>

#include "base/context.h"
#include "tevapi.h"

namespace tev::base {

struct OptionRange {
  int32_t TevContext::*field;
  int32_t lowest;
  int32_t highest;
  constexpr bool Holds(int32_t value) const { return value >= lowest && value <= highest; }
};

inline constexpr OptionRange kHowToSendRange{&TevContext::HowToSend, TEV_HOW_TO_SEND_MIN, TEV_HOW_TO_SEND_MAX};
inline constexpr OptionRange kCompressRange{&TevContext::Compress, TEV_COMPRESS_MIN, TEV_COMPRESS_MAX};
inline constexpr OptionRange kResolutionRange{&TevContext::Resolution, TEV_RESOLUTION_STANDARD,
                                              TEV_RESOLUTION_SUPERFINE};
inline constexpr OptionRange kTtiRange{&TevContext::TTI, TEV_TTI_OFF, TEV_TTI_ON};
inline constexpr OptionRange kDuplexRange{&TevContext::Duplicate, TEV_DUPLEX_OFF, TEV_DUPLEX_ON};

}  // namespace tev::base
