// The steps that every ticket-option setter takes once the arguments it can
// test without the context have passed: lock the context, run the checks
// that need it, create the ticket buffers, drop an assembled ticket where the
// setter says so, write the fields. A check that fails leaves everything as
// it was, the buffers included.
#pragma once

#include <cstdint>

#include "base/context.h"
#include "base/layout.h"
#include "tevapi.h"
#include "ticket/text_rules.h"

namespace tev {

enum class Discard : bool { kNo, kYes };

inline constexpr auto kNoContextCheck = [](const TevContext&) -> int32_t { return TEV_OK; };

// check(const TevContext&) gives TEV_OK or the setter's code; write(TevContext&)
// fills HeaderBuffer and OptionsBuffer, which exist by then.
template <typename Check, typename Write>
int32_t ApplyToTicket(TevHandle h, Discard discard, Check&& check, Write&& write) {
  ContextLock ctx(h);
  if (!ctx) return TEV_ERR_HANDLE;
  if (int32_t rc = check(*ctx); rc != TEV_OK) return rc;
  if (int32_t rc = EnsureTicketBuffers(*ctx); rc != TEV_OK) return rc;
  if (discard == Discard::kYes) DiscardAssembledTicket(*ctx);
  write(*ctx);
  return TEV_OK;
}

// Writes a text that passed `rule` into its ticket field.
inline void WriteTextOf(uint8_t* part, ticket::Field field, const char* text, const text::TextRule& rule) {
  ticket::WriteText(part, field, text::ViewOf(text, rule));
}

}  // namespace tev
