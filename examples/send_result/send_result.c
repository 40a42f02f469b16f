/* send_result: the result of a past fax transmission, fetched from the device.
 *
 *   send_result <device> <result-file>
 *   send_result --printer <printer-name> <result-file>
 *
 * The device is a host name or a dotted IPv4 address; with --printer the
 * program asks the library for the network address of that printer's device
 * first. The result file is the name the device gave the job's result.
 * Prints the fields of the result, or what went wrong and where. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "tevapi.h"
#include "tevapi_text.h"

/* Asks the printer's device for its address; 0 when there is none. */
static int PrinterAddress(const char* printer, char* address, uint32_t size) {
  TevHandle h = TevOpenEx(printer);
  int32_t rc;
  if (!h) {
    const char* why = TevOpenFailureText(GetLastError());
    printf("\"%s\" could not be opened: %s.\n", printer, why ? why : "the library gave no reason");
    return 0;
  }
  memset(address, 0, size);
  rc = TevGetPrinterAddress(h, address, size - 1); /* keeps the last byte a terminator */
  TevClose(h);
  if (rc != TEV_OK || address[0] == '\0') {
    printf("No device address for \"%s\": %s (%s).\n", printer, TevResultName(rc), TevResultText(rc));
    return 0;
  }
  return 1;
}

int main(int argc, char** argv) {
  char address[256];
  const char* device;
  const char* file;
  SendResult result;
  int32_t rc;

  if (argc == 4 && strcmp(argv[1], "--printer") == 0) {
    if (!PrinterAddress(argv[2], address, sizeof address)) return 1;
    device = address;
    file = argv[3];
  } else if (argc == 3) {
    device = argv[1];
    file = argv[2];
  } else {
    printf("usage: send_result <device> <result-file>\n"
           "       send_result --printer <printer-name> <result-file>\n");
    return 2;
  }

  memset(&result, 0, sizeof result);
  printf("Fetching \"%s\" from %s...\n", file, device);
  rc = TevGetSendResult(device, file, &result);
  if (rc != TEV_OK) {
    printf("%s: %s.\n", TevResultName(rc), TevResultText(rc));
    if (rc == TEV_ERR_UNAVAILABLE)
      printf("Status %d: %s.\n", (int)result.Status, TevSendStatusText(result.Status));
    return 1;
  }
  /* What the numbers mean is the device's; they are shown as they came. */
  printf("  Word14  %lu\n", (unsigned long)result.Word14);
  printf("  Word20  %lu\n", (unsigned long)result.Word20);
  printf("  Word22  %lu\n", (unsigned long)result.Word22);
  printf("  Char28  '%s'\n", result.Char28);
  printf("  Char29  '%s'\n", result.Char29);
  printf("  Text32  \"%s\"\n", result.Text32);
  printf("  Status  %d (%s)\n", (int)result.Status, TevSendStatusText(result.Status));
  return 0;
}
