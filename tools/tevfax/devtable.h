// The development printer's row in a driver table: which row it takes for a
// family, and the table's text with it added or taken away. The table may be
// a real one an installer wrote; only empty rows are taken and only the
// development driver's own rows are cleared, so every other row keeps its
// name and its number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tevtools::tevfax {

// The families a table row can stand for, in ascending order.
std::vector<uint16_t> TableFamilies();

// The row for `driver` with `family`: the row that names it already, else
// the first empty row of that family. nullopt, with the reason in *why, when
// the family is unknown or each of its rows names another driver.
std::optional<int> DevRowFor(const std::vector<std::string>& rows, const std::string& driver, uint16_t family,
                             std::string* why);

// The table's text with `driver` in `row` and in no other row: 37 rows, CR LF.
std::string TableTextWith(std::vector<std::string> rows, const std::string& driver, int row);

// The rows with every row naming `driver` emptied; true in *all_empty when
// no row names any driver then (the table was the development printer's only).
std::vector<std::string> RowsWithout(std::vector<std::string> rows, const std::string& driver, bool* all_empty);
std::string TableText(const std::vector<std::string>& rows);

}  // namespace tevtools::tevfax
