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

// A caller's text, copied without reading past what can be read: the
// characters up to its end, at most limit (no more than kTextMeasured);
// false when not even its first byte can be read. No read crosses into the
// page after the one that holds the end: that page may be gone, or go while
// we read, whatever it was a moment before. One system copy per page.
struct Measured {
  char text[kTextMeasured];
  size_t size = 0;
  bool ended = false;
  ~Measured() { std::memset(text, 0, size < sizeof text ? size : sizeof text); }  // it may be a secret
};
bool Measure(const char* from, size_t limit, Measured* m) {
  if (limit > kTextMeasured) limit = kTextMeasured;
  while (m->size < limit) {
    size_t want = limit - m->size;
    if (const size_t page = ToPageEnd(from + m->size); want > page) want = page;
    const size_t got = os::TraceCopyReadable(from + m->size, m->text + m->size, want);
    if (got == 0 && m->size == 0 && want > 0) return false;
    const void* nul = std::memchr(m->text + m->size, '\0', got);
    if (nul) {
      m->size = static_cast<size_t>(static_cast<const char*>(nul) - m->text);
      m->ended = true;
      return true;
    }
    m->size += got;
    if (got < want) break;  // unreadable from here on
  }
  return true;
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
  Measured m;
  if (!Measure(field, size, &m)) return Pointer(field).Add(" (unreadable)");
  return Show(m.text, m.size, m.ended || (size_is_end && m.size == size));
}

Line& Line::Own(const char* field, size_t size) {
  const void* nul = std::memchr(field, '\0', size);
  return Show(field, nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : size, true);
}

Line& Line::OwnText(const char* text) { return text ? Own(text, std::strlen(text)) : Add("null"); }

Line& Line::Show(const char* text, size_t n, bool ended) {
  Add("\"");
  for (size_t i = 0; i < n && i < kTextShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': Add("\\\""); break;
      case '\\': Add("\\\\"); break;
      case '\n': Add("\\n"); break;
      case '\r': Add("\\r"); break;
      case '\t': Add("\\t"); break;
      default:
        if (c < 0x20 || c == 0x7f) Format("\\x%02x", c);
        else Add(&text[i], 1);
    }
  }
  Add("\"");
  if (n > kTextShown) {
    Format(ended ? "...(%llu characters)" : "...(more than %llu characters)", static_cast<unsigned long long>(n));
  }
  return *this;
}

Line& Line::Text(const char* text) { return text ? Quoted(text, kTextMeasured, false) : Add("null"); }

Line& Line::Secret(const char* text) {
  if (!text) return Add("null");
  Measured m;
  if (!Measure(text, kTextMeasured, &m)) return Add("(unreadable)");
  return SecretLength(m.size, m.ended);
}

Line& Line::SecretOwn(const char* field, size_t size) {
  const void* nul = std::memchr(field, '\0', size);
  return SecretLength(nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : size, true);
}

Line& Line::SecretLength(size_t n, bool ended) {
  if (n == 0) return Add("(empty)");
  return Format(ended ? "(set, %llu characters)" : "(set, more than %llu characters)", static_cast<unsigned long long>(n));
}

void Line::End() { buf_[size_++] = '\n'; }

}  // namespace tev::trace
