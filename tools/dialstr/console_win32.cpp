// Windows build: binary standard streams, so that bytes pass through the
// batch mode unchanged (no CR/LF translation, no end of input at Ctrl-Z).

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "console.h"

namespace dialstr_tool {

void PrepareConsole() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace dialstr_tool
