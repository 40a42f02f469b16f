// Plain text laid out in pages for the text printer of the send road. Pure
// code, so the host tests can check it. A file of any size goes through in
// pieces: the encoding is told by one pass over its bytes, then each piece
// is decoded and fed to a pager that gives out a page as soon as it is full.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tev::client {

enum class TextEncoding {
  CodePage,  // plain ASCII or the system's ANSI code page, which the caller decodes
  Utf8,      // UTF-8 (with or without a mark) that holds a non-ASCII character and decodes cleanly
  Utf16Le,   // UTF-16LE with its byte-order mark
};

// Tells a file's encoding from all of its bytes, fed in pieces of any size.
class EncodingSniffer {
 public:
  void Feed(std::string_view bytes);
  TextEncoding Result() const;
  // Bytes at the start that are a byte-order mark, not text (valid with Result()).
  size_t MarkBytes() const;

 private:
  unsigned char head_[3] = {};
  size_t seen_ = 0;
  bool valid_ = true, non_ascii_ = false;
  int need_ = 0;  // continuation bytes still due
  int extra_ = 0;
  unsigned cp_ = 0;
};

// How many of bytes (a piece of text in encoding, not the file's end when
// more is to come) can be decoded now without cutting a character: up to
// the last line end, else up to the last whole character. The rest waits for
// the next piece.
size_t DecodableBytes(TextEncoding encoding, std::string_view bytes, bool more_to_come);

// UTF-16LE code units, a last odd byte dropped.
std::u16string DecodeUtf16Le(std::string_view bytes);

// The text of a whole file in UTF-16 when its bytes say which Unicode form
// they are; otherwise nullopt, and the caller decodes by the code page.
std::optional<std::u16string> DecodeUnicodeText(std::string_view bytes);

inline constexpr int kTabWidth = 8;

using TextPage = std::vector<std::u16string>;

// Pages of at most `rows` lines of at most `columns` characters. Lines end at
// LF, CR LF or CR; a tab moves to the next multiple of kTabWidth; a line too
// long is wrapped, at its last blank when that keeps at least half the line;
// a form feed starts a new page. Other control characters become blanks.
// Always at least one page; no empty page at the end. Text may be fed in
// pieces cut anywhere, even inside a CR LF or a surrogate pair.
class TextPager {
 public:
  TextPager(int columns, int rows);
  void Feed(std::u16string_view text);
  // The end of the text: the open line and the last page.
  void Finish();
  // Full pages, in order, taken as they come.
  bool HasPage() const { return !done_.empty(); }
  TextPage TakePage();

 private:
  void Put(std::u16string line);
  void EndLine();
  void Wrap();
  void Add(std::u16string_view character);
  void EmitPage();

  int columns_;
  size_t rows_;
  TextPage page_;
  std::deque<TextPage> done_;
  size_t emitted_ = 0;  // pages made so far
  std::u16string line_;
  int width_ = 0;
  bool line_open_ = false;  // text after the last line end
  bool after_cr_ = false;   // the last piece ended in CR: an LF that follows belongs to it
  char16_t high_ = 0;       // the last piece ended in the first half of a surrogate pair
};

// The whole text at once, through the pager.
std::vector<TextPage> LayOutPages(std::u16string_view text, int columns, int rows);

}  // namespace tev::client
