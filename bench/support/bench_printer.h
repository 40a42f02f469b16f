// A simulated machine with one family-3 fax printer (up to 500
// destinations), for the benchmarks of the host build.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

#include "base/driver_table.h"
#include "platform/sim/sim.h"

namespace tevbench {

inline std::string SetUpPrinter() {
  tev::sim::Reset();
  std::ofstream table(tev::sim::LibraryDir() + "/tevdrivers.txt", std::ios::binary);
  int row_of_family3 = -1;
  for (int row = 0; row < tev::contract::kSupportedDriverRows; ++row) {
    char name[64];
    std::snprintf(name, sizeof name, "Bench Fax Driver %02d", row);
    table << name << "\r\n";
    if (row_of_family3 < 0 && tev::contract::FamilyOfRow(row) == 3) row_of_family3 = row;
  }
  table.close();
  char driver[64];
  std::snprintf(driver, sizeof driver, "Bench Fax Driver %02d", row_of_family3);
  tev::sim::AddPrinter("Bench Fax", driver);
  return "Bench Fax";
}

}  // namespace tevbench
