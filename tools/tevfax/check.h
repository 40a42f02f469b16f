// `tevfax check`: a dial string checked the way a job destination is, with
// the fault's position shown under the text.
#pragma once

#include <cstdint>
#include <string>

namespace tevfax {

struct CheckReport {
  bool ok = false;
  bool dial_line = true;  // false: the line type takes no dial string
  uint32_t flags = 0;     // the dial-string library's fault flags
  int position = -1;      // where the fault was found, -1 when not known
  std::string text;       // what to print, lines ending in "\n"
};

CheckReport CheckNumber(const std::string& number, int32_t line_type);

}  // namespace tevfax
