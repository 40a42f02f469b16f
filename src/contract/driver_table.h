// The supported-driver table, tevdrivers.txt beside the library: one fax
// driver name per line, row 0 first; the row decides the driver family. The
// library and the programs that show the table read it by these rules, so
// that no program shows a table the library would read otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tev::contract {

inline constexpr int kSupportedDriverRows = 37;
inline constexpr char kDriverTableFile[] = "tevdrivers.txt";

// The rows of a table file as people's editors write it: a UTF-8 byte-order
// mark skipped; LF, CR LF, CR and CR CR LF line ends; trailing blanks and
// tabs of a row dropped; no row for the empty text after the last line end;
// rows after the 37th ignored. Empty rows keep their place, so every row
// keeps its number.
std::vector<std::string> ParseDriverTable(std::string_view bytes);

// The rows of the table file at path; nullopt when it cannot be read.
std::optional<std::vector<std::string>> ReadDriverTable(const std::string& path);

// The row that names this driver, or -1. An empty row names no driver.
int DriverRowOf(const std::vector<std::string>& rows, std::string_view driver);

// The family of a table row; rows outside 0 to 36 give family 1.
uint16_t FamilyOfRow(int row);

}  // namespace tev::contract
