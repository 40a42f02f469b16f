// The ticket a printer has published right now: found through the printer's
// store ("FaxSettings" non-zero, "FileTitle" naming the mapping) and read
// from the named mapping, as the fax driver finds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tevtools::tevticket {

struct Published {
  std::string title;            // the mapping's name
  uint32_t fax_settings = 0;    // the store's mark of the published ticket
  std::vector<uint8_t> bytes;   // the whole mapping
};

// Why no ticket could be read; each has its own message for the person.
enum class NoTicket {
  kNoSuchPrinter,   // no printer of that name is installed
  kNotPublished,    // "FaxSettings" is 0 or missing
  kNoMappingName,   // marked as published, but "FileTitle" is missing
  kCannotOpen,      // the named mapping cannot be opened (it is gone)
  kCannotRead,      // it opened but cannot be viewed
  kNeedsWindows,    // the host build has no printers
};

// The store's mark of a published ticket, without reading the mapping:
// cheap enough to poll. nullopt when no ticket is marked as published.
struct Mark {
  uint32_t fax_settings = 0;
  std::string title;
  bool operator==(const Mark&) const = default;
};

bool PrinterExists(const std::string& printer);
std::optional<Mark> ReadMark(const std::string& printer);

// nullopt with the reason, and a sentence saying it, when no ticket can be read.
std::optional<Published> ReadPublishedTicket(const std::string& printer, std::string* why,
                                             NoTicket* reason = nullptr);

}  // namespace tevtools::tevticket
