// Case-blind comparison of names that the library and its clients accept in
// either case (file extensions, line and mode names). Only A-Z fold, so the
// answer does not depend on the code page or the C locale.
#pragma once

#include <cstddef>
#include <string_view>

namespace tev::contract {

constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

}  // namespace tev::contract
