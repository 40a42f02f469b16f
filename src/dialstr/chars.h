// Character classes and field helpers shared by the stages of the library.
// Every test compares single-byte values; no case folding.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dialstr/dialstr.h"
#include "tevapi.h"

namespace tev::dialstr::detail {

// One table of class bits per byte value: the scans test every character.
enum CharClass : uint8_t {
  kDigit = 0x01,
  kNumber = 0x02,  // NumberChars
  kUri = 0x04,     // UriChars
  kFcode = 0x08,   // FcodeChars
  kSadr = 0x10,    // SadrChars
  kUui = 0x20,     // UuiChars
  kLetter = 0x40,
};

constexpr std::array<uint8_t, 256> MakeClassTable() {
  std::array<uint8_t, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = kDigit | kNumber | kFcode | kSadr | kUui;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kLetter;
  for (int c = 'a'; c <= 'z'; ++c) t[c] |= kLetter;
  for (unsigned char c : {'*', '#'}) t[c] |= kNumber | kFcode | kSadr | kUui;
  t['-'] |= kNumber | kUui;
  t['T'] |= kNumber;
  t['t'] |= kNumber;
  t[' '] |= kFcode;
  for (const char* u = ";:?&=+$,_.!~'()%/@[]"; *u; ++u) t[static_cast<unsigned char>(*u)] |= kUri;
  return t;
}
inline constexpr std::array<uint8_t, 256> kCharClasses = MakeClassTable();

inline bool Is(unsigned char c, uint8_t classes) { return (kCharClasses[c] & classes) != 0; }
inline bool IsLetter(unsigned char c) { return Is(c, kLetter); }
inline bool IsNumberChar(unsigned char c) { return Is(c, kNumber); }
inline bool IsUriChar(unsigned char c) { return Is(c, kUri); }
inline bool IsFcodeChar(unsigned char c) { return Is(c, kFcode); }
inline bool IsSadrChar(unsigned char c) { return Is(c, kSadr); }
inline bool IsUuiChar(unsigned char c) { return Is(c, kUui); }

inline bool IsIpLine(LibfaxLineType line) { return line == LIBFAX_LINE_SIP || line == LIBFAX_LINE_H323; }
// How long an address on those lines may be, whatever the caller asks.
inline constexpr uint16_t kIpLineMaxLength = TEV_MAX_NET_ADDRESS;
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
  const void* end = std::memchr(field, 0, width);
  return static_cast<int>(end ? static_cast<const char*>(end) - field : static_cast<ptrdiff_t>(width));
}
template <size_t N>
inline int FieldLength(const char (&field)[N]) {
  return FieldLength(field, N);
}

// The checks that close a parse past the number scan: while `flags` is 0 the
// length patterns and, on IP lines, the IPv6 literal; then EnableCode, always.
// Returns `flags` with the checks' flags added.
LibfaxResult CloseParse(LibfaxLineType line_type, const DialCode& dial, const FaxCode& parts,
                        EnableInfo* enable, uint16_t max_length, int number_length, LibfaxResult flags);

}  // namespace tev::dialstr::detail
