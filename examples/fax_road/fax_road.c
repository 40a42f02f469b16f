/* fax_road: one fax job from start to end with tevapi64.dll.
 *
 *   fax_road PRINTER
 *
 * PRINTER is a fax printer whose driver is in tevdrivers.txt beside the DLL;
 * without the fax driver, `tevfax devprinter add` makes one
 * ("TEV Development Fax") and `driversim "TEV Development Fax"` plays its
 * driver (docs/development-printer.md).
 *
 * Opens a context on a fax printer, sets the job's options and three
 * destinations, locks the printer (which hands the job ticket to the fax
 * driver), prints a one-page document with ordinary GDI calls, unlocks and
 * closes. Along the way it shows what the library leaves in the printer's
 * per-user store, where the driver looks for the ticket.
 *
 * When a stand-in driver (tools/driversim) runs beside it, the program waits
 * after printing until that driver has read the ticket, as a real driver
 * does while the job renders. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "tevapi.h"
#include "tevapi_text.h"

#define STORE_PREFIX "Software\\KOVRA\\TELDOC\\"
#define DRIVER_READ_EVENT "TevDriverSim.TicketRead"

/* Prints what a call gave; returns nonzero when it succeeded. */
static int Step(const char* call, int32_t rc) {
  printf("   %-40s -> %d (%s)\n", call, (int)rc, TevResultName(rc));
  return rc == TEV_OK;
}

static int ReadStore(const char* printer, const char* value, void* data, DWORD size) {
  char path[300];
  HKEY key;
  LONG rc;
  if (strlen(STORE_PREFIX) + strlen(printer) >= sizeof path) return 0;
  strcpy(path, STORE_PREFIX);
  strcat(path, printer);
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
  rc = RegQueryValueExA(key, value, NULL, NULL, (BYTE*)data, &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

/* Marks and handles read best in hex, counts in decimal. */
static void ShowNumber(const char* printer, const char* value, int hex, const char* meaning) {
  DWORD number = 0;
  if (!ReadStore(printer, value, &number, sizeof number))
    printf("   %-12s : not there\n", value);
  else if (hex)
    printf("   %-12s = 0x%08lX   %s\n", value, (unsigned long)number, meaning);
  else
    printf("   %-12s = %lu   %s\n", value, (unsigned long)number, meaning);
}

static void ShowText(const char* printer, const char* value, const char* meaning) {
  char text[MAX_PATH + 1] = "";
  if (ReadStore(printer, value, text, MAX_PATH))
    printf("   %-12s = \"%s\"   %s\n", value, text, meaning);
  else
    printf("   %-12s : not there\n", value);
}

/* A one-page document, drawn the way any Windows program prints. */
static int PrintOnePage(const char* printer) {
  DOCINFOA doc;
  HDC dc = CreateDCA(NULL, printer, NULL, NULL);
  int ok;
  if (!dc) return 0;
  memset(&doc, 0, sizeof doc);
  doc.cbSize = sizeof doc;
  doc.lpszDocName = "fax_road: quarterly report";
  ok = StartDocA(dc, &doc) > 0;
  if (ok) {
    ok = StartPage(dc) > 0;
    if (ok) {
      static const char kLine1[] = "Quarterly report";
      static const char kLine2[] = "Sent as a fax through tevapi64.dll.";
      TextOutA(dc, 300, 300, kLine1, (int)strlen(kLine1));
      TextOutA(dc, 300, 500, kLine2, (int)strlen(kLine2));
      ok = EndPage(dc) > 0;
    }
    ok = EndDoc(dc) > 0 && ok;
  }
  DeleteDC(dc);
  return ok;
}

int main(int argc, char** argv) {
  const char* printer;
  HANDLE driver_read;
  TevCoverSender sender;
  TevHandle h;
  int32_t rc;

  if (argc != 2) {
    printf("usage: fax_road PRINTER   (a fax printer, e.g. \"TEV Development Fax\" of tevfax devprinter add)\n");
    return 2;
  }
  printer = argv[1];
  driver_read = OpenEventA(SYNCHRONIZE, FALSE, DRIVER_READ_EVENT);

  printf("1. Open a context on the fax printer \"%s\".\n", printer);
  h = TevOpenEx(printer);
  if (!h) {
    /* The reason is the last error, in words by tevapi_text.h. */
    const char* why = TevOpenFailureText(GetLastError());
    printf("   TevOpenEx gave no handle: %s.\n", why ? why : "the library gave no reason");
    return 1;
  }
  printf("   TevOpenEx gave a handle; the application owns it until TevClose.\n\n");

  printf("2. Describe the job: options, a cover page and three destinations.\n");
  Step("TevTTI(h, 2)  identification on", TevTTI(h, 2));
  Step("TevCoverPage(h, 1, 1)", TevCoverPage(h, 1, 1));
  memset(&sender, 0, sizeof sender);
  strcpy(sender.SndrCompany, "KOVRA Example Ltd");
  strcpy(sender.SndrName, "Ann Lee");
  strcpy(sender.SndrFaxNo, "+44 20 7946 0000");
  Step("TevCoverPageFrom(h, &sender)", TevCoverPageFrom(h, &sender));
  Step("TevCoverPageMessage(h, \"Please ...\")", TevCoverPageMessage(h, "Please find the report attached."));
  if (!Step("TevSender(h, 3, \"0123456 0234567 ...\")", TevSender(h, 3, "0123456 0234567 0345678"))) {
    TevClose(h);
    return 1;
  }
  printf("   Nothing has reached the driver yet: the options wait in the context.\n\n");

  printf("3. Lock the printer. The library builds the job ticket, publishes it in a\n"
         "   named file mapping and tells the driver where it is, in the printer's store:\n");
  rc = TevLock(h);
  Step("TevLock(h)", rc);
  if (rc != TEV_OK) {
    printf("   Without the lock there is no ticket; the job is not sent.\n");
    TevClose(h);
    return 1;
  }
  printf("   HKEY_CURRENT_USER\\" STORE_PREFIX "%s\n", printer);
  ShowNumber(printer, "FaxSettings", 1, "non-zero while a ticket is published");
  ShowText(printer, "FileTitle", "the name of the ticket's mapping");
  ShowNumber(printer, "Lock", 1, "which context holds the printer");
  ShowText(printer, "TaskName", "the application that locked it");
  printf("   Every other context on this printer, in any process, now gets TEV_ERR_LOCKED.\n\n");

  printf("4. Print the document with ordinary GDI calls (CreateDC, StartDoc, TextOut, EndDoc).\n");
  fflush(stdout);
  if (PrintOnePage(printer))
    printf("   One page printed. The driver reads the ticket while it renders the job.\n");
  else
    printf("   Printing failed (error %lu); the ticket stays published until the unlock.\n",
           (unsigned long)GetLastError());
  if (driver_read) {
    printf("   Waiting for the stand-in driver to read the ticket...\n");
    fflush(stdout);
    if (WaitForSingleObject(driver_read, 60000) != WAIT_OBJECT_0) printf("   The stand-in driver did not answer.\n");
    CloseHandle(driver_read);
  }
  printf("\n");

  printf("5. Unlock: the ticket is withdrawn and the printer is free again.\n");
  Step("TevUnlock(h)", TevUnlock(h));
  ShowNumber(printer, "FaxSettings", 1, "0: no ticket published");
  ShowNumber(printer, "Lock", 1, "0: free");
  printf("\n");

  printf("6. Close the context.\n");
  rc = TevClose(h);
  Step("TevClose(h)", rc);
  ShowNumber(printer, "OpenCount", 0, "contexts still open on this printer");
  return rc == TEV_OK ? 0 : 1;
}
