// Character classes and field helpers shared by the stages of the library.
// Every test compares single-byte values; no case folding.
#pragma once

#include <cstddef>
#include <cstring>

#include "dialstr/dialstr.h"

namespace tev::dialstr::detail {

inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

inline bool IsNumberChar(unsigned char c) {
  return IsDigit(c) || c == '*' || c == '#' || c == '-' || c == 'T' || c == 't';
}
inline bool IsUriChar(unsigned char c) {
  return c != 0 && std::strchr(";:?&=+$,_.!~'()%/@[]", c) != nullptr;
}
inline bool IsFcodeChar(unsigned char c) { return IsDigit(c) || c == '*' || c == '#' || c == ' '; }
inline bool IsSadrChar(unsigned char c) { return IsDigit(c) || c == '*' || c == '#'; }
inline bool IsUuiChar(unsigned char c) { return IsDigit(c) || c == '*' || c == '#' || c == '-'; }

inline bool IsIpLine(LibfaxLineType line) { return line == LIBFAX_LINE_SIP || line == LIBFAX_LINE_H323; }
inline bool IsIg3Line(LibfaxLineType line) { return line == LIBFAX_LINE_IG3 || line == LIBFAX_LINE_IG3_EXT; }
// Classes that carry the S, I, P and W codes: G3, IG3 and IP.
inline bool IsFcodeLine(LibfaxLineType line) { return line <= LIBFAX_LINE_IG3_EXT || IsIpLine(line); }
// Classes that carry the / and U codes: IG3 and G4.
inline bool IsG4codeLine(LibfaxLineType line) { return IsIg3Line(line) || line == LIBFAX_LINE_G4; }
// Classes whose only codes are the F-codes: G3 and IP.
inline bool IsG3OrIpLine(LibfaxLineType line) { return line <= LIBFAX_LINE_EXT_AUTO || IsIpLine(line); }

// Characters of a text field up to its terminator, never beyond its width:
// a caller's field need not be terminated.
inline int FieldLength(const char* field, size_t width) {
  size_t n = 0;
  while (n < width && field[n] != 0) ++n;
  return static_cast<int>(n);
}
template <size_t N>
inline int FieldLength(const char (&field)[N]) {
  return FieldLength(field, N);
}

}  // namespace tev::dialstr::detail
