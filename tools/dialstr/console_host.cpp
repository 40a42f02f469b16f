// Host build: the library sees the simulated machine's environment, so the
// real LIBFAX_SETDIALSTR of this process is handed over to it.

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "console.h"
#include "platform/sim/sim.h"

namespace tevtools::dialstr {

void PrepareConsole() {
  if (const char* value = std::getenv("LIBFAX_SETDIALSTR")) {
    tev::sim::SetEnv("LIBFAX_SETDIALSTR", std::string(value));
  }
}

long ReadInput(char* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, size);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

bool WriteOutput(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace tevtools::dialstr
