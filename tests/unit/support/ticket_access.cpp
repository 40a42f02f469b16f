// Reading a published ticket back and writing a context's pending options.
#include "support/ticket_access.h"

#include <gtest/gtest.h>

#include "base/layout.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"

namespace tevtest {

// Finds a printer's live ticket through the store value that names its mapping, and gives access
// to a context's own buffers before they are published.
std::optional<std::vector<uint8_t>> PublishedBytes(const std::string& printer) {
  std::optional<std::string> title = tev::sim::RegString("Software\\KOVRA\\TELDOC\\" + printer, "FileTitle");
  if (!title) return std::nullopt;
  return tev::sim::MappingBytes(*title);
}

std::optional<tev::decoder::DecodedTicket> PublishedTicket(const std::string& printer) {
  std::optional<std::vector<uint8_t>> bytes = PublishedBytes(printer);
  if (!bytes) return std::nullopt;
  std::string why;
  auto ticket = tev::decoder::DecodeTicket(*bytes, tev::decoder::TicketShape::kWhole, &why);
  EXPECT_TRUE(ticket) << why;
  return ticket;
}

Pending::Pending(TevHandle h) : ctx_(h) {}

uint8_t* Pending::header() {
  EXPECT_EQ(tev::base::EnsureTicketBuffers(*ctx_), TEV_OK);
  return ctx_->owned.HeaderBuffer;
}

uint8_t* Pending::options() {
  EXPECT_EQ(tev::base::EnsureTicketBuffers(*ctx_), TEV_OK);
  return ctx_->owned.OptionsBuffer;
}

std::vector<uint8_t> EmptyMapping() { return std::vector<uint8_t>(tev::base::layout::kMappingSize, 0); }

}  // namespace tevtest
