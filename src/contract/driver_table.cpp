// Reads the supported-driver table by the rules of driver_table.h.
#include "contract/driver_table.h"

#include <fstream>

namespace tev::contract {

std::vector<std::string> ParseDriverTable(std::string_view bytes) {
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
  std::vector<std::string> rows;
  size_t at = 0;
  while (at < bytes.size() && rows.size() < kSupportedDriverRows) {
    size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view row = bytes.substr(at, end - at);
    while (!row.empty() && (row.back() == ' ' || row.back() == '\t')) row.remove_suffix(1);
    rows.emplace_back(row);
    // CR CR LF is one line end (an editor that saved CR LF in text mode), a
    // lone CR another; the row after either keeps its number.
    for (std::string_view line_end : {"\r\r\n", "\r\n", "\r", "\n"}) {
      if (bytes.substr(end).starts_with(line_end)) {
        end += line_end.size();
        break;
      }
    }
    at = end;
  }
  return rows;
}

std::optional<std::vector<std::string>> ReadDriverTable(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  // 37 names of a few hundred characters at most: whatever lies beyond is no row.
  constexpr size_t kMaxTableBytes = 64 * 1024;
  std::string bytes(kMaxTableBytes, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (file.bad()) return std::nullopt;
  bytes.resize(static_cast<size_t>(file.gcount()));
  return ParseDriverTable(bytes);
}

int DriverRowOf(const std::vector<std::string>& rows, std::string_view driver) {
  for (size_t row = 0; row < rows.size(); ++row) {
    if (!rows[row].empty() && rows[row] == driver) return static_cast<int>(row);
  }
  return -1;
}

uint16_t FamilyOfRow(int row) {
  static constexpr uint16_t kFamilyOfRow[kSupportedDriverRows] = {
      1,    1,    2,    2,    8,    32,   32,   4,    4,    128, 256, 64, 64,
      8,    64,   1024, 1024, 2048, 64,   8192, 8192, 3,    3,   5,   5,  6,
      6,    9,    10,   11,   11,   9,    13,   14,   15,   17,  17};
  return row >= 0 && row < kSupportedDriverRows ? kFamilyOfRow[row] : 1;
}

}  // namespace tev::contract
