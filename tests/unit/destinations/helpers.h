// What the destination tests read back from a context, and small builders.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/context.h"
#include "base/layout.h"
#include "platform/sim/sim.h"
#include "tevapi.h"

namespace desttest {

// A destination record as the driver will read it.
struct Record {
  uint32_t line_code = 0;
  std::string address, text1, text2, text3, tag;
  bool operator==(const Record&) const = default;
};

inline Record ReadRecord(const uint8_t* entry) {
  namespace r = tev::base::layout::record;
  return {tev::base::layout::ReadNumber(entry, r::LineCode), tev::base::layout::ReadText(entry, r::Address),
          tev::base::layout::ReadText(entry, r::RcptText1),  tev::base::layout::ReadText(entry, r::RcptText2),
          tev::base::layout::ReadText(entry, r::RcptText3),  tev::base::layout::ReadText(entry, r::RcptTag)};
}

inline std::ostream& operator<<(std::ostream& os, const Record& r) {
  return os << "{code " << r.line_code << " '" << r.address << "' '" << r.text1 << "' '" << r.text2 << "' '"
            << r.text3 << "' '" << r.tag << "'}";
}

// The destination state of a context.
struct State {
  int32_t send = 0;
  std::string send_list;
  int32_t line_type = 0;
  bool has_buffers = false;     // HeaderBuffer and OptionsBuffer
  bool has_records = false;     // RecordsBuffer
  uint32_t record_count = 0;
  bool mail_destination = false;
  bool assembled = false;
  std::vector<Record> records;
};

inline State ReadState(TevHandle h) {
  State s;
  tev::base::ContextLock ctx(h);
  if (!ctx) return s;
  s.send = ctx->Send;
  s.send_list = ctx->SendList;
  s.line_type = ctx->LineType;
  s.has_buffers = ctx->owned.HeaderBuffer && ctx->owned.OptionsBuffer;
  s.has_records = ctx->owned.RecordsBuffer != nullptr;
  s.assembled = ctx->owned.AssembledTicket != nullptr;
  if (ctx->owned.HeaderBuffer) s.record_count = tev::base::layout::ReadNumber(ctx->owned.HeaderBuffer, tev::base::layout::header::RecordCount);
  if (ctx->owned.OptionsBuffer)
    s.mail_destination =
        tev::base::layout::HasBits(ctx->owned.OptionsBuffer, tev::base::layout::options::Flags, tev::base::layout::kMailDestination);
  if (ctx->owned.RecordsBuffer)
    for (uint32_t i = 0; i < s.record_count; ++i)
      s.records.push_back(ReadRecord(ctx->owned.RecordsBuffer + i * tev::base::layout::kRecordSize));
  return s;
}

// Puts a line type into the context directly, so that list checks can be
// tested apart from which line types a printer offers.
inline void ForceLineType(TevHandle h, int32_t line_type) {
  tev::base::ContextLock ctx(h);
  ASSERT_TRUE(ctx);
  ctx->LineType = line_type;
}

// Copies text into a caller's field; a text as long as the field fills it
// without a terminator.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

inline TevDestination Destination(int32_t line_type, const std::string& address) {
  TevDestination d{};
  d.LineType = line_type;
  Put(d.Address, address);
  return d;
}

inline TevRecipientNames Names(const std::string& t1 = "", const std::string& t2 = "", const std::string& t3 = "",
                               const std::string& tag = "") {
  TevRecipientNames n{};
  Put(n.RcptText1, t1);
  Put(n.RcptText2, t2);
  Put(n.RcptText3, t3);
  Put(n.RcptTag, tag);
  return n;
}

// TevSenderIndiv with a copy of the address (the library may rewrite it).
inline int32_t AddOne(TevHandle h, int32_t line_type, const std::string& address) {
  TevDestination d = Destination(line_type, address);
  TevRecipientNames n = Names();
  return TevSenderIndiv(h, &d, &n);
}


// Makes each call of each op in `ops` fail in turn, one run per call: setup()
// gives a fresh context in the starting state, attempt(h) is the call under
// test, check(h, rc) looks at the outcome. The context is closed after each run.
template <typename Setup, typename Attempt, typename Check>
void ForEachFailingCall(std::initializer_list<tev::sim::Op> ops, Setup setup, Attempt attempt, Check check) {
  for (tev::sim::Op op : ops) {
    TevHandle h = setup();
    tev::sim::ResetCallCount();
    ASSERT_EQ(attempt(h), TEV_OK) << "without a fault";
    const int calls = tev::sim::CallCount(op);
    ASSERT_EQ(TevClose(h), TEV_OK);
    for (int nth = 1; nth <= calls; ++nth) {
      SCOPED_TRACE(std::string(tev::sim::OpName(op)) + " call " + std::to_string(nth));
      h = setup();
      tev::sim::ResetCallCount();
      tev::sim::FailNth(op, nth, tev::os::kErrorNotEnoughMemory);
      const int32_t rc = attempt(h);
      tev::sim::ClearFaults();
      check(h, rc);
      ASSERT_EQ(TevClose(h), TEV_OK);
    }
  }
}

}  // namespace desttest
