// What a printer offers that no query answers directly, found on a fresh
// context of the caller's (tevfax printers, the automation's Printer).
// Header-only, no link.
#pragma once

#include <cstdint>

#include "tevapi.h"

namespace tev::client {

// The most destinations a job on this context may carry, 0 when it cannot be
// told. TevSender refuses a count above the maximum with TEV_ERR_PARAM before
// it reads the list, and a null list within it with TEV_ERR_DESTINATION, so
// no list is built. Leaves the context without destinations.
inline int MaxDestinations(TevHandle h) {
  auto within = [h](uint32_t n) { return TevSender(h, n, nullptr) == TEV_ERR_DESTINATION; };
  constexpr uint32_t kCeiling = 2000;
  if (!within(1)) return 0;
  uint32_t good = 1, bad = 2;
  while (bad <= kCeiling && within(bad)) {
    good = bad;
    bad *= 2;
  }
  if (bad > kCeiling) return static_cast<int>(good);
  while (bad - good > 1) {
    const uint32_t mid = good + (bad - good) / 2;
    (within(mid) ? good : bad) = mid;
  }
  return static_cast<int>(good);
}

// Whether the printer takes a PIN for its jobs, and its PinCodeOption (bits 0
// and 1 both set: the store's "PinCode" is the default of a job without one).
// A printer takes a PIN when TevSetPincode does not answer -1 (its family is
// one of the PIN families); the empty PIN it sets leaves the default in force.
struct PinAnswer {
  bool takes_pin = false;
  int32_t option = 0;
};
inline PinAnswer PinOf(TevHandle h) {
  PinAnswer a;
  a.takes_pin = TevSetPincode(h, "") != TEV_ERR_UNAVAILABLE;
  int32_t option = 0;
  if (TevGetPincodeOption(h, &option) == TEV_OK) a.option = option;
  return a;
}

}  // namespace tev::client
