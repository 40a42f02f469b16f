// Binary standard streams for command-line tools.

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/os.h"

namespace tev::os {

void SetBinaryStdio() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace tev::os
