// Where trace lines go: the file the setting names, kept open by the
// process and written by one append per block of lines, stamped as they are
// written. Internal to the trace area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os.h"
#include "platform/owners.h"
#include "trace/line.h"

namespace tev::trace {

// The trace runs inside calls whose callers may look at the last error.
using os::KeepLastError;

// Room of one block: a call's line and the moments under it.
inline constexpr size_t kBlockRoom = 16384;
inline constexpr size_t kCallLineRoom = 2048;
inline constexpr int kMaxMoments = 200;

// How a block's first line is marked.
enum class Mark { kNone, kFailed };

// Writes a block of lines (each ending in a newline, without its stamp):
// each gets the stamp of the moment it is written, with the context's
// number (0: none); the first gets the mark, and the count of lines that
// could not be written before it. A block that cannot be written is
// counted, never waited for more than once (see trace.cpp).
void WriteLines(const char* lines, size_t size, int count, uint32_t context, Mark mark);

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
  // Writes the call's "started" line (at most once) when it has to wait:
  // start(call), through the record that owns the frame.
  void (*start)(void* call) = nullptr;
  void* call = nullptr;
};
void EnterFrame(Frame* frame);
void LeaveFrame(Frame* frame);

// The short numbers of this process's contexts, from the open that gave a
// handle (or the first call the trace saw, for a context opened before it
// was switched on) to the close that ended it: lines of one job can be
// picked out by process and number, whatever the handle's value. *is_new:
// the number was given now.
uint32_t ContextNumber(const void* handle, bool* is_new);
uint32_t ContextOpened(const void* handle);
void ContextClosed(const void* handle);

}  // namespace tev::trace
