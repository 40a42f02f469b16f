/*
 * Finds a driver's row within one family and turns a list of rows into the table's text. The row
 * DevRowFor returns fits TableTextWith, which clears the driver's old rows through RowsWithout and
 * renders the result with TableText. A list shorter than the table counts as having empty rows at
 * its end.
 */
#include "devtable.h"

#include <algorithm>

#include "contract/driver_table.h"

namespace tevtools::tevfax {

namespace contract = tev::contract;

std::vector<uint16_t> TableFamilies() {
  std::vector<uint16_t> families;
  for (int row = 0; row < contract::kSupportedDriverRows; ++row) families.push_back(contract::FamilyOfRow(row));
  // std::unique drops only neighbouring duplicates, so the sort must come first: 5, 3, 5 becomes
  // 3, 5.
  std::sort(families.begin(), families.end());
  families.erase(std::unique(families.begin(), families.end()), families.end());
  return families;
}

std::optional<int> DevRowFor(const std::vector<std::string>& rows, const std::string& driver, uint16_t family,
                             std::string* why) {
  bool known = false;
  for (int row = 0; row < contract::kSupportedDriverRows; ++row) {
    if (contract::FamilyOfRow(row) != family) continue;
    known = true;
    if (row < static_cast<int>(rows.size()) && rows[row] == driver) return row;
  }
  if (!known) {
    *why = "no row of the driver table stands for family " + std::to_string(family);
    return std::nullopt;
  }
  // Runs only after no row of the family was found to name this driver, so the driver's own later
  // row wins over an earlier empty one.
  for (int row = 0; row < contract::kSupportedDriverRows; ++row) {
    if (contract::FamilyOfRow(row) == family && (row >= static_cast<int>(rows.size()) || rows[row].empty()))
      return row;
  }
  *why = "every row of family " + std::to_string(family) + " in the driver table names a driver already";
  return std::nullopt;
}

std::string TableText(const std::vector<std::string>& rows) {
  std::string text;
  for (int row = 0; row < contract::kSupportedDriverRows; ++row)
    text += (row < static_cast<int>(rows.size()) ? rows[row] : std::string()) + "\r\n";
  return text;
}

std::string TableTextWith(std::vector<std::string> rows, const std::string& driver, int row) {
  bool ignored = false;
  // Clearing must precede the assignment, or it would wipe the new entry. `row` must be from 0 to
  // kSupportedDriverRows - 1.
  rows = RowsWithout(std::move(rows), driver, &ignored);
  rows.resize(contract::kSupportedDriverRows);
  rows[static_cast<size_t>(row)] = driver;
  return TableText(rows);
}

std::vector<std::string> RowsWithout(std::vector<std::string> rows, const std::string& driver, bool* all_empty) {
  *all_empty = true;
  for (std::string& r : rows) {
    // Cleared before the test below, so the driver's own rows count as empty.
    if (r == driver) r.clear();
    if (!r.empty()) *all_empty = false;
  }
  return rows;
}

}  // namespace tevtools::tevfax
