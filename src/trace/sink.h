// Where trace lines go: the file the setting names, written by one append
// per block of lines, kept below its size limit with one older file beside
// it. Internal to the trace area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os.h"
#include "trace/line.h"

namespace tev::trace {

// The trace runs inside calls whose callers may look at the last error.
class KeepLastError {
 public:
  KeepLastError() : error_(os::LastError()) {}
  ~KeepLastError() { os::SetLastError(error_); }
  KeepLastError(const KeepLastError&) = delete;
  KeepLastError& operator=(const KeepLastError&) = delete;

 private:
  uint32_t error_;
};

// Room of one block: a call's line and the moments under it.
inline constexpr size_t kBlockRoom = 16384;
inline constexpr size_t kCallLineRoom = 2048;

// Appends a block of whole lines. A block that cannot be written counts
// `lines` as dropped: its own and the ones it carried the count of.
void WriteBlock(const char* data, size_t size, int64_t lines);
// The first line of a block ends with the number of lines dropped before
// it, if any; that number is returned, to be counted again should this
// block be dropped too.
int64_t AddDroppedCount(Line& line);

// On as the last look at the setting found it, without looking again: the
// moments' check (the call around them looked already).
bool Active();

// Writes a moment (text without newline): under the open call of this
// thread, or as a line of its own.
void Moment(const char* text, size_t n);

// The open call of this thread, with the moments that happened in it; a
// call inside a call (a driver library calling back) has its own.
struct Frame {
  Frame* outer = nullptr;
  char* moments = nullptr;
  size_t room = 0;
  size_t size = 0;
  int lines = 0;
  int left_out = 0;  // moments that did not fit
};
Frame* CurrentFrame();
void EnterFrame(Frame* frame);
void LeaveFrame(Frame* frame);

}  // namespace tev::trace
