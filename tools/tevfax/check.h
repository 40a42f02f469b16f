// `tevfax check`: a destination checked the way `tevfax send` would take it.
// With a printer it goes the whole road on a context of that printer (the
// printer's line types and its family's address rules); without one only the
// dial string is checked, on the line its line type maps to.
#pragma once

#include <string>

#include "client/destinations.h"
#include "client/line_types.h"

namespace tevtools::tevfax {

struct CheckReport {
  bool ok = false;
  std::string text;  // what to print, lines ending in "\n"
};

// The dial string only.
CheckReport CheckDialStringOnly(const std::string& address, const tev::client::LineChoice& line);
// What `tevfax send PRINTER --to ADDRESS` decides for this destination.
CheckReport CheckOnPrinter(const std::string& printer, const tev::client::DestinationRequest& d);

}  // namespace tevtools::tevfax
