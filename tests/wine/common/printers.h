// The printers that scripts/wine-prefix installs in the Wine prefix, and the
// driver names behind them. Every Wine suite takes its printers from here.
#pragma once

#include <cstdint>

namespace tevwine {

// Driver names of the test table data/tevdrivers.txt: row n is
// "TEV Test Fax Driver nn" (two digits), rows 0 to 36.
inline constexpr int kTableRows = 37;
inline constexpr char kDriverNamePrefix[] = "TEV Test Fax Driver ";

// Drivers that are installed but are not rows of the table.
inline constexpr char kPlainDriver[] = "TEV Plain Office Printer";
inline constexpr char kLegacyDriver[] = "TEV Legacy Driver (FAX)";

// Printer names. They contain spaces on purpose: the store key, the default
// printer entry and the driver check must all cope with them.
inline constexpr char kFaxF1[] = "TEV Fax F1";          // row 0, family 1
inline constexpr char kFaxF3[] = "TEV Fax F3";          // row 21, family 3
inline constexpr char kFaxF5[] = "TEV Fax F5";          // row 23, family 5
inline constexpr char kFaxF8192[] = "TEV Fax F8192";    // row 19, family 8192
inline constexpr char kPlainPrinter[] = "TEV Plain Printer";  // driver not in the table
inline constexpr char kLegacyPrinter[] = "TEV Legacy Fax";    // driver name contains "(FAX)"
// A name no printer has.
inline constexpr char kMissingPrinter[] = "TEV No Such Printer";

struct TestPrinter {
  const char* name;
  int row;          // row of its driver in the table; -1 when not in the table
  const char* driver;  // the driver when row is -1, else null (the row names it)
  uint16_t family;  // the family the row stands for; 0 when not a fax printer of the table
};

inline constexpr TestPrinter kTestPrinters[] = {
    {kFaxF1, 0, nullptr, 1},
    {kFaxF3, 21, nullptr, 3},
    {kFaxF5, 23, nullptr, 5},
    {kFaxF8192, 19, nullptr, 8192},
    {kPlainPrinter, -1, kPlainDriver, 0},
    {kLegacyPrinter, -1, kLegacyDriver, 0},
};

// The port every test printer prints to: a file, so StartDoc and EndDoc
// succeed with no display, dialog or device. Each job replaces its content
// ("NUL:" and "LPT1:" make EndDoc fail under Wine).
inline constexpr char kTestPort[] = "C:\\tevfax-output.prn";

// The PostScript driver of Wine renders for all of them; its data file is
// our own minimal PPD, copied into the printer-driver directory.
inline constexpr char kDriverFile[] = "wineps.drv";
inline constexpr char kPpdFile[] = "TEVFAX.PPD";

}  // namespace tevwine
