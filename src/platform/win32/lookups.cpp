// The two calls of the dial-string library, in a file of their own: the
// kit's libtevdialstr.a links them, and the registry, without the rest of
// the platform and the C++ run-time that it uses.
#include <cstdlib>
#include <cstring>

#include "platform/win32/win.h"

namespace tev::os {

const char* Environment(const char* name) { return name ? std::getenv(name) : nullptr; }

bool ParseIpv6(const char* text, uint8_t out[16]) {
  if (!text || !out) return false;
  IN6_ADDR address{};
  if (::inet_pton(AF_INET6, text, &address) != 1) return false;
  std::memcpy(out, &address, 16);
  return true;
}

}  // namespace tev::os
