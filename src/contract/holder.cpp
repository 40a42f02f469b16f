#include "contract/holder.h"

#include "contract/objects.h"
#include "contract/store_contract.h"
#include "platform/owners.h"

namespace tev::contract {

HolderState ProbeHolder(const char* printer) {
  const std::string name = printer ? HolderObjectName(printer) : std::string(kLegacyHolderObjectName);
  os::UniqueHandle object(os::EventOpen(name.c_str()));
  if (object) return HolderState::Running;
  // Only "no such name" says the holder is gone; access denied, for one, says it is there.
  return os::LastError() == os::kErrorFileNotFound ? HolderState::Gone : HolderState::Unknown;
}

const char* HolderStateName(HolderState state) {
  switch (state) {
    case HolderState::Running: return "running";
    case HolderState::Gone: return "gone";
    case HolderState::Unknown: return "unknown";
  }
  return "unknown";
}

}  // namespace tev::contract
