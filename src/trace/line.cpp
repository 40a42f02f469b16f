// The trace's line formatting.
#include "trace/line.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/os.h"

namespace tev::trace {
namespace {

// Bytes from p to the end of its page.
size_t ToPageEnd(const char* p) { return os::kPageSize - reinterpret_cast<uintptr_t>(p) % os::kPageSize; }

// Measures a caller's text without reading past what can be read: the
// characters up to its end, at most limit; *ended tells whether it ended.
// No read crosses into the page after the one that holds the end: that
// page may be gone, or go while we read, whatever it was a moment before.
size_t Measure(const char* text, size_t limit, char* copy, size_t copy_room, bool* ended) {
  constexpr size_t kChunk = 256;
  size_t n = 0;
  *ended = false;
  while (n < limit) {
    char chunk[kChunk];
    size_t want = limit - n < kChunk ? limit - n : kChunk;
    if (const size_t page = ToPageEnd(text + n); want > page) want = page;
    const size_t got = os::TraceCopyReadable(text + n, chunk, want);
    const void* nul = std::memchr(chunk, '\0', got);
    const size_t used = nul ? static_cast<size_t>(static_cast<const char*>(nul) - chunk) : got;
    if (n < copy_room) std::memcpy(copy + n, chunk, used < copy_room - n ? used : copy_room - n);
    n += used;
    if (nul) {
      *ended = true;
      break;
    }
    if (got < want) break;  // unreadable from here on
  }
  return n;
}

}  // namespace

Line& Line::Add(const char* text, size_t n) {
  const size_t left = room_ - 1 - size_;
  if (n > left) n = left;
  std::memcpy(buf_ + size_, text, n);
  size_ += n;
  return *this;
}

Line& Line::Add(const char* text) { return Add(text, std::strlen(text)); }

Line& Line::Format(const char* format, ...) {
  const size_t left = room_ - size_;  // vsnprintf's terminator goes where End's newline will
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buf_ + size_, left, format, args);
  va_end(args);
  if (n > 0) size_ += static_cast<size_t>(n) < left ? static_cast<size_t>(n) : left - 1;
  return *this;
}

Line& Line::Number(int64_t n) { return Format("%lld", static_cast<long long>(n)); }
Line& Line::Hex(uint64_t n) { return Format("0x%llx", static_cast<unsigned long long>(n)); }
Line& Line::Pointer(const void* p) { return p ? Hex(reinterpret_cast<uintptr_t>(p)) : Add("null"); }

Line& Line::Field(const char* field, size_t size) { return Quoted(field, size, true); }

Line& Line::Quoted(const char* field, size_t size, bool size_is_end) {
  char first;
  if (size > 0 && os::TraceCopyReadable(field, &first, 1) == 0) return Pointer(field).Add(" (unreadable)");
  char copy[kTextShown];
  bool ended = false;
  const size_t n = Measure(field, size, copy, sizeof copy, &ended);
  ended = ended || (size_is_end && n == size);
  Add("\"");
  for (size_t i = 0; i < n && i < kTextShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(copy[i]);
    switch (c) {
      case '"': Add("\\\""); break;
      case '\\': Add("\\\\"); break;
      case '\n': Add("\\n"); break;
      case '\r': Add("\\r"); break;
      case '\t': Add("\\t"); break;
      default:
        if (c < 0x20 || c == 0x7f) Format("\\x%02x", c);
        else Add(&copy[i], 1);
    }
  }
  Add("\"");
  if (n > kTextShown) {
    Format(ended ? "...(%llu characters)" : "...(more than %llu characters)", static_cast<unsigned long long>(n));
  }
  return *this;
}

Line& Line::Text(const char* text) { return text ? Quoted(text, kTextMeasured, false) : Add("null"); }

Line& Line::SecretField(const char* field, size_t size) { return Secret(field, size, true); }

Line& Line::Secret(const char* field, size_t size, bool size_is_end) {
  char first;
  if (size > 0 && os::TraceCopyReadable(field, &first, 1) == 0) return Add("(unreadable)");
  char copy[1];
  bool ended = false;
  const size_t n = Measure(field, size, copy, 0, &ended);
  ended = ended || (size_is_end && n == size);
  if (n == 0) return Add("(empty)");
  return Format(ended ? "(set, %llu characters)" : "(set, more than %llu characters)", static_cast<unsigned long long>(n));
}

Line& Line::Secret(const char* text) { return text ? Secret(text, kTextMeasured, false) : Add("null"); }

void Line::End() { buf_[size_++] = '\n'; }

}  // namespace tev::trace
