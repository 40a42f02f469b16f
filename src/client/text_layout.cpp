/*
 * Turns the raw bytes of a text file into UTF-16 and breaks that text into pages of lines for a
 * fixed-pitch printer. Decoding and layout are separate steps that share no state: the caller
 * decodes first, with its own fallback when nullopt comes back, and passes the text on. The layout
 * is a single pass that collects characters in one open line, moves it to the last page when it
 * ends or overflows, and opens a page only when needed.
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

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
std::optional<std::u16string> DecodeUtf8(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const auto b0 = static_cast<uint8_t>(bytes[i]);
    int extra;
    uint32_t cp, min;
    // min is the smallest code point that needs this many bytes; the check after the loop uses it
    // to refuse overlong forms, such as C0 80 for 0.
    if (b0 < 0x80) { extra = 0; cp = b0; min = 0; }
    else if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; min = 0x10000; }
    else return std::nullopt;
    // The sequence needs extra + 1 bytes, so one cut off at the end of the input is refused before
    // it is read.
    if (bytes.size() - i <= static_cast<size_t>(extra)) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
      const auto b = static_cast<uint8_t>(bytes[i + k]);
      if ((b & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    if (cp >= 0x10000) {
      // U+1F600 becomes 0xF600 here, which splits into D83D and DE00.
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

std::optional<std::u16string> DecodeUnicodeText(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    std::u16string out;
    // An odd byte at the end has no partner and is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      out += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
    return out;
  }
  const bool marked = bytes.substr(0, 3) == "\xEF\xBB\xBF";
  if (marked) bytes.remove_prefix(3);
  // Pure ASCII reads the same in every code page; the caller's decoding will do.
  const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  // Marked ASCII is still decoded here, so that the caller never sees the mark as text.
  if (ascii && !marked) return std::nullopt;
  return DecodeUtf8(bytes);
}

std::vector<TextPage> LayOutPages(std::u16string_view text, int columns, int rows) {
  columns = std::max(columns, 1);
  const size_t page_rows = static_cast<size_t>(std::max(rows, 1));
  std::vector<TextPage> pages(1);
  std::u16string line;
  int width = 0;
  bool line_open = false;  // text after the last line end

  auto put_line = [&](std::u16string l) {
    // A new page waits for a line to put on it, so text that exactly fills a page adds no blank
    // one.
    if (pages.back().size() == page_rows) pages.emplace_back();
    pages.back().push_back(std::move(l));
  };
  auto end_line = [&] {
    put_line(std::move(line));
    line.clear();
    width = 0;
    line_open = false;
  };
  // A full line breaks at its last blank when the break keeps at least half
  // of it; otherwise it is cut where it is full.
  auto wrap = [&] {
    // With 10 columns, "abcdef ghi" has its blank at 6, at least half of 10, so "abcdef" goes out
    // and "ghi" stays open. In "ab cdefghi" the blank at 2 is too early and the whole line is cut.
    const size_t blank = line.find_last_of(u' ');
    if (blank != std::u16string::npos && blank > 0 && blank >= line.size() / 2) {
      std::u16string rest = line.substr(blank + 1);
      line.resize(blank);
      put_line(std::move(line));
      line = std::move(rest);
    } else {
      put_line(std::move(line));
      line.clear();
    }
    width = Width(line);
  };
  auto add = [&](std::u16string_view character) {
    // Wraps only when a further character arrives, so a line of exactly columns characters stays
    // whole.
    if (width == columns) wrap();
    line += character;
    ++width;
    line_open = true;
  };

  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      end_line();
    } else if (c == u'\n') {
      end_line();
    } else if (c == u'\f') {
      if (line_open) end_line();
      // Several form feeds in a row give one page break, because an empty page is not left behind.
      if (!pages.back().empty()) pages.emplace_back();
    } else if (c == u'\t') {
      // The number of blanks is fixed before the first is added: 3 from column 5, a full 8 from
      // column 8.
      for (int n = kTabWidth - width % kTabWidth; n > 0; --n) add(u" ");
    } else if (c < 0x20 || c == 0x7F) {
      add(u" ");
    } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      add(text.substr(i, 2));
      ++i;
    } else {
      add(text.substr(i, 1));
    }
  }
  if (line_open) end_line();
  // Drops the page a final form feed opened, but keeps a sole empty page.
  if (pages.size() > 1 && pages.back().empty()) pages.pop_back();
  return pages;
}

}  // namespace tev::client
