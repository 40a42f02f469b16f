// One trace line (or a block of them) in a fixed buffer: the trace never
// allocates and never throws. What does not fit is cut, and the cut shows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "trace/format.h"

namespace tev::trace {

// Texts longer than this are cut, with their length given.
inline constexpr size_t kTextShown = 80;
// How far a caller's text is measured; a longer one is "more than" this.
inline constexpr size_t kTextMeasured = 4096;

class Line {
 public:
  Line(char* buf, size_t room) : buf_(buf), room_(room) {}
  Line& Add(const char* text);
  Line& Add(const char* text, size_t n);
  Line& Format(const char* format, ...) TEV_PRINTF_FORMAT(2, 3);
  Line& Number(int64_t n);
  Line& Hex(uint64_t n);             // 0x1f
  Line& Pointer(const void* p);      // 0x1f, or null
  // A caller's text: quoted, control characters and quotes escaped, cut
  // after kTextShown characters with its length. The caller's memory is read
  // only as far as it can be read.
  Line& Text(const char* text);
  // Text of a caller's fixed-size field (need not end within it).
  Line& Field(const char* field, size_t size);
  // The same of memory the library owns (a record it copied, its own
  // values): read directly.
  Line& Own(const char* field, size_t size);
  Line& OwnText(const char* text);
  // A secret: never its characters, only "(set, N characters)", "(empty)" or null.
  Line& Secret(const char* text);
  Line& SecretOwn(const char* field, size_t size);
  size_t size() const { return size_; }
  const char* data() const { return buf_; }
  bool full() const { return size_ + 1 >= room_; }
  // Back to its first n characters.
  void Truncate(size_t n) { size_ = n < size_ ? n : size_; }
  // Ends the line with a newline, which always fits.
  void End();

 private:
  // A caller's text measured no further than size; size_is_end: a text
  // that fills it is whole (a field), else it is longer than shown.
  Line& Quoted(const char* text, size_t size, bool size_is_end);
  // n characters quoted and escaped; ended: n is the whole length.
  Line& Show(const char* text, size_t n, bool ended);
  Line& SecretLength(size_t n, bool ended);

  char* buf_;
  size_t room_;
  size_t size_ = 0;
};

}  // namespace tev::trace
