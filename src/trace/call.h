// The trace of an exported call: one generic wrapper that every export
// runs through, and how each kind of argument and answer is written.
//
//   int32_t TevLock(TevHandle h) { return TEV_TRACED(Code, Lock(h), h); }
//
// gives "TevLock(0x1a0040) = TEV_OK (0) in 0.215 ms" and, under it, the
// moments of the call. Inputs are written as the call starts, as the
// caller passed them; outputs after it, as the call gave them; a secret
// only as its length.
#pragma once

#include <cstdint>
#include <type_traits>

#include "tevapi.h"
#include "trace/line.h"
#include "trace/sink.h"
#include "trace/trace.h"

namespace tev::trace {

// What an export answers.
struct Code {};       // a result code: TEV_OK (0)
struct LockCode {};   // a result code with the reason that a refused lock or unlock leaves
struct CloseCode {};  // a result code; on success the context's number ends with it
struct ProbeCode {};  // a result code of a call that only asks (a null list): no answer is a failure
struct Truth {};      // a number that is no result code: 1, 0, 4
struct Handle {};     // a handle, or null: on success the new context's number begins
struct Nothing {};    // void

// Arguments that the type alone does not describe. A secret argument is
// marked where its export is declared, and only there.
struct SecretText {
  const char* text;
};
template <class T>
struct Out {  // a number the call writes
  T* where;
};
struct OutText {  // a text the call writes into a buffer of the caller
  const char* buffer;
  int64_t size;
};

// Outputs are written after the call, from what it gave; every other
// argument before it, as the caller passed it.
template <class T>
struct IsOutput : std::false_type {};
template <class T>
struct IsOutput<Out<T>> : std::true_type {};
template <>
struct IsOutput<OutText> : std::true_type {};
template <>
struct IsOutput<const SendResult*> : std::true_type {};

// Each writes one argument; ok: the call answered success, so outputs hold
// what it gave.
void Put(Line& line, const void* handle, bool ok);
void Put(Line& line, int32_t n, bool ok);
void Put(Line& line, uint32_t n, bool ok);
void Put(Line& line, uint16_t n, bool ok);
void Put(Line& line, const char* text, bool ok);
void Put(Line& line, SecretText secret, bool ok);
void Put(Line& line, Out<int32_t> out, bool ok);
void Put(Line& line, Out<int16_t> out, bool ok);
void Put(Line& line, OutText out, bool ok);
void Put(Line& line, const TevDestination* d, bool ok);
void Put(Line& line, const TevRecipientNames* n, bool ok);
void Put(Line& line, const TevCoverRecipient* r, bool ok);
void Put(Line& line, const TevCoverSender* s, bool ok);
void Put(Line& line, const TevDocumentBoxInfo* b, bool ok);
// An output; on failure only the fields that say why (Status).
void Put(Line& line, const SendResult* r, bool ok);

void PutAnswer(Line& line, Code, int32_t answer);
void PutAnswer(Line& line, LockCode, int32_t answer);
void PutAnswer(Line& line, CloseCode, int32_t answer);
void PutAnswer(Line& line, ProbeCode, int32_t answer);
void PutAnswer(Line& line, Truth, int32_t answer);
void PutAnswer(Line& line, Handle, const void* answer);
bool Succeeded(Code, int32_t answer);
inline bool Succeeded(LockCode, int32_t answer) { return Succeeded(Code{}, answer); }
inline bool Succeeded(CloseCode, int32_t answer) { return Succeeded(Code{}, answer); }
inline bool Succeeded(ProbeCode, int32_t answer) { return Succeeded(Code{}, answer); }
bool Succeeded(Truth, int32_t answer);
bool Succeeded(Handle, const void* answer);

#ifndef TEV_NO_TRACE

// Whether an answer marks the call as failed: a "no" of a truth value is
// an answer, and a probe asks without setting anything.
template <class Answer, class T>
bool MarkedFailed(Answer, T answer) {
  if constexpr (std::is_same_v<Answer, Truth> || std::is_same_v<Answer, ProbeCode>) return false;
  else return !Succeeded(Answer{}, answer);
}

// The context a call works on: its first handle argument.
inline const void* FirstHandle() { return nullptr; }
template <class A, class... Rest>
const void* FirstHandle(const A& a, const Rest&... rest) {
  if constexpr (std::is_same_v<A, void*>) return a;
  else return FirstHandle(rest...);
}

// One traced call on this thread: its inputs, its start, and the moments
// under it.
class CallRecord {
 public:
  CallRecord(const char* name, const void* handle);
  ~CallRecord();
  CallRecord(const CallRecord&) = delete;
  CallRecord& operator=(const CallRecord&) = delete;
  // The inputs, written as the call starts; then EndArgument after each
  // argument (an output writes nothing there).
  Line& inputs() { return inputs_; }
  void EndArgument(bool output);
  // The text of argument i as written at the start.
  void PutInput(Line& line, size_t i) const;
  // "name(" and then the arguments, for Started and Finish to complete.
  Line& line() { return line_; }
  // For a call that blocks: a line of its own, now, with its inputs
  // ("name(0x1a0040, out) started"); once per call. The calls that can block
  // write it as they begin; any other call when it has to wait for another
  // process (WaitNotice).
  void Started();
  void OpenedContext(const void* handle) { context_ = ContextOpened(handle); }
  void ClosedContext(const void* handle) { ContextClosed(handle); }
  // A value first seen in a call that took it for no handle keeps no number.
  void NotAContext(const void* handle) {
    if (new_context_) ContextClosed(handle);
  }
  // Writes the call's line and its moments in one append.
  void Finish(Mark mark);

 private:
  char block_[kBlockRoom];  // the call's line, then the moments under it
  char inputs_buffer_[kCallLineRoom];
  Line line_;
  Line inputs_;
  size_t name_size_ = 0;
  size_t ends_[16] = {};
  size_t arguments_ = 0;
  uint32_t outputs_ = 0;  // bit i: argument i is an output
  bool started_ = false;
  Frame frame_;
  bool in_frame_ = true;
  bool new_context_ = false;
  uint32_t context_;
  uint64_t start_us_;
};

template <class A>
void PutInputNow(CallRecord& record, const A& arg) {
  if constexpr (!IsOutput<A>::value) Put(record.inputs(), arg, false);
  record.EndArgument(IsOutput<A>::value);
}

// The arguments after the call: inputs as they were, outputs as the call
// left them.
template <class... Args>
void PutArguments(CallRecord& record, bool ok, const Args&... args) {
  Line& line = record.line();
  size_t i = 0;
  [[maybe_unused]] auto one = [&](const auto& arg) {  // unused by an export without arguments
    line.Add(i ? ", " : "");
    if constexpr (IsOutput<std::decay_t<decltype(arg)>>::value) {
      Put(line, arg, ok);
    } else {
      record.PutInput(line, i);
    }
    ++i;
  };
  (one(args), ...);
  line.Add(")");
}

template <class Answer, bool kCanBlock, class Body, class... Args>
__attribute__((noinline)) auto TracedCall(const char* name, Body& body, const Args&... args) {
  static_assert(sizeof...(Args) <= 16);
  CallRecord record(name, FirstHandle(args...));
  (PutInputNow(record, args), ...);
  if constexpr (kCanBlock) record.Started();
  if constexpr (std::is_void_v<decltype(body())>) {
    body();
    KeepLastError keep;
    PutArguments(record, true, args...);
    record.Finish(Mark::kNone);
  } else {
    auto answer = body();
    KeepLastError keep;
    const bool ok = Succeeded(Answer{}, answer);
    if constexpr (std::is_same_v<Answer, Handle>) {
      if (ok) record.OpenedContext(answer);
    }
    PutArguments(record, ok, args...);
    Line& line = record.line();
    line.Add(" = ");
    PutAnswer(line, Answer{}, answer);
    record.Finish(MarkedFailed(Answer{}, answer) ? Mark::kFailed : Mark::kNone);
    if constexpr (std::is_same_v<Answer, CloseCode>) {
      if (ok) record.ClosedContext(FirstHandle(args...));
    }
    if constexpr (!std::is_same_v<Answer, Handle> && !std::is_same_v<Answer, Truth>) {
      if (answer == TEV_ERR_HANDLE) record.NotAContext(FirstHandle(args...));
    }
    return answer;
  }
}

// Off, the call costs On() and nothing else: the record, its buffers and
// the formatting live in TracedCall.
template <class Answer, bool kCanBlock = false, class Body, class... Args>
inline auto Traced(const char* name, Body&& body, const Args&... args) {
  if (!On()) return body();
  return TracedCall<Answer, kCanBlock>(name, body, args...);
}

#else

template <class Answer, bool kCanBlock = false, class Body, class... Args>
inline auto Traced(const char*, Body&& body, const Args&...) {
  return body();
}

#endif

}  // namespace tev::trace

// In an export: its name, what it answers, the call, and its arguments.
#define TEV_TRACED(answer, call, ...) \
  ::tev::trace::Traced<::tev::trace::answer>(__func__, [&] { return call; } __VA_OPT__(, ) __VA_ARGS__)
// The same for a call that can block (a dialog, a fetch, the spooler): a
// "started" line is written as it begins.
#define TEV_TRACED_BLOCKING(answer, call, ...) \
  ::tev::trace::Traced<::tev::trace::answer, true>(__func__, [&] { return call; } __VA_OPT__(, ) __VA_ARGS__)
