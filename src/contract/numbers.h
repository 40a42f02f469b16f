// What counts as a number in the store and in the legacy profile, the way the
// library reads one: a program that shows or repairs those values must call
// "unreadable" exactly what the library refuses. Header-only and free of
// platform calls, like store_contract.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "tevapi.h"

namespace tev::contract {

// The bit of a line type in the set TevGetLineType answers; 0 for line type 3
// and values outside 1 to 16.
constexpr uint32_t LineTypeBit(int32_t line_type) { return static_cast<uint32_t>(TEV_LINE_TYPE_BIT(line_type)); }
static_assert(LineTypeBit(1) == 0x0001 && LineTypeBit(4) == 0x0004 && LineTypeBit(16) == 0x4000);

// A store number is a REG_DWORD of exactly 4 bytes. Any other type or size
// under its name is no number, not even a cut one: its bytes taken as one
// would restart a count or free a held printer.
inline constexpr uint32_t kStoreNumberType = 4;  // REG_DWORD
inline constexpr uint32_t kStoreNumberSize = 4;
inline constexpr bool IsStoreNumber(uint32_t type, uint32_t size) {
  return type == kStoreNumberType && size == kStoreNumberSize;
}

// A profile number is read as text into this many bytes; a text that fills
// them (the terminator's byte aside) may have been cut, and is no number.
inline constexpr uint32_t kProfileNumberRoom = 32;
inline constexpr bool ProfileNumberTextFits(uint32_t length) { return length < kProfileNumberRoom - 1; }

// The number a profile text stands for, read the way GetPrivateProfileInt
// reads it: leading blanks, an optional sign, decimal digits up to the first
// other character, a negative one wrapped to 32 bits; `fallback` when the
// text is empty. A number outside -2^31 to 2^32-1 is none (nullopt): cut to
// 32 bits, "4294967296" would read as 0, a free lock.
inline std::optional<uint32_t> ParseProfileNumber(const char* text, uint32_t fallback) {
  if (!text || !*text) return fallback;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const uint64_t limit = negative ? uint64_t{1} << 31 : UINT32_MAX;
  uint64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    if (value > limit) return std::nullopt;
  }
  const auto number = static_cast<uint32_t>(value);
  return negative ? 0u - number : number;
}

// A time HHMM as four digits, "0930": a start time as the ticket and the
// legacy profile carry it, and as the tools show one.
inline std::string HhmmText(uint32_t hhmm) {
  char text[16];
  std::snprintf(text, sizeof text, "%04u", static_cast<unsigned>(hhmm));
  return text;
}

}  // namespace tev::contract
