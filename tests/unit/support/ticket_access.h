// Test access to tickets: the one a printer publishes right now, and a
// context's pending options written directly, the way the option setters
// write them (for tests of the commit that must not depend on every setter).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "decoder/decoder.h"
#include "tevapi.h"

namespace tevtest {

// The whole mapping named by the printer's "FileTitle", while it is live.
std::optional<std::vector<uint8_t>> PublishedBytes(const std::string& printer);
std::optional<tev::decoder::DecodedTicket> PublishedTicket(const std::string& printer);

// Locks a context for the scope of the object and hands out its buffers,
// creating the header and options blocks as the first setter would.
class Pending {
 public:
  explicit Pending(TevHandle h);
  tev::base::TevContext& ctx() { return *ctx_; }
  uint8_t* header();
  uint8_t* options();

 private:
  tev::base::ContextLock ctx_;
};

// A whole mapping's worth of zero bytes, to be filled as the expected
// published ticket.
std::vector<uint8_t> EmptyMapping();

}  // namespace tevtest
