// The holder object across real processes: a child that holds a printer's
// lock (or the legacy profile's) is seen as running while it lives and as
// gone once it is killed, and its "Lock" stays behind for a tool to clear.
//
//   wt_holder.exe                  the suite
//   wt_holder.exe hold <printer>   child: opens, locks and waits to be killed
//   wt_holder.exe hold-legacy      child: the same on the legacy profile
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "contract/holder.h"
#include "holder_child.h"
#include "legacy_profile.h"
#include "printers.h"
#include "tevapi.h"
#include "wine_test.h"

namespace {

using namespace tevwine;
using tev::contract::HolderState;
using tev::contract::ProbeHolder;

// Starts a holder child, waits until it holds, checks the probe, kills it.
void KilledHolderIsSeenAsGone(const char* what, const std::string& child_args, const char* printer,
                              const std::function<std::optional<uint32_t>()>& lock_value) {
  Group(what);
  HANDLE holder = StartHolder(child_args, "wt_holder.exe");
  if (!WT_CHECK(holder != nullptr)) return;
  WT_CHECK(lock_value().value_or(0) != 0);
  WT_CHECK_EQ(static_cast<int>(ProbeHolder(printer)), static_cast<int>(HolderState::Running));
  Kill(holder);
  WT_CHECK_EQ(static_cast<int>(ProbeHolder(printer)), static_cast<int>(HolderState::Gone));
  WT_CHECK(lock_value().value_or(0) != 0);  // stuck until someone clears it
}

std::optional<uint32_t> LegacyLock() {
  return GetPrivateProfileIntA("STATUS", "Lock", 0, LegacyProfilePath().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "hold") == 0) return HoldLockChild(TevOpenEx(argv[2]));
  if (argc == 2 && std::strcmp(argv[1], "hold-legacy") == 0) return HoldLockChild(TevOpen(nullptr, nullptr));

  DeleteStore(kFaxF1);
  KilledHolderIsSeenAsGone("printer holder killed", std::string("hold \"") + kFaxF1 + "\"", kFaxF1,
                           [] { return StoreDword(kFaxF1, "Lock"); });
  DeleteStore(kFaxF1);

  const std::string previous = DefaultPrinter();
  if (WT_CHECK(SetDefaultPrinter(kLegacyPrinter))) {
    TevInitialize();
    KilledHolderIsSeenAsGone("legacy holder killed", "hold-legacy", nullptr, LegacyLock);
    TevInitialize();
  }
  if (!previous.empty()) SetDefaultPrinter(previous.c_str());
  return Finish();
}
