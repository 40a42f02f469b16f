// The print spooler and GDI device contexts on printers.
#include "platform/win32/win.h"

namespace tev::os {

using win32::As;
using win32::Of;

// Wraps two kinds of printer handle that must not be mixed: spooler handles, from PrinterOpen to
// PrinterClose, and GDI device contexts, from DcCreate to DcDelete. Spooler queries fill a
// caller's buffer and report the bytes needed. A print job runs on a device context between
// DcStartDoc and DcEndDoc.
Handle PrinterOpen(const char* name, uint32_t access) {
  PRINTER_DEFAULTSA defaults{nullptr, nullptr, access};
  HANDLE printer = nullptr;
  // With access 0 no defaults are passed, and the spooler grants its default rights.
  if (!::OpenPrinterA(const_cast<char*>(name), &printer, access ? &defaults : nullptr)) return nullptr;
  return Of(printer);
}

bool PrinterClose(Handle printer) { return ::ClosePrinter(As<HANDLE>(printer)) != FALSE; }

bool PrinterGetInfo2(Handle printer, void* buf, uint32_t size, uint32_t* needed) {
  DWORD need = 0;
  BOOL ok = ::GetPrinterA(As<HANDLE>(printer), 2, static_cast<BYTE*>(buf), size, &need);
  // Set on failure too, so a first call with size 0 learns how much room the second needs.
  if (needed) *needed = need;
  return ok != FALSE;
}

const char* PrinterInfo2DriverName(const void* info2) {
  // The name is a pointer inside the block PrinterGetInfo2 filled, so it lasts no longer than that
  // buffer.
  return info2 ? static_cast<const PRINTER_INFO_2A*>(info2)->pDriverName : nullptr;
}

uint32_t PrinterGetData(Handle printer, const char* name, void* buf, uint32_t size, uint32_t* needed) {
  DWORD need = 0;
  DWORD rc = ::GetPrinterDataA(As<HANDLE>(printer), const_cast<char*>(name), nullptr,
                               static_cast<BYTE*>(buf), size, &need);
  if (needed) *needed = need;
  return rc;
}

bool PrinterDriverDirectory(char* buf, uint32_t size, uint32_t* needed) {
  DWORD need = 0;
  // Null server and environment mean this machine and its current platform.
  BOOL ok = ::GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(buf), size, &need);
  if (needed) *needed = need;
  return ok != FALSE;
}

long PrinterDevModeSize(Handle printer, const char* name) {
  // Mode 0 asks only for the byte size of the DEVMODE, including the driver's private part; a
  // negative result is a failure.
  return ::DocumentPropertiesA(nullptr, As<HANDLE>(printer), const_cast<char*>(name), nullptr, nullptr, 0);
}

// ---- GDI ---------------------------------------------------------------------

Handle DcCreate(const char* printer_name) {
  // GDI takes the driver from the printer itself.
  return Of(::CreateDCA(nullptr, printer_name, nullptr, nullptr));
}

int DcEscape(Handle dc, int escape, int in_size, const char* in_data) {
  return ::Escape(As<HDC>(dc), escape, in_size, in_data, nullptr);
}

int DcStartDoc(Handle dc, const char* doc_name) {
  DOCINFOA info{sizeof(DOCINFOA), doc_name, nullptr, nullptr, 0};
  return ::StartDocA(As<HDC>(dc), &info);
}

int DcEndDoc(Handle dc) { return ::EndDoc(As<HDC>(dc)); }

bool DcDelete(Handle dc) { return ::DeleteDC(As<HDC>(dc)) != FALSE; }

}  // namespace tev::os
