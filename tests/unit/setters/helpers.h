// What the option-setter tests read back from a context: its pending ticket
// buffers byte for byte, a snapshot of everything a refused call must leave
// alone, and builders of the caller's blocks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/layout.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"
#include "tevapi.h"

namespace settest {

namespace layout = tev::base::layout;

// HeaderBuffer and OptionsBuffer as bytes.
struct Buffers {
  std::vector<uint8_t> header;
  std::vector<uint8_t> options;
  bool operator==(const Buffers&) const = default;
  uint8_t* h() { return header.data(); }
  uint8_t* o() { return options.data(); }
};

// What a setter finds when it creates the buffers: zero, CoverKind 3.
inline Buffers Fresh() {
  Buffers b{std::vector<uint8_t>(layout::kHeaderSize, 0), std::vector<uint8_t>(layout::kOptionsSize, 0)};
  layout::WriteNumber(b.h(), layout::header::CoverKind, layout::kCoverKindNone);
  return b;
}

// The context's buffers; nullopt while it has none.
inline std::optional<Buffers> ReadBuffers(TevHandle h) {
  tev::base::ContextLock ctx(h);
  if (!ctx || !ctx->owned.HeaderBuffer || !ctx->owned.OptionsBuffer) return std::nullopt;
  return Buffers{{ctx->owned.HeaderBuffer, ctx->owned.HeaderBuffer + layout::kHeaderSize},
                 {ctx->owned.OptionsBuffer, ctx->owned.OptionsBuffer + layout::kOptionsSize}};
}

// Where two buffers first differ, by field name: for readable failures.
std::string FirstDifference(const Buffers& got, const Buffers& want);

// Expects the context's buffers to be exactly `want`.
#define EXPECT_BUFFERS(h, want)                                                          \
  do {                                                                                   \
    const std::optional<::settest::Buffers> got_ = ::settest::ReadBuffers(h);            \
    if (!got_) {                                                                         \
      ADD_FAILURE() << "the context has no ticket buffers";                              \
    } else {                                                                             \
      EXPECT_TRUE(*got_ == (want)) << ::settest::FirstDifference(*got_, (want));         \
    }                                                                                    \
  } while (0)

// Everything of a context that a refused call must leave as it was: the
// record itself (buffer addresses included) and the contents of its buffers.
struct Snapshot {
  std::vector<uint8_t> context;
  std::optional<Buffers> buffers;
  std::vector<uint8_t> assembled;  // the first 1918 bytes, when there is one
  bool operator==(const Snapshot&) const = default;
};

inline Snapshot Take(TevHandle h) {
  Snapshot s;
  tev::base::ContextLock ctx(h);
  if (!ctx) return s;
  const auto* p = reinterpret_cast<const uint8_t*>(ctx.get());
  s.context.assign(p, p + sizeof(tev::base::TevContext));
  if (ctx->owned.AssembledTicket) s.assembled.assign(ctx->owned.AssembledTicket, ctx->owned.AssembledTicket + layout::TicketSize(0));
  ctx.unlock();
  s.buffers = ReadBuffers(h);
  return s;
}

inline bool HasBuffers(TevHandle h) { return ReadBuffers(h).has_value(); }

inline bool HasAssembledTicket(TevHandle h) {
  tev::base::ContextLock ctx(h);
  return ctx && ctx->owned.AssembledTicket;
}

// Puts a ticket without destinations in the context, as the driver's dialog
// leaves one: a header (CoverRcpt1 "from the dialog") and an options block.
inline void PlantDialogTicket(TevHandle h) {
  tev::base::ContextLock ctx(h);
  ASSERT_TRUE(ctx);
  ASSERT_EQ(ctx->owned.AssembledTicket, nullptr);
  ctx->owned.AssembledTicket = tev::base::AllocLockedBuffer(layout::TicketSize(0));
  ASSERT_NE(ctx->owned.AssembledTicket, nullptr);
  layout::WriteNumber(ctx->owned.AssembledTicket, layout::header::CoverKind, 1);
  layout::WriteText(ctx->owned.AssembledTicket, layout::header::CoverRcpt1, "from the dialog");
}

inline void DropAssembledTicket(TevHandle h) {
  tev::base::ContextLock ctx(h);
  if (ctx) tev::base::DiscardAssembledTicket(*ctx);
}

// Fills both buffers with a pattern, so a stray write shows.
inline void FillBuffers(TevHandle h, uint8_t pattern) {
  tev::base::ContextLock ctx(h);
  ASSERT_TRUE(ctx);
  ASSERT_EQ(tev::base::EnsureTicketBuffers(*ctx), TEV_OK);
  std::memset(ctx->owned.HeaderBuffer, pattern, layout::kHeaderSize);
  std::memset(ctx->owned.OptionsBuffer, pattern, layout::kOptionsSize);
}

// Copies text into a caller's field; a text as long as the field fills it
// without a terminator.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

inline TevCoverRecipient Recipient(const std::string& r1, const std::string& r2 = "", const std::string& r3 = "",
                                   const std::string& r4 = "") {
  TevCoverRecipient r{};
  Put(r.Rcpt[0], r1);
  Put(r.Rcpt[1], r2);
  Put(r.Rcpt[2], r3);
  Put(r.Rcpt[3], r4);
  return r;
}

inline TevCoverSender Sender(const std::string& company, const std::string& dept = "", const std::string& name = "",
                             const std::string& tel = "", const std::string& fax = "") {
  TevCoverSender s{};
  Put(s.SndrCompany, company);
  Put(s.SndrDept, dept);
  Put(s.SndrName, name);
  Put(s.SndrTelNo, tel);
  Put(s.SndrFaxNo, fax);
  return s;
}

inline TevDocumentBoxInfo Box(const std::string& user, const std::string& doc, const std::string& password) {
  TevDocumentBoxInfo b{};
  Put(b.UserName, user);
  Put(b.DocName, doc);
  Put(b.Password, password);
  return b;
}

inline std::string Repeat(char c, size_t n) { return std::string(n, c); }

// A family whose printers offer everything the setters can use (sender
// info, PIN, cover-page file, save as file, result mail).
inline constexpr uint16_t kFullFamily = 5;

using Call = std::function<int32_t(TevHandle)>;
using Edit = std::function<void(Buffers&)>;

class SetterTest : public tevtest::SimTest {
 protected:
  // The test's printer of a family ("Fax <family>"), added on first use with
  // device authentication ("SecureFlag" 1).
  std::string PrinterOf(uint16_t family);
  // A new context on that printer.
  TevHandle Open(uint16_t family);
  void Close(TevHandle h);

  // On a new context of the family: the call gives rc. Success leaves the
  // buffers exactly as Fresh() edited by `want`; any other result leaves
  // the context as it was, without buffers.
  void ExpectOutcome(const std::string& what, uint16_t family, const Call& call, int32_t rc, const Edit& want = {});

 private:
  std::set<uint16_t> added_;
};
}  // namespace settest
