// Host build: the library sees the simulated machine's environment, so the
// real LIBFAX_SETDIALSTR of this process is handed over to it.

#include <cstdlib>

#include "console.h"
#include "platform/sim/sim.h"

namespace dialstr_tool {

void PrepareConsole() {
  if (const char* value = std::getenv("LIBFAX_SETDIALSTR")) {
    tev::sim::SetEnv("LIBFAX_SETDIALSTR", std::string(value));
  }
}

}  // namespace dialstr_tool
