// The trace of an exported call: one generic wrapper that every export
// runs through, and how each kind of argument and answer is written.
//
//   int32_t TevLock(TevHandle h) { return TEV_TRACED(Code, Lock(h), h); }
//
// gives "TevLock(0x1a0040) = TEV_OK (0) in 0.215 ms" and, under it, the
// moments of the call. Arguments are written after the call, so that
// outputs show what the call gave; a secret is written only as its length.
#pragma once

#include <cstdint>
#include <type_traits>

#include "tevapi.h"
#include "trace/line.h"
#include "trace/sink.h"
#include "trace/trace.h"

namespace tev::trace {

// What an export answers.
struct Code {};    // a result code: TEV_OK (0)
struct LockCode {};  // a result code with the reason that a refused lock or unlock leaves
struct Truth {};   // a number that is no result code: 1, 0, 4
struct Handle {};  // a handle, or null
struct Nothing {}; // void

// Arguments that the type alone does not describe.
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
void Put(Line& line, const SendResult* r, bool ok);  // an output

void PutAnswer(Line& line, Code, int32_t answer);
void PutAnswer(Line& line, LockCode, int32_t answer);
void PutAnswer(Line& line, Truth, int32_t answer);
void PutAnswer(Line& line, Handle, const void* answer);
bool Succeeded(Code, int32_t answer);
inline bool Succeeded(LockCode, int32_t answer) { return Succeeded(Code{}, answer); }
bool Succeeded(Truth, int32_t answer);
bool Succeeded(Handle, const void* answer);

#ifndef TEV_NO_TRACE

// One traced call on this thread: its start, and the moments under it.
class CallRecord {
 public:
  explicit CallRecord(const char* name);
  ~CallRecord();
  CallRecord(const CallRecord&) = delete;
  CallRecord& operator=(const CallRecord&) = delete;
  // The line after "name(": arguments are put here, then Finish.
  Line& line() { return line_; }
  void Finish();  // writes the call's line and its moments in one append

 private:
  char block_[kBlockRoom];  // the call's line, then the moments under it
  Line line_;
  Frame frame_;
  bool in_frame_ = true;
  uint64_t start_us_;
};

template <class Answer, class Body, class... Args>
__attribute__((noinline)) auto TracedCall(const char* name, Body& body, const Args&... args) {
  CallRecord record(name);
  if constexpr (std::is_void_v<decltype(body())>) {
    body();
    KeepLastError keep;
    Line& line = record.line();
    const char* separator = "";
    ((line.Add(separator), Put(line, args, true), separator = ", "), ...);
    line.Add(")");
    record.Finish();
  } else {
    auto answer = body();
    KeepLastError keep;
    Line& line = record.line();
    const bool ok = Succeeded(Answer{}, answer);
    const char* separator = "";
    ((line.Add(separator), Put(line, args, ok), separator = ", "), ...);
    line.Add(") = ");
    PutAnswer(line, Answer{}, answer);
    record.Finish();
    return answer;
  }
}

// Off, the call costs On() and nothing else: the record, its buffers and
// the formatting live in TracedCall.
template <class Answer, class Body, class... Args>
inline auto Traced(const char* name, Body&& body, const Args&... args) {
  if (!On()) return body();
  return TracedCall<Answer>(name, body, args...);
}

#else

template <class Answer, class Body, class... Args>
inline auto Traced(const char*, Body&& body, const Args&...) {
  return body();
}

#endif

}  // namespace tev::trace

// In an export: its name, what it answers, the call, and its arguments.
#define TEV_TRACED(answer, call, ...) \
  ::tev::trace::Traced<::tev::trace::answer>(__func__, [&] { return call; } __VA_OPT__(, ) __VA_ARGS__)
