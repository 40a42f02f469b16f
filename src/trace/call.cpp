// How the exports' arguments and answers are written.
#include "trace/call.h"

#include <cstring>
#include <iterator>

#include "platform/os.h"
#include "tevapi_text.h"

namespace tev::trace {
namespace {

// Room kept at the end of a block for the line that counts left-out moments.
constexpr size_t kLeftOutRoom = 160;

// A caller's record, copied as far as it can be read; false when it cannot
// be read whole.
template <class T>
bool CopyRecord(const T* from, T* to) {
  std::memset(to, 0, sizeof *to);
  return os::TraceCopyReadable(from, to, sizeof *to) == sizeof *to;
}

// A field of a record that the trace copied already.
template <size_t N>
void PutField(Line& line, const char (&field)[N]) {
  line.Own(field, N);
}

}  // namespace

void Put(Line& line, const void* handle, bool) { line.Pointer(handle); }
void Put(Line& line, int32_t n, bool) { line.Number(n); }
void Put(Line& line, uint32_t n, bool) { line.Number(n); }
void Put(Line& line, uint16_t n, bool) { line.Number(n); }
void Put(Line& line, const char* text, bool) { line.Text(text); }
void Put(Line& line, SecretText secret, bool) { line.Secret(secret.text); }

void Put(Line& line, Out<int32_t> out, bool ok) {
  int32_t n = 0;
  if (!out.where) line.Add("null");
  else if (ok && os::TraceCopyReadable(out.where, &n, sizeof n) == sizeof n) line.Add("-> ").Number(n);
  else line.Add("out");
}

void Put(Line& line, Out<int16_t> out, bool ok) {
  int16_t n = 0;
  if (!out.where) line.Add("null");
  else if (ok && os::TraceCopyReadable(out.where, &n, sizeof n) == sizeof n) line.Add("-> ").Number(n);
  else line.Add("out");
}

void Put(Line& line, OutText out, bool ok) {
  if (!out.buffer) {
    line.Add("null");
  } else if (ok && out.size > 0) {
    line.Add("-> ").Field(out.buffer, static_cast<size_t>(out.size));
  } else {
    line.Add("out");
  }
}

namespace {

// A caller's record: null, unreadable, or its fields as `put` writes them
// from a copy (wiped afterwards: it may hold a secret).
template <class T, class PutFields>
void PutRecord(Line& line, const T* record, PutFields put) {
  T copy;
  if (!record) return void(line.Add("null"));
  if (!CopyRecord(record, &copy)) return void(line.Pointer(record).Add(" (unreadable)"));
  line.Add("{");
  put(copy);
  line.Add("}");
  std::memset(&copy, 0, sizeof copy);
}

// The text fields of a record, each after its label.
template <class T, size_t N>
struct NamedField {
  const char* label;
  char (T::*field)[N];
};
template <class T, size_t N, size_t K>
void PutFields(Line& line, const T& record, const NamedField<T, N> (&fields)[K]) {
  for (size_t i = 0; i < K; ++i) {
    line.Add(i ? ", " : "").Add(fields[i].label);
    PutField(line, record.*(fields[i].field));
  }
}

constexpr NamedField<TevRecipientNames, 65> kRecipientNames[] = {
    {"", &TevRecipientNames::RcptText1}, {"", &TevRecipientNames::RcptText2},
    {"", &TevRecipientNames::RcptText3}, {"tag ", &TevRecipientNames::RcptTag}};
constexpr NamedField<TevCoverSender, 65> kCoverSender[] = {
    {"company ", &TevCoverSender::SndrCompany}, {"department ", &TevCoverSender::SndrDept},
    {"name ", &TevCoverSender::SndrName},       {"phone ", &TevCoverSender::SndrTelNo},
    {"fax ", &TevCoverSender::SndrFaxNo}};

}  // namespace

void Put(Line& line, const TevDestination* d, bool) {
  PutRecord(line, d, [&](const TevDestination& c) {
    line.Format("line type %d, ", c.LineType);
    PutField(line, c.Address);
  });
}

void Put(Line& line, const TevRecipientNames* n, bool) {
  PutRecord(line, n, [&](const TevRecipientNames& c) { PutFields(line, c, kRecipientNames); });
}

void Put(Line& line, const TevCoverRecipient* r, bool) {
  PutRecord(line, r, [&](const TevCoverRecipient& c) {
    for (size_t i = 0; i < std::size(c.Rcpt); ++i) {
      line.Add(i ? ", " : "");
      PutField(line, c.Rcpt[i]);
    }
  });
}

void Put(Line& line, const TevCoverSender* s, bool) {
  PutRecord(line, s, [&](const TevCoverSender& c) { PutFields(line, c, kCoverSender); });
}

void Put(Line& line, const TevDocumentBoxInfo* b, bool) {
  PutRecord(line, b, [&](const TevDocumentBoxInfo& c) {
    line.Add("user ");
    PutField(line, c.UserName);
    line.Add(", document ");
    PutField(line, c.DocName);
    line.Add(", password ").SecretOwn(c.Password, sizeof c.Password);
  });
}

void Put(Line& line, const SendResult* r, bool ok) {
  SendResult copy;
  if (!r) return void(line.Add("null"));
  if (!CopyRecord(r, &copy)) return void(line.Add("out"));
  // A failed fetch leaves only Status, which says where it stopped.
  if (!ok) return void(line.Format("-> {status %d}", copy.Status));
  line.Format("-> {status %d, words %u %u %u, ", copy.Status, copy.Word14, copy.Word20, copy.Word22);
  PutField(line, copy.Char28);
  line.Add(" ");
  PutField(line, copy.Char29);
  line.Add(" ");
  PutField(line, copy.Text32);
  line.Add("}");
}

void PutAnswer(Line& line, Code, int32_t answer) { line.Format("%s (%d)", TevResultName(answer), answer); }
// The reason in the words that the C caller reads with TevLockFailureText;
// the wrapper keeps the last error that the call left.
void PutAnswer(Line& line, LockCode, int32_t answer) {
  PutAnswer(line, Code{}, answer);
  if (answer != TEV_ERR_LOCK_FAILED && answer != TEV_ERR_LOCKED) return;
  const uint32_t reason = os::LastError();
  if (const char* words = TevLockFailureText(reason)) line.Format(", reason %u: %s", reason, words);
}
void PutAnswer(Line& line, CloseCode, int32_t answer) { PutAnswer(line, Code{}, answer); }
void PutAnswer(Line& line, ProbeCode, int32_t answer) {
  PutAnswer(line, Code{}, answer);
  line.Add(" (a probe: nothing was set)");
}
void PutAnswer(Line& line, Truth, int32_t answer) { line.Number(answer); }
void PutAnswer(Line& line, Handle, const void* answer) { line.Pointer(answer); }
bool Succeeded(Code, int32_t answer) { return answer == TEV_OK; }
bool Succeeded(Truth, int32_t answer) { return answer != 0; }
bool Succeeded(Handle, const void* answer) { return answer != nullptr; }

#ifndef TEV_NO_TRACE

CallRecord::CallRecord(const char* name, const void* handle)
    : line_(block_, kCallLineRoom),
      inputs_(inputs_buffer_, sizeof inputs_buffer_),
      context_(ContextNumber(handle, &new_context_)),
      start_us_(os::TraceMicroseconds()) {
  line_.Add(name).Add("(");
  name_size_ = line_.size();
  frame_.moments = block_ + kCallLineRoom;
  frame_.room = sizeof block_ - kCallLineRoom - kLeftOutRoom;
  frame_.start = [](void* call) { static_cast<CallRecord*>(call)->Started(); };
  frame_.call = this;
  EnterFrame(&frame_);
}

CallRecord::~CallRecord() {
  if (in_frame_) LeaveFrame(&frame_);
}

void CallRecord::EndArgument(bool output) {
  if (arguments_ >= std::size(ends_)) return;
  if (output) outputs_ |= 1u << arguments_;
  ends_[arguments_++] = inputs_.size();
}

void CallRecord::PutInput(Line& line, size_t i) const {
  if (i >= arguments_) return;
  const size_t begin = i ? ends_[i - 1] : 0;
  line.Add(inputs_.data() + begin, ends_[i] - begin);
}

void CallRecord::Started() {
  if (started_) return;
  started_ = true;
  for (size_t i = 0; i < arguments_; ++i) {
    line_.Add(i ? ", " : "");
    if (outputs_ & (1u << i)) line_.Add("out");
    else PutInput(line_, i);
  }
  line_.Add(") started");
  line_.End();
  WriteLines(line_.data(), line_.size(), 1, context_, Mark::kNone);
  line_.Truncate(name_size_);
}

void CallRecord::Finish(Mark mark) {
  const uint64_t us = os::TraceMicroseconds() - start_us_;
  line_.Format(" in %llu.%03llu ms", static_cast<unsigned long long>(us / 1000),
               static_cast<unsigned long long>(us % 1000));
  line_.End();
  size_t size = line_.size();
  std::memmove(block_ + size, frame_.moments, frame_.size);
  size += frame_.size;
  int lines = 1 + frame_.lines;
  if (frame_.left_out > 0) {
    Line more(block_ + size, kLeftOutRoom);
    more.Format("  | (%d more moment%s left out)", frame_.left_out, frame_.left_out == 1 ? "" : "s");
    more.End();
    size += more.size();
    ++lines;
  }
  LeaveFrame(&frame_);
  in_frame_ = false;
  WriteLines(block_, size, lines, context_, mark);
}

#endif

}  // namespace tev::trace
