/* first_open: the first steps with tevapi64.dll.
 *
 *   first_open PRINTER | first_open --default
 *
 * Opens a fax context on the named printer (TevOpenEx) or, with --default,
 * on the default printer (TevOpen),
 * shows what the library recorded about it in the per-user registry store,
 * closes the context and shows the store again. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "tevapi.h"
#include "tevapi_text.h"

#define STORE_PREFIX "Software\\KOVRA\\TELDOC\\"

/* Reads one value of the printer's store; returns 0 when it is not there. */
static int ReadStore(const char* printer, const char* value, DWORD type, void* data, DWORD size) {
  char path[300];
  HKEY key;
  DWORD found = 0;
  LONG rc;
  if (strlen(STORE_PREFIX) + strlen(printer) >= sizeof path) return 0;
  strcpy(path, STORE_PREFIX);
  strcat(path, printer);
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
  rc = RegQueryValueExA(key, value, NULL, &found, (BYTE*)data, &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && found == type;
}

/* Why an open or a driver check failed, from the reason the library left. */
static const char* OpenFailure(unsigned long error) {
  const char* why = TevOpenFailureText(error);
  return why ? why : "the library gave no reason";
}

static void ShowStore(const char* printer) {
  char version[16] = "";
  DWORD count = 0;
  if (ReadStore(printer, "Version", REG_SZ, version, sizeof version - 1))
    printf("   Version   = \"%s\"   the interface version, written on every open\n", version);
  else
    printf("   Version   : not there\n");
  if (ReadStore(printer, "OpenCount", REG_DWORD, &count, sizeof count))
    printf("   OpenCount = %lu       contexts open on this printer, in all processes\n", (unsigned long)count);
  else
    printf("   OpenCount : not there\n");
}

/* The default printer is the part before the first comma of the "device"
 * entry of the user's profile, which is what TevOpen reads too. */
static int DefaultPrinter(char* name, DWORD size) {
  char* comma;
  if (GetProfileStringA("windows", "device", "", name, size) == 0) return 0;
  comma = strchr(name, ',');
  if (comma) *comma = '\0';
  return name[0] != '\0';
}

int main(int argc, char** argv) {
  char printer[520];
  int16_t major = 0, minor = 0;
  TevHandle h;
  int32_t rc;
  int named;

  TevAPIStatus(&major, &minor);
  printf("tevapi64.dll speaks interface version %d.%d.\n\n", major, minor);

  if (argc != 2) {
    printf("usage: first_open PRINTER | first_open --default\n"
           "       (a fax printer, e.g. \"TEV Development Fax\" of tevfax devprinter add)\n");
    return 2;
  }
  if (strcmp(argv[1], "--default") != 0) {
    snprintf(printer, sizeof printer, "%s", argv[1]);
  } else if (!DefaultPrinter(printer, sizeof printer)) {
    printf("No default printer: nothing to open.\n");
    return 1;
  }

  printf("1. Does \"%s\" run a fax driver the library supports?\n", printer);
  if (TevCheckPrinterDriver(printer))
    printf("   TevCheckPrinterDriver says yes.\n\n");
  else
    printf("   TevCheckPrinterDriver says no: %s.\n\n", OpenFailure(GetLastError()));

  printf("2. Open a context on it.\n");
  named = strcmp(argv[1], "--default") != 0;
  h = named ? TevOpenEx(printer) : TevOpen(NULL, NULL);
  if (!h) {
    printf("   The open gave no handle: %s.\n", OpenFailure(GetLastError()));
    return 1;
  }
  printf("   %s gave the handle %p. The application owns it until TevClose.\n\n",
         named ? "TevOpenEx" : "TevOpen", h);

  printf("3. The library shares a store with the fax driver, per user and printer:\n");
  printf("   HKEY_CURRENT_USER\\" STORE_PREFIX "%s\n", printer);
  ShowStore(printer);
  printf("\n");

  printf("4. Close the context.\n");
  rc = TevClose(h);
  printf("   TevClose returned %d%s.\n", (int)rc, rc == TEV_OK ? " (TEV_OK)" : "");
  ShowStore(printer);
  printf("   The key stays; the count went down by one.\n");
  return rc == TEV_OK ? 0 : 1;
}
