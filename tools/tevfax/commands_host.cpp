// The host build has no spooler: the commands that need one say so.
#include "commands.h"

namespace tevtools::tevfax {
namespace {

int NeedsWindows(const char* command) {
  return Complain(kExitRefused, std::string(command) + " needs Windows (this build has no spooler)");
}

}  // namespace

int RunPrinters(const Args&) { return NeedsWindows("printers"); }
int RunStatus(const Args&) { return NeedsWindows("status"); }
int RunSend(const Args&) { return NeedsWindows("send"); }
int RunUnlock(const Args&) { return NeedsWindows("unlock"); }
int RunResetLegacy(const Args&) { return NeedsWindows("reset-legacy"); }
int RunDevPrinter(const Args&) { return NeedsWindows("devprinter"); }

}  // namespace tevtools::tevfax
