// The user's settings key, HKEY_CURRENT_USER\<kSettingsKey>, for a reader.
#pragma once

#include "platform/owners.h"

namespace tev::contract {

// Opened to read, never created, so that looking for a setting leaves no key
// behind; null when the key is not there or cannot be opened. (The trace
// reads its switch through the seam's own call, which never fails.)
os::UniqueKey OpenSettingsToRead();

}  // namespace tev::contract
