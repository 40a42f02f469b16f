// The development printer's row: taken only where the table has room for the
// family, and given back without touching any other row.
#include <gtest/gtest.h>

#include "contract/driver_table.h"
#include "devtable.h"

namespace {

using tev::contract::FamilyOfRow;
using tev::contract::ParseDriverTable;

constexpr char kDev[] = "TEV Development Fax Driver";

std::vector<std::string> FullTable() {
  std::vector<std::string> rows;
  for (int row = 0; row < tev::contract::kSupportedDriverRows; ++row) rows.push_back("Real " + std::to_string(row));
  return rows;
}

TEST(TevfaxDevTable, TheRowIsAnEmptyRowOfTheFamilyAskedFor) {
  std::vector<std::string> real = FullTable();
  real[22].clear();  // family 3 has rows 21 and 22
  std::vector<std::string> has_dev = real;
  has_dev[22] = kDev;
  const struct {
    const char* shows;
    std::vector<std::string> rows;
    uint16_t family;
    int row;  // -1: refused
  } cases[] = {
      {"no table: the family's first row", {}, 3, 21},
      {"a real table: its free row of the family", real, 3, 22},
      {"the driver's own row is kept", has_dev, 3, 22},
      {"a family whose rows are all taken is refused", real, 5, -1},
      {"a number no row stands for is refused", {}, 7, -1},
      {"the last family of the table", {}, 17, 35},
  };
  for (const auto& c : cases) {
    std::string why;
    std::optional<int> row = tevtools::tevfax::DevRowFor(c.rows, kDev, c.family, &why);
    EXPECT_EQ(row.value_or(-1), c.row) << c.shows;
    if (row) EXPECT_EQ(FamilyOfRow(*row), c.family) << c.shows;
    else EXPECT_FALSE(why.empty()) << c.shows;
  }
}

TEST(TevfaxDevTable, AddingAndRemovingLeavesTheOtherRowsAsTheyWere) {
  std::vector<std::string> real = FullTable();
  real[22].clear();
  std::string with = tevtools::tevfax::TableTextWith(real, kDev, 22);
  std::vector<std::string> read = ParseDriverTable(with);
  ASSERT_EQ(read.size(), 37u);
  EXPECT_EQ(read[22], kDev);
  EXPECT_EQ(read[21], "Real 21");

  // Moving to another family leaves no second row behind.
  std::vector<std::string> moved = ParseDriverTable(tevtools::tevfax::TableTextWith(read, kDev, 21));
  EXPECT_EQ(moved[21], kDev);
  EXPECT_EQ(moved[22], "");

  bool all_empty = true;
  std::vector<std::string> back = tevtools::tevfax::RowsWithout(read, kDev, &all_empty);
  EXPECT_FALSE(all_empty);
  EXPECT_EQ(back, real);

  // A table that held only the development row is empty afterwards.
  std::vector<std::string> own = ParseDriverTable(tevtools::tevfax::TableTextWith({}, kDev, 21));
  tevtools::tevfax::RowsWithout(own, kDev, &all_empty);
  EXPECT_TRUE(all_empty);
}

TEST(TevfaxDevTable, TheFamiliesAreTheTablesOwn) {
  std::vector<uint16_t> f = tevtools::tevfax::TableFamilies();
  EXPECT_EQ(f, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 17, 32, 64, 128, 256, 1024, 2048, 8192}));
}

}  // namespace
