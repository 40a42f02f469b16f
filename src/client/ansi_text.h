// Text that crosses from UTF-16 (scripts, the command line of the tools) to
// the library's ANSI code page, the one rule of every client: a character
// that the code page cannot carry is refused and named, never replaced by a
// best-fit look-alike or a "?" (a fax number or a file name would then name
// something else); a zero character is refused where it would cut the text.
// Windows only: the conversion is the system's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tev::client {

struct AnsiText {
  std::string text;
  std::wstring refused;   // empty when the whole text converted
  size_t refused_at = 0;  // 1-based position of the first refused character
  bool ok() const { return refused.empty(); }
};
AnsiText ToAnsi(const wchar_t* text, size_t length);
inline AnsiText ToAnsi(const std::wstring& w) { return ToAnsi(w.c_str(), w.size()); }

// The 1-based position of the first zero character, 0 when there is none:
// every call that takes the text as a C string would cut it there. Also for
// the tools' narrow texts, on every platform.
template <class Char>
size_t ZeroAt(std::basic_string_view<Char> text) {
  const size_t at = text.find(Char{});
  return at == text.npos ? 0 : at + 1;
}
inline size_t ZeroAt(const std::wstring& text) { return ZeroAt(std::wstring_view(text)); }
inline size_t ZeroAt(const std::string& text) { return ZeroAt(std::string_view(text)); }

// A text as a message shows it: in the ANSI code page, a character that it
// cannot carry (a zero among them) written as its code, "U+03A9".
std::string Shown(const std::wstring& text);

// "contains a zero character at position 3".
std::string ZeroWords(size_t position);
// What is wrong with a refused text: "contains a character that the ANSI code
// page cannot carry (U+03A9 at position 1)", or ZeroWords.
std::string RefusalWords(const AnsiText& t);

}  // namespace tev::client
