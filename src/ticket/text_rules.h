// "At most N characters of class C": the one check behind every text the
// option setters take. A rule is data (a length range and a character set),
// so each setter's rule reads as one line of a table.
//
// Characters are bytes of the ANSI code page. No check reads more than
// max_length + 1 bytes of a text, so a rule also guards a fixed field of a
// caller's block that lacks its terminator (its room is max_length + 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tev::ticket::text {

// A set of byte values, built at compile time.
class CharSet {
 public:
  constexpr CharSet() = default;
  constexpr bool has(unsigned char c) const { return (bits_[c >> 6] >> (c & 63)) & 1; }
  constexpr bool has(char c) const { return has(static_cast<unsigned char>(c)); }

  // Exactly the listed characters.
  static constexpr CharSet Of(std::string_view members) {
    CharSet s;
    for (char c : members) s.add(static_cast<unsigned char>(c));
    return s;
  }
  // Every byte from lowest to highest, both included.
  static constexpr CharSet Range(unsigned char lowest, unsigned char highest) {
    CharSet s;
    for (unsigned c = lowest; c <= highest; ++c) s.add(static_cast<unsigned char>(c));
    return s;
  }
  constexpr CharSet operator|(const CharSet& other) const {
    CharSet s = *this;
    for (int i = 0; i < 4; ++i) s.bits_[i] |= other.bits_[i];
    return s;
  }
  constexpr CharSet Without(std::string_view members) const {
    CharSet s = *this;
    for (char c : members) s.remove(static_cast<unsigned char>(c));
    return s;
  }

 private:
  constexpr void add(unsigned char c) { bits_[c >> 6] |= uint64_t{1} << (c & 63); }
  constexpr void remove(unsigned char c) { bits_[c >> 6] &= ~(uint64_t{1} << (c & 63)); }
  uint64_t bits_[4] = {};
};

inline constexpr CharSet kAnyChar = CharSet::Range(0x01, 0xFF);
inline constexpr CharSet kDigits = CharSet::Range('0', '9');
inline constexpr CharSet kLettersAndDigits = CharSet::Range('A', 'Z') | CharSet::Range('a', 'z') | kDigits;
inline constexpr CharSet kPrintableAscii = CharSet::Range(0x20, 0x7E);  // space included

// A text of min_length to max_length characters, each in chars; with
// empty_ok the empty text passes as well (for "empty, or 4 to 8 digits").
struct TextRule {
  size_t min_length;
  size_t max_length;
  CharSet chars;
  bool empty_ok = false;
};

// At most `max` characters of any kind.
constexpr TextRule AtMost(size_t max) { return {0, max, kAnyChar}; }
constexpr TextRule AtMost(size_t max, CharSet chars) { return {0, max, chars}; }

// The length of text when it is at most `max` characters; max + 1 when it is
// longer (the scan stops there).
constexpr size_t LengthUpTo(const char* text, size_t max) {
  size_t n = 0;
  while (n <= max && text[n] != '\0') ++n;
  return n;
}

// Whether text passes the rule: its length first, then each character. A
// null text never passes.
constexpr bool Fits(const char* text, const TextRule& rule) {
  if (!text) return false;
  const size_t n = LengthUpTo(text, rule.max_length);
  if (n == 0 && rule.empty_ok) return true;
  if (n < rule.min_length || n > rule.max_length) return false;
  for (size_t i = 0; i < n; ++i)
    if (!rule.chars.has(text[i])) return false;
  return true;
}

// The same for a text that is already in hand with its length.
constexpr bool Fits(std::string_view text, const TextRule& rule) {
  const size_t n = text.size();
  if (n == 0 && rule.empty_ok) return true;
  if (n < rule.min_length || n > rule.max_length) return false;
  for (char c : text)
    if (!rule.chars.has(c)) return false;
  return true;
}

// A text that may lack its terminator within `room` bytes, as a view of at
// most `room` characters.
constexpr std::string_view Bounded(const char* text, size_t room) {
  size_t n = 0;
  while (n < room && text[n] != '\0') ++n;
  return {text, n};
}

// The text as a view; only for a text that passed a rule (so its length is known).
inline std::string_view ViewOf(const char* text, const TextRule& rule) {
  return std::string_view(text, LengthUpTo(text, rule.max_length));
}

// Whether the file name of a path has the given extension (".fcp"), ASCII
// letters compared without regard to case. The extension runs from the last
// '.' of the file name: the part after a drive "X:" and the last '\\' or '/'.
bool HasExtension(std::string_view path, std::string_view extension);

}  // namespace tev::ticket::text
