// Why a TevGetSendResult failed, in the words the clients' messages use:
// the status words are the public header's (TevSendStatusText). Header-only,
// no link.
#pragma once

#include <cstdint>
#include <string>

#include "tevapi.h"
#include "tevapi_text.h"

namespace tev::client {

// A fetch that could not start Windows Sockets writes no status; the clients
// set Status to this before the call to tell that case apart.
inline constexpr int32_t kStatusUntouched = -1;

// "WORDS (status N)", or what an untouched status means.
inline std::string FetchFailureText(int32_t status) {
  if (status == kStatusUntouched) return "Windows Sockets could not be started";
  return std::string(TevSendStatusText(status)) + " (status " + std::to_string(status) + ")";
}

}  // namespace tev::client
