/*
 * Turns the raw bytes of a text file into pages of UTF-16 lines in three stages. The sniffer must
 * see every byte before its verdict and mark length can be used. Each piece is then cut at a
 * character boundary, decoded, and fed to the pager, which keeps its open line, a pending CR and
 * half a surrogate pair between calls. Finish comes last, because it releases whatever the pager
 * still holds. DecodeUnicodeText and LayOutPages run these stages on a text held whole in memory.
 */
#include "client/text_layout.h"

#include <algorithm>
#include <cstdint>

namespace tev::client {
namespace {

bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Columns of a line: a surrogate pair is one character.
int Width(std::u16string_view s) {
  return static_cast<int>(std::count_if(s.begin(), s.end(), [](char16_t c) { return !IsLowSurrogate(c); }));
}

// The length of a UTF-8 sequence that starts with b0, 0 when b0 starts none.
int SequenceExtra(uint8_t b0, uint32_t* cp, uint32_t* min) {
  // The result is the number of continuation bytes due: 0 for ASCII, -1 for a byte that cannot
  // lead, in which case cp and min stay unwritten. min is the smallest value that needs this
  // length, so overlong forms can be refused.
  if (b0 < 0x80) { *cp = b0; *min = 0; return 0; }
  if ((b0 & 0xE0) == 0xC0) { *cp = b0 & 0x1F; *min = 0x80; return 1; }
  if ((b0 & 0xF0) == 0xE0) { *cp = b0 & 0x0F; *min = 0x800; return 2; }
  if ((b0 & 0xF8) == 0xF0) { *cp = b0 & 0x07; *min = 0x10000; return 3; }
  return -1;
}

bool ValidCodePoint(uint32_t cp, uint32_t min) { return cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF); }

constexpr uint32_t kMinOfExtra[] = {0, 0x80, 0x800, 0x10000};

}  // namespace

// ---- encodings ----------------------------------------------------------------

void EncodingSniffer::Feed(std::string_view bytes) {
  for (const char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    // Recorded even once valid_ is false: the FF of a UTF-16 mark is itself invalid UTF-8, yet
    // Result needs it.
    if (seen_ < 3) head_[seen_] = b;
    ++seen_;
    if (!valid_) continue;
    if (need_ > 0) {
      if ((b & 0xC0) != 0x80) {
        valid_ = false;
        continue;
      }
      cp_ = (cp_ << 6) | (b & 0x3F);
      // The range can be judged only when the last byte is in: E0 80 80 gives 0, below the 0x800
      // that three bytes require.
      if (--need_ == 0 && !ValidCodePoint(cp_, kMinOfExtra[extra_])) valid_ = false;
      continue;
    }
    uint32_t cp = 0, min = 0;
    const int extra = SequenceExtra(b, &cp, &min);
    if (extra < 0) {
      valid_ = false;
    } else if (extra > 0) {
      non_ascii_ = true;
      need_ = extra_ = extra;
      cp_ = cp;
    }
  }
}

TextEncoding EncodingSniffer::Result() const {
  if (seen_ >= 2 && head_[0] == 0xFF && head_[1] == 0xFE) return TextEncoding::Utf16Le;
  const bool marked = seen_ >= 3 && head_[0] == 0xEF && head_[1] == 0xBB && head_[2] == 0xBF;
  // Pure ASCII reads the same in every code page; the caller's decoding will do.
  if (valid_ && need_ == 0 && (marked || non_ascii_)) return TextEncoding::Utf8;
  return TextEncoding::CodePage;
}

size_t EncodingSniffer::MarkBytes() const {
  switch (Result()) {
    case TextEncoding::Utf16Le: return 2;
    case TextEncoding::Utf8: return seen_ >= 3 && head_[0] == 0xEF && head_[1] == 0xBB && head_[2] == 0xBF ? 3 : 0;
    case TextEncoding::CodePage: return 0;
  }
  return 0;
}

size_t DecodableBytes(TextEncoding encoding, std::string_view bytes, bool more_to_come) {
  if (!more_to_come) return bytes.size();
  if (encoding == TextEncoding::Utf16Le) {
    // Up to the last LF code unit; else the last whole unit that starts no pair.
    for (size_t i = bytes.size() & ~size_t{1}; i >= 2; i -= 2)
      if (bytes[i - 2] == '\n' && bytes[i - 1] == '\0') return i;
    // No line end here. An odd byte waits for its other half, and so does a final high surrogate.
    // The result can be 0, so the caller must join the rest to the next piece. Pieces must start
    // on a code unit.
    size_t n = bytes.size() & ~size_t{1};
    if (n >= 2 && IsHighSurrogate(static_cast<char16_t>(static_cast<uint8_t>(bytes[n - 2]) |
                                                        static_cast<uint8_t>(bytes[n - 1]) << 8)))
      n -= 2;
    return n;
  }
  // An LF byte is never inside a character of UTF-8 or of a code page.
  const size_t lf = bytes.find_last_of('\n');
  if (lf != std::string_view::npos) return lf + 1;
  if (encoding == TextEncoding::Utf8) {
    size_t n = bytes.size();
    // back counts the continuation bytes passed. For 61 E2 82 the loop passes 82, finds E2 needing
    // two with back at 1, and returns 1, leaving E2 82 for later.
    for (size_t back = 0; back < 4 && n > 0; ++back) {
      const auto b = static_cast<uint8_t>(bytes[n - 1 - 0]);
      if ((b & 0xC0) != 0x80) {
        // n - 1 starts a sequence: keep it whole or wait for its rest.
        uint32_t cp, min;
        const int extra = SequenceExtra(b, &cp, &min);
        return extra > 0 && static_cast<size_t>(extra) > back ? n - 1 : bytes.size();
      }
      --n;
    }
  }
  return bytes.size();
}

namespace {

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF) in
// UTF-16; nullopt when bytes are no such UTF-8.
std::optional<std::u16string> DecodeUtf8(std::string_view bytes) {
  std::u16string out;
  // UTF-16 never needs more units than UTF-8 has bytes, so this is enough.
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    uint32_t cp, min;
    const int extra = SequenceExtra(static_cast<uint8_t>(bytes[i]), &cp, &min);
    if (extra < 0 || bytes.size() - i <= static_cast<size_t>(extra)) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
      const auto b = static_cast<uint8_t>(bytes[i + k]);
      if ((b & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (!ValidCodePoint(cp, min)) return std::nullopt;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600: the upper ten bits 0x3D give D83D, the lower ten 0x200 give DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += 1 + extra;
  }
  return out;
}

}  // namespace

std::u16string DecodeUtf16Le(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    out += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
  return out;
}

std::optional<std::u16string> DecodeUnicodeText(std::string_view bytes) {
  EncodingSniffer sniffer;
  sniffer.Feed(bytes);
  const std::string_view text = bytes.substr(sniffer.MarkBytes());
  switch (sniffer.Result()) {
    case TextEncoding::Utf16Le: return DecodeUtf16Le(text);
    case TextEncoding::Utf8: return DecodeUtf8(text);
    case TextEncoding::CodePage: return std::nullopt;
  }
  return std::nullopt;
}

// ---- pages ----------------------------------------------------------------------

TextPager::TextPager(int columns, int rows)
    : columns_(std::max(columns, 1)), rows_(static_cast<size_t>(std::max(rows, 1))) {}

void TextPager::EmitPage() {
  done_.push_back(std::move(page_));
  page_.clear();
  ++emitted_;
}

void TextPager::Put(std::u16string line) {
  // A full page stays here until another line arrives, so text that exactly fills it leaves no
  // empty page behind.
  if (page_.size() == rows_) EmitPage();
  page_.push_back(std::move(line));
}

void TextPager::EndLine() {
  Put(std::move(line_));
  line_.clear();
  width_ = 0;
  line_open_ = false;
}

// A full line breaks at its last blank when the break keeps at least half of
// it; otherwise it is cut where it is full.
void TextPager::Wrap() {
  // With 10 columns, "hello worl" has its blank at 5, half of 10, so "hello" goes out, the blank
  // is dropped and "worl" opens the next line. "ab cdefghi" has it at 2 and is cut whole.
  const size_t blank = line_.find_last_of(u' ');
  if (blank != std::u16string::npos && blank > 0 && blank >= line_.size() / 2) {
    std::u16string rest = line_.substr(blank + 1);
    line_.resize(blank);
    Put(std::move(line_));
    line_ = std::move(rest);
  } else {
    Put(std::move(line_));
    line_.clear();
  }
  width_ = Width(line_);
}

void TextPager::Add(std::u16string_view character) {
  // Wrapping waits for the character that does not fit, so a line of exactly columns_ characters
  // followed by a line end yields no extra empty line.
  if (width_ == columns_) Wrap();
  line_ += character;
  ++width_;
  line_open_ = true;
}

void TextPager::Feed(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A high surrogate kept from the previous piece is settled first: joined with c, or added
    // alone, after which c is handled as usual.
    if (high_) {
      const char16_t high = high_;
      high_ = 0;
      if (IsLowSurrogate(c)) {
        const char16_t pair[] = {high, c};
        Add(std::u16string_view(pair, 2));
        continue;
      }
      Add(std::u16string_view(&high, 1));
    }
    const bool after_cr = after_cr_;
    after_cr_ = false;
    if (c == u'\r') {
      EndLine();
      after_cr_ = true;
    } else if (c == u'\n') {
      if (!after_cr) EndLine();
    } else if (c == u'\f') {
      // With no open line and an empty page nothing happens, so repeated form feeds make no blank
      // pages.
      if (line_open_) EndLine();
      if (!page_.empty()) EmitPage();
    } else if (c == u'\t') {
      // The count is fixed before the first Add changes width_: at width 5 it is 3 blanks, at
      // width 8 it is 8.
      for (int n = kTabWidth - width_ % kTabWidth; n > 0; --n) Add(u" ");
    } else if (c < 0x20 || c == 0x7F) {
      Add(u" ");
    } else if (IsHighSurrogate(c) && i + 1 == text.size()) {
      // Only the last unit of a piece is held back; this test also keeps the text[i + 1] below in
      // range.
      high_ = c;
    } else if (IsHighSurrogate(c) && IsLowSurrogate(text[i + 1])) {
      Add(text.substr(i, 2));
      ++i;
    } else {
      Add(text.substr(i, 1));
    }
  }
}

void TextPager::Finish() {
  if (high_) {
    const char16_t high = high_;
    high_ = 0;
    Add(std::u16string_view(&high, 1));
  }
  after_cr_ = false;
  if (line_open_) EndLine();
  // emitted_ is tested rather than done_, since the caller may already have taken the pages. Empty
  // text gives one page without lines.
  if (!page_.empty() || emitted_ == 0) EmitPage();
}

TextPage TextPager::TakePage() {
  // Call only while HasPage is true; front of an empty deque is undefined.
  TextPage page = std::move(done_.front());
  done_.pop_front();
  return page;
}

std::vector<TextPage> LayOutPages(std::u16string_view text, int columns, int rows) {
  TextPager pager(columns, rows);
  pager.Feed(text);
  pager.Finish();
  std::vector<TextPage> pages;
  while (pager.HasPage()) pages.push_back(pager.TakePage());
  return pages;
}

}  // namespace tev::client
