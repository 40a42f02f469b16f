// What the Status of a failed TevGetSendResult says, in the words the
// clients' messages use. Header-only, no link.
#pragma once

#include <cstdint>

namespace tev::client {

// The step that failed in plain words; null for a status that names no step
// (a fetch that could not start Windows Sockets writes none).
inline const char* FetchStatusText(int32_t status) {
  switch (status) {
    case 100: return "the device cannot be reached (name lookup, connection or greeting failed)";
    case 101: return "the device refused the login of the result account";
    case 102: return "the result file could not be fetched (wrong name, or the transfer failed)";
    default: return nullptr;
  }
}

}  // namespace tev::client
