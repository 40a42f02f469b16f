// The steps of every ticket-option setter, in the call frame: test the
// arguments that need no context, take the context, run the checks that need
// it, create the ticket buffers, drop an assembled ticket where the setter
// says so, write the fields. A check that fails leaves everything as it was,
// the buffers included.
#pragma once

#include <cstdint>

#include "base/context.h"
#include "base/handles.h"
#include "base/layout.h"
#include "tevapi.h"
#include "ticket/text_rules.h"

namespace tev::ticket {

enum class Discard : bool { kNo, kYes };

inline constexpr auto kNoContextCheck = [](const base::TevContext&) -> int32_t { return TEV_OK; };

// precheck() and check(const TevContext&) give TEV_OK or the setter's code;
// write(TevContext&) fills HeaderBuffer and OptionsBuffer, which exist by then.
template <typename Precheck, typename Check, typename Write>
int32_t ApplyToTicket(TevHandle h, Discard discard, Precheck&& precheck, Check&& check, Write&& write) {
  return base::WithContext(h, precheck, [&](base::TevContext& ctx) {
    if (int32_t rc = check(ctx); rc != TEV_OK) return rc;
    if (int32_t rc = base::EnsureTicketBuffers(ctx); rc != TEV_OK) return rc;
    if (discard == Discard::kYes) base::DiscardAssembledTicket(ctx);
    write(ctx);
    return TEV_OK;
  });
}

// Writes a text that passed `rule` into its ticket field.
inline void WriteTextOf(uint8_t* part, base::layout::Field field, const char* text, const text::TextRule& rule) {
  base::layout::WriteText(part, field, text::ViewOf(text, rule));
}

}  // namespace tev::ticket
