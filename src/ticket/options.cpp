// The basic job options of a printer context and the line-type query.
#include "base/context.h"
#include "base/family.h"
#include "base/handles.h"
#include "base/option_rules.h"
#include "ticket/line_types.h"
#include "ticket/setters.h"

namespace tev::ticket {
namespace {

// A setter that takes one value out of its range. A value that reaches the
// ticket header (TTI, duplex) discards an assembled ticket.
enum class InTicket : bool { kNo, kYes };

int32_t SetSimple(TevHandle h, const base::OptionRange& range, InTicket in_ticket, int32_t value) {
  return base::WithContext(
      h, [&] { return range.Holds(value) ? TEV_OK : TEV_ERR_PARAM; },
      [&](base::TevContext& ctx) {
        if (in_ticket == InTicket::kYes) base::DiscardAssembledTicket(ctx);
        ctx.*range.field = value;
        return TEV_OK;
      });
}

}  // namespace

// Also the first step of TevSenderIndiv for each destination it adds.
int32_t SetLineType(base::TevContext& ctx, int32_t line_type) {
  if (!LineTypeAccepted(ctx, line_type)) return TEV_ERR_PARAM;
  DiscardAssembledTicket(ctx);
  ctx.LineType = line_type;
  return TEV_OK;
}


int32_t HowToSend(TevHandle h, int32_t value) { return SetSimple(h, base::kHowToSendRange, InTicket::kNo, value); }
int32_t Compress(TevHandle h, int32_t value) { return SetSimple(h, base::kCompressRange, InTicket::kNo, value); }
int32_t Resolution(TevHandle h, int32_t value) { return SetSimple(h, base::kResolutionRange, InTicket::kNo, value); }
int32_t TTI(TevHandle h, int32_t value) { return SetSimple(h, base::kTtiRange, InTicket::kYes, value); }
int32_t Duplicate(TevHandle h, int32_t value) { return SetSimple(h, base::kDuplexRange, InTicket::kYes, value); }

int32_t StartTime(TevHandle h, int32_t mode, uint32_t hhmm) {
  const std::optional<int32_t> start_time = base::RequestedStartTime(mode, hhmm);
  return base::WithContext(
      h, [&] { return start_time ? TEV_OK : TEV_ERR_PARAM; },
      [&](base::TevContext& ctx) {
        base::DiscardAssembledTicket(ctx);
        ctx.StartTime = *start_time;
        return TEV_OK;
      });
}

int32_t LineType(TevHandle h, int32_t line_type) {
  return base::WithContext(h, [&](base::TevContext& ctx) { return SetLineType(ctx, line_type); });
}


int32_t GetLineType(const char* printer_name, int32_t* line_types) {
  if (!printer_name || !line_types) return TEV_ERR_PARAM;
  base::PrinterQuery query(printer_name);
  if (!query) return TEV_ERR_PARAM;
  *line_types = static_cast<int32_t>(OfferedLineTypes(query.printer(), query.family()));
  return TEV_OK;
}

}  // namespace tev::ticket
