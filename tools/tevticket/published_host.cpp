// The host build has no printers to look at: only ticket files are read.
#include "published.h"

namespace tevtools {

std::optional<Published> ReadPublishedTicket(const std::string&, std::string* why) {
  if (why) *why = "reading a printer's published ticket needs the Windows build";
  return std::nullopt;
}

}  // namespace tevtools
