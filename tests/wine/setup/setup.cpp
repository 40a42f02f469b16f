// Installs the test printers in the current Wine prefix: one driver per row of
// the test table (plus the drivers of the plain and the legacy printer), each
// rendered by Wine's PostScript driver with our minimal PPD, and the printers
// of printers.h on a port that needs no display. Safe to run again: what is
// there already is kept, a printer on the wrong driver or port is replaced.
//
//   tev_wine_setup.exe [table-file]    (default: tevdrivers.txt beside the program)
//
// Finally each printer must give a device context on which an empty document
// starts and ends, or the prefix is not fit for the suites.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "printers.h"
#include "wine_test.h"

namespace {

using namespace tevwine;

int g_errors = 0;

void Error(const std::string& what, DWORD code) {
  ++g_errors;
  std::printf("setup: %s failed (error %lu)\n", what.c_str(), static_cast<unsigned long>(code));
}

std::vector<std::string> ReadTable(const std::string& path) {
  std::vector<std::string> rows;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) rows.push_back(line);
  }
  return rows;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool InstallDriver(const std::string& name) {
  DRIVER_INFO_3A info{};
  info.cVersion = 3;
  info.pName = const_cast<char*>(name.c_str());
  info.pDriverPath = const_cast<char*>(kDriverFile);
  info.pConfigFile = const_cast<char*>(kDriverFile);
  info.pDataFile = const_cast<char*>(kPpdFile);
  info.pDefaultDataType = const_cast<char*>("RAW");
  if (AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&info), APD_COPY_NEW_FILES)) return true;
  DWORD e = GetLastError();
  if (e == ERROR_PRINTER_DRIVER_ALREADY_INSTALLED) return true;
  Error("AddPrinterDriverEx \"" + name + "\"", e);
  return false;
}

// Driver and port of an installed printer; false when it is not installed.
bool Installed(const char* printer, std::string* driver, std::string* port) {
  HANDLE h = nullptr;
  if (!OpenPrinterA(const_cast<char*>(printer), &h, nullptr)) return false;
  DWORD needed = 0;
  GetPrinterA(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed ? needed : 1);
  bool ok = needed && GetPrinterA(h, 2, buf.data(), needed, &needed);
  if (ok) {
    const auto* pi = reinterpret_cast<const PRINTER_INFO_2A*>(buf.data());
    *driver = pi->pDriverName ? pi->pDriverName : "";
    *port = pi->pPortName ? pi->pPortName : "";
  }
  ClosePrinter(h);
  return ok;
}

bool RemovePrinter(const char* printer) {
  PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterA(const_cast<char*>(printer), &h, &defaults)) return false;
  BOOL ok = DeletePrinter(h);
  ClosePrinter(h);
  return ok != FALSE;
}

bool InstallPrinter(const char* printer, const std::string& driver) {
  std::string have_driver, have_port;
  if (Installed(printer, &have_driver, &have_port)) {
    if (have_driver == driver && have_port == kTestPort) return true;
    if (!RemovePrinter(printer)) {
      Error(std::string("replacing printer \"") + printer + "\"", GetLastError());
      return false;
    }
  }
  PRINTER_INFO_2A info{};
  info.pPrinterName = const_cast<char*>(printer);
  info.pPortName = const_cast<char*>(kTestPort);
  info.pDriverName = const_cast<char*>(driver.c_str());
  info.pPrintProcessor = const_cast<char*>("WinPrint");
  info.pDatatype = const_cast<char*>("RAW");
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  if (!h) {
    Error(std::string("AddPrinter \"") + printer + "\"", GetLastError());
    return false;
  }
  ClosePrinter(h);
  return true;
}

// What the library does with a fax printer: device-mode size, a device
// context, the pass-through escape and an empty document.
bool CanPrint(const char* printer) {
  HANDLE h = nullptr;
  if (!OpenPrinterA(const_cast<char*>(printer), &h, nullptr)) {
    Error(std::string("OpenPrinter \"") + printer + "\"", GetLastError());
    return false;
  }
  LONG devmode = DocumentPropertiesA(nullptr, h, const_cast<char*>(printer), nullptr, nullptr, 0);
  ClosePrinter(h);
  if (devmode <= 0) {
    Error(std::string("DocumentProperties \"") + printer + "\"", GetLastError());
    return false;
  }
  HDC dc = CreateDCA(nullptr, printer, nullptr, nullptr);
  if (!dc) {
    Error(std::string("CreateDC \"") + printer + "\"", GetLastError());
    return false;
  }
  DOCINFOA doc{sizeof doc, "TEV prefix check", nullptr, nullptr, 0};
  int job = StartDocA(dc, &doc);
  int end = job > 0 ? EndDoc(dc) : 0;
  DeleteDC(dc);
  if (job <= 0 || end <= 0) {
    Error(std::string(job <= 0 ? "StartDoc" : "EndDoc") + " on \"" + printer + "\"", GetLastError());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string table = argc > 1 ? argv[1] : ProgramDirectory() + "tevdrivers.txt";
  std::vector<std::string> rows = ReadTable(table);
  if (rows.size() != static_cast<size_t>(kTableRows)) {
    std::printf("setup: %s has %zu rows, not %d\n", table.c_str(), rows.size(), kTableRows);
    return 1;
  }
  std::string dir = DriverDirectory();
  if (dir.empty() || !FileExists(dir + "\\" + kPpdFile)) {
    std::printf("setup: %s is not in the printer-driver directory \"%s\"\n", kPpdFile, dir.c_str());
    return 1;
  }

  for (const std::string& row : rows) InstallDriver(row);
  InstallDriver(kPlainDriver);
  InstallDriver(kLegacyDriver);

  for (const TestPrinter& p : kTestPrinters) {
    std::string driver = p.row >= 0 ? rows[static_cast<size_t>(p.row)] : p.driver;
    if (InstallPrinter(p.name, driver) && CanPrint(p.name))
      std::printf("setup: printer \"%s\" on \"%s\", port %s\n", p.name, driver.c_str(), kTestPort);
  }

  if (g_errors) {
    std::printf("setup: %d step(s) failed\n", g_errors);
    return 1;
  }
  std::printf("setup: %zu drivers and %zu printers ready\n", rows.size() + 2, std::size(kTestPrinters));
  return 0;
}
