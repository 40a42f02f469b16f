// The names of the objects this process shares with the other processes of
// its user (store_contract.h says how they are made), for the user the
// process runs as. Empty when that user cannot be told: such a name opens
// no object, so the caller fails instead of sharing with the wrong ones.
#pragma once

#include <string>

namespace tev::contract {

// The SID of the user the process runs as, read once; empty when unknown.
const std::string& ThisUser();

std::string PrinterMutexName(const char* printer);
std::string HolderObjectName(const char* printer);
std::string HostedCallerObjectName(const char* printer);

}  // namespace tev::contract
