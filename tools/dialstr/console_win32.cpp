// Windows build: binary standard streams, so that bytes pass through the
// batch mode unchanged (no CR/LF translation, no end of input at Ctrl-Z).

#include "console.h"
#include "platform/os.h"

namespace dialstr_tool {

void PrepareConsole() { tev::os::SetBinaryStdio(); }

}  // namespace dialstr_tool
