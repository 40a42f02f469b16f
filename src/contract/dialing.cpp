#include "contract/dialing.h"

#include <cstring>

#include "contract/settings.h"
#include "platform/os.h"
#include "platform/owners.h"

namespace tev::contract {

DialingSettings ReadDialingSettings() {
  DialingSettings s;
  const os::UniqueKey key = OpenSettingsToRead();
  if (!key) return s;
  for (int i = 0; i < kDialingFieldCount; ++i) {
    const auto f = static_cast<DialingField>(i);
    // One byte more than the longest value and its terminator, so that a
    // longer one is seen as too long rather than cut.
    char value[kDialingFieldSize + 1] = {};
    uint32_t size = sizeof value;
    uint32_t type = 0;
    const uint32_t rc = os::RegQueryValue(key.get(), kDialingRules[f].value, os::kRegSz, value, &size, &type);
    if (rc == os::kErrorFileNotFound) continue;
    const size_t length = rc == 0 ? strnlen(value, size < sizeof value ? size : sizeof value) : sizeof value;
    if (rc != 0 || type != os::kRegSz || !IsDialingValue(f, std::string_view(value, length))) {
      if (s.unusable == kDialingFieldCount) s.unusable = f;
      continue;
    }
    std::memcpy(s.field[f], value, length);
  }
  return s;
}

}  // namespace tev::contract
