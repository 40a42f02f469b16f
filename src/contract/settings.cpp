/*
 * Opens the settings key with query-value access alone, so callers can read values through it but
 * not write them.
 */
#include "contract/settings.h"

#include "contract/store_contract.h"
#include "platform/os.h"

namespace tev::contract {

os::UniqueKey OpenSettingsToRead() { return os::UniqueKey(os::RegOpenUserKey(kSettingsKey, os::KeyAccess::QueryValue)); }

}  // namespace tev::contract
