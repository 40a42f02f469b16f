#include "client/ansi_text.h"

#include "client/win.h"

#include <cstdio>

namespace tev::client {

namespace {

// "U+03A9" for each character (a surrogate pair is one).
std::string CodePoints(const std::wstring& w) {
  std::string out;
  for (size_t i = 0; i < w.size(); ++i) {
    unsigned code = static_cast<unsigned>(w[i]);
    if (IS_HIGH_SURROGATE(w[i]) && i + 1 < w.size() && IS_LOW_SURROGATE(w[i + 1]))
      code = 0x10000u + ((code - 0xD800u) << 10) + (static_cast<unsigned>(w[++i]) - 0xDC00u);
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", code);
    out += buf;
  }
  return out;
}

}  // namespace

namespace {

// One character (one or two UTF-16 units at text[i]) in the ANSI code page;
// false when the code page cannot carry it. UTF-8 carries every character;
// elsewhere a best-fit look-alike counts as not carried.
bool CarryOne(const wchar_t* text, size_t length, size_t i, size_t* units, std::string* out) {
  *units = (IS_HIGH_SURROGATE(text[i]) && i + 1 < length) ? 2 : 1;
  if (text[i] == 0) return false;
  const UINT cp = GetACP();
  const DWORD flags = cp == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  char buf[16];
  BOOL defaulted = FALSE;
  const int n = WideCharToMultiByte(cp, flags, text + i, static_cast<int>(*units), buf, sizeof buf, nullptr,
                                    cp == CP_UTF8 ? nullptr : &defaulted);
  if (n <= 0 || defaulted) return false;
  out->append(buf, static_cast<size_t>(n));
  return true;
}

}  // namespace

AnsiText ToAnsi(const wchar_t* text, size_t length) {
  AnsiText out;
  if (!text || length == 0) return out;
  // A zero inside a BSTR would silently cut the text short for the library.
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == 0) {
      out.refused.assign(1, L'\0');
      out.refused_at = i + 1;
      return out;
    }
  }
  // Character by character, so a refusal can say which and where.
  for (size_t i = 0, units = 1; i < length; i += units) {
    if (!CarryOne(text, length, i, &units, &out.text)) {
      out.refused.assign(text + i, units);
      out.refused_at = i + 1;
      out.text.clear();
      return out;
    }
  }
  return out;
}

std::string Shown(const std::wstring& text) {
  std::string out;
  for (size_t i = 0, units = 1; i < text.size(); i += units)
    if (!CarryOne(text.c_str(), text.size(), i, &units, &out)) out += CodePoints(text.substr(i, units));
  return out;
}

std::string ZeroWords(size_t position) { return "contains a zero character at position " + std::to_string(position); }

std::string RefusalWords(const AnsiText& t) {
  if (t.refused == std::wstring(1, L'\0')) return ZeroWords(t.refused_at);
  return "contains a character that the ANSI code page cannot carry (" + CodePoints(t.refused) + " at position " +
         std::to_string(t.refused_at) + ")";
}

}  // namespace tev::client
