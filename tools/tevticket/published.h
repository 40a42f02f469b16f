// The ticket a printer has published right now: found through the printer's
// store ("FaxSettings" non-zero, "FileTitle" naming the mapping) and read
// from the named mapping, as the fax driver finds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tevtools {

struct Published {
  std::string title;            // the mapping's name
  uint32_t fax_settings = 0;    // the store's mark of the published ticket
  std::vector<uint8_t> bytes;   // the whole mapping
};

// nullopt with the reason in *why when no ticket can be read.
std::optional<Published> ReadPublishedTicket(const std::string& printer, std::string* why);

}  // namespace tevtools
