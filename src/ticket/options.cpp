// The basic job options of a printer context and the line-type query.
#include "base/context.h"
#include "base/family.h"
#include "base/handles.h"
#include "ticket/line_types.h"
#include "ticket/setters.h"

namespace tev {
namespace {

// A setter that takes one value out of a closed range.
struct SimpleOption {
  int32_t TevContext::*field;
  int32_t lowest;
  int32_t highest;
  bool discards_ticket;  // the value reaches the ticket header
};

constexpr SimpleOption kHowToSend{&TevContext::HowToSend, 1, 2, false};
constexpr SimpleOption kCompress{&TevContext::Compress, 1, 4, false};
constexpr SimpleOption kResolution{&TevContext::Resolution, 1, 3, false};
constexpr SimpleOption kTti{&TevContext::TTI, 1, 2, true};
constexpr SimpleOption kDuplicate{&TevContext::Duplicate, 1, 2, true};

int32_t SetSimple(TevHandle h, const SimpleOption& option, int32_t value) {
  return WithContext(
      h, [&] { return value < option.lowest || value > option.highest ? TEV_ERR_PARAM : TEV_OK; },
      [&](TevContext& ctx) {
        if (option.discards_ticket) DiscardAssembledTicket(ctx);
        ctx.*option.field = value;
        return TEV_OK;
      });
}

}  // namespace

// Also the first step of TevSenderIndiv for each destination it adds.
int32_t SetLineType(TevContext& ctx, int32_t line_type) {
  if (!LineTypeAccepted(ctx, line_type)) return TEV_ERR_PARAM;
  DiscardAssembledTicket(ctx);
  ctx.LineType = line_type;
  return TEV_OK;
}

namespace ticket {

int32_t HowToSend(TevHandle h, int32_t value) { return SetSimple(h, kHowToSend, value); }
int32_t Compress(TevHandle h, int32_t value) { return SetSimple(h, kCompress, value); }
int32_t Resolution(TevHandle h, int32_t value) { return SetSimple(h, kResolution, value); }
int32_t TTI(TevHandle h, int32_t value) { return SetSimple(h, kTti, value); }
int32_t Duplicate(TevHandle h, int32_t value) { return SetSimple(h, kDuplicate, value); }

int32_t StartTime(TevHandle h, int32_t mode, uint32_t hhmm) {
  const std::optional<int32_t> start_time = RequestedStartTime(mode, hhmm);
  return WithContext(
      h, [&] { return start_time ? TEV_OK : TEV_ERR_PARAM; },
      [&](TevContext& ctx) {
        DiscardAssembledTicket(ctx);
        ctx.StartTime = *start_time;
        return TEV_OK;
      });
}

int32_t LineType(TevHandle h, int32_t line_type) {
  return WithContext(h, [&](TevContext& ctx) { return SetLineType(ctx, line_type); });
}

}  // namespace ticket

int32_t GetLineType(const char* printer_name, int32_t* line_types) {
  if (!printer_name || !line_types) return TEV_ERR_PARAM;
  PrinterQuery query(printer_name);
  if (!query) return TEV_ERR_PARAM;
  *line_types = static_cast<int32_t>(OfferedLineTypes(query.printer(), query.family()));
  return TEV_OK;
}

}  // namespace tev
