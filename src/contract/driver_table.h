// The supported-driver table as a text, and what a row stands for: the
// library reads tevdrivers.txt by these rules, and a client that shows or
// writes the table (tevfax printers, tevfax devprinter) must read it the same
// way. Free of platform calls; where the file lies is the reader's business.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tev::contract {

inline constexpr int kSupportedDriverRows = 37;
inline constexpr const char kDriverTableFile[] = "tevdrivers.txt";
// 37 names of a few hundred characters at most: whatever lies beyond is no row.
inline constexpr size_t kMaxDriverTableBytes = 64 * 1024;

// The rows of a table file as people's editors write it: a UTF-8 byte-order
// mark skipped; LF, CR LF, CR and CR CR LF line ends; trailing blanks and
// tabs of a row dropped; no row for the empty text after the last line end.
// Empty rows keep their place, so every row keeps its number.
std::vector<std::string> ParseDriverTable(std::string_view bytes);

// The family of a table row; rows outside 0 to 36 give family 1.
uint16_t FamilyOfRow(int row);

}  // namespace tev::contract
