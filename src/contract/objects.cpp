/*
 * Builds the shared object names by passing the cached user SID to the two-argument builders in
 * store_contract.h.
 */
#include "contract/objects.h"

#include "contract/store_contract.h"
#include "platform/os.h"

namespace tev::contract {

const std::string& ThisUser() {
  // Initialised once, even when threads race here; a failed lookup is kept too, so names then stay
  // empty until the process ends.
  static const std::string user = [] {
    char sid[192];
    return os::UserSid(sid, sizeof sid) ? std::string(sid) : std::string();
  }();
  return user;
}

std::string PrinterMutexName(const char* printer) { return PrinterMutexName(ThisUser(), printer); }
std::string HolderObjectName(const char* printer) { return HolderObjectName(ThisUser(), printer); }
std::string HostedCallerObjectName(const char* printer) { return HostedCallerObjectName(ThisUser(), printer); }

}  // namespace tev::contract
