// Windows build: binary standard streams, so that bytes pass through the
// batch mode unchanged (no CR/LF translation, no end of input at Ctrl-Z).
// The batch mode reads and writes the standard handles directly, which
// translate nothing either.

#include <windows.h>

#include "console.h"
#include "platform/os.h"

namespace tevtools::dialstr {

void PrepareConsole() { tev::os::SetBinaryStdio(); }

long ReadInput(char* buffer, size_t size) {
  DWORD n = 0;
  const DWORD ask = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  if (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, ask, &n, nullptr)) return static_cast<long>(n);
  // The writer of a pipe closed its end: that is the end of input.
  return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

bool WriteOutput(const char* data, size_t size) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  while (size > 0) {
    DWORD n = 0;
    const DWORD ask = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!WriteFile(out, data, ask, &n, nullptr) || n == 0) return false;
    data += n;
    size -= n;
  }
  return true;
}

}  // namespace tevtools::dialstr
