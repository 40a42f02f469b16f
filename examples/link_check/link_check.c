/* link_check: the smallest program against tevapi64.dll.
 *
 *   link_check
 *
 * Asks the DLL for its interface version, compares it with the header's, and
 * asks whether a printer that does not exist runs a supported fax driver.
 * It uses no C run-time and no SDK header, only tevapi.h and three kernel32
 * functions declared here, so that it links with any x64 Windows linker:
 * a first check that a toolchain and the kit fit together. Exit code 0 when
 * the DLL answered as the header promises. */
#include "tevapi.h"

#ifdef __cplusplus
extern "C" {
#endif
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);
#ifdef __cplusplus
}
#endif

#define STD_OUTPUT ((unsigned long)-11)

static void Say(const char* text) {
  unsigned long length = 0, written = 0;
  while (text[length]) ++length;
  WriteFile(GetStdHandle(STD_OUTPUT), text, length, &written, 0);
}

int main(void) {
  int16_t major = 0, minor = 0;
  char version[] = "?.?\r\n";
  int ok;

  TevAPIStatus(&major, &minor);
  version[0] = (char)('0' + major % 10);
  version[2] = (char)('0' + minor % 10);
  Say("tevapi64.dll interface ");
  Say(version);
  ok = major == TEVAPI_VERSION_MAJOR && minor == TEVAPI_VERSION_MINOR;
  Say(ok ? "the header and the DLL agree\r\n" : "the header and the DLL differ\r\n");

  /* A printer that does not exist is not a fax printer, and opens nothing. */
  if (TevCheckPrinterDriver("link_check: no such printer") != 0 || TevOpenEx("link_check: no such printer")) {
    Say("a missing printer was taken for a fax printer\r\n");
    ok = 0;
  }
  ExitProcess(ok ? 0 : 1);
  return 0;
}
