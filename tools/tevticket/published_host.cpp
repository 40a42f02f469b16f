// The host build has no printers to look at: only ticket files are read.
#include "published.h"

namespace tevtools::tevticket {

bool PrinterExists(const std::string&) { return false; }
std::optional<Mark> ReadMark(const std::string&) { return std::nullopt; }

std::optional<Published> ReadPublishedTicket(const std::string&, std::string* why, NoTicket* reason) {
  if (why) *why = "reading a printer's published ticket needs the Windows build";
  if (reason) *reason = NoTicket::kNeedsWindows;
  return std::nullopt;
}

}  // namespace tevtools::tevticket
