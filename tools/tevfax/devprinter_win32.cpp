// tevfax devprinter: a fax printer for machines without the fax driver. A
// printer on a generic driver that the system ships, on a port that is a
// file, and a row of the driver table naming that driver; driversim then
// plays the fax driver. Removal takes all of it away again.
#include "client/win.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "contract/driver_table.h"
#include "contract/store_contract.h"
#include "devtable.h"

namespace tevtools::tevfax {
namespace {

namespace contract = tev::contract;

// On Windows the inbox PDF driver, installed from the driver store when it
// is not there yet: it keeps every graphic and writes each job to the port as
// a PDF file (the inbox text driver, which earlier versions used, drops every
// image). Wine has neither, but its PostScript driver renders for any name
// given a PPD, so the driver there gets a name of its own.
constexpr char kWindowsDriver[] = "Microsoft Print To PDF";
// The package installer takes a wide name while DriverInstalled compares the narrow one, so this
// must spell the same driver as kWindowsDriver.
constexpr wchar_t kWindowsDriverW[] = L"Microsoft Print To PDF";
// Nothing here installs this driver any more. It is kept so that IsDevDriver still knows printers
// on it, which lets add replace them and remove delete them.
constexpr char kOldWindowsDriver[] = "Generic / Text Only";
constexpr char kWineDriver[] = "TEV Development Fax Driver";
constexpr char kWineDriverFile[] = "wineps.drv";
// InstallDriver writes the PPD under this name and DeleteDriver later removes the spooler's copy
// by it, so a change here would leave copies under the old name behind.
constexpr char kWinePpd[] = "TEVDEVFAX.PPD";
// The part before the comma would name a server; empty, it means this machine. OpenPrinter on such
// a name gives a handle to the port monitor, for XcvData, and not to a printer.
constexpr char kLocalPortMonitor[] = ",XcvMonitor Local Port";
// This must stay an array: PublishInstallData takes its sizeof, which counts the closing null that
// a REG_SZ value needs.
constexpr char kCoverPageName[] = "Development cover page";

// A printer description small enough for wineps.drv: one paper size, no
// options. Our own, written for this tool.
constexpr char kPpdText[] =
    "*PPD-Adobe: \"4.3\"\r\n"
    "*% The development fax printer of tevfax devprinter: renders for nothing.\r\n"
    "*FormatVersion: \"4.3\"\r\n*FileVersion: \"1.0\"\r\n*LanguageVersion: English\r\n"
    "*LanguageEncoding: ISOLatin1\r\n*PCFileName: \"TEVDEVFAX.PPD\"\r\n*Manufacturer: \"TEV\"\r\n"
    "*Product: \"(TEV Development Fax)\"\r\n*ModelName: \"TEV Development Fax\"\r\n"
    "*ShortNickName: \"TEV Development Fax\"\r\n*NickName: \"TEV Development Fax\"\r\n"
    "*PSVersion: \"(3010.000) 0\"\r\n*LanguageLevel: \"3\"\r\n*ColorDevice: False\r\n"
    "*DefaultColorSpace: Gray\r\n*FileSystem: False\r\n*Throughput: \"1\"\r\n*TTRasterizer: Type42\r\n"
    "*DefaultResolution: 200dpi\r\n"
    "*OpenUI *PageSize/Page Size: PickOne\r\n*OrderDependency: 10 AnySetup *PageSize\r\n"
    "*DefaultPageSize: A4\r\n*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\r\n"
    "*CloseUI: *PageSize\r\n"
    "*OpenUI *PageRegion: PickOne\r\n*OrderDependency: 10 AnySetup *PageRegion\r\n"
    "*DefaultPageRegion: A4\r\n*PageRegion A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\r\n"
    "*CloseUI: *PageRegion\r\n"
    "*DefaultImageableArea: A4\r\n*ImageableArea A4/A4: \"18 18 577 824\"\r\n"
    "*DefaultPaperDimension: A4\r\n*PaperDimension A4/A4: \"595 842\"\r\n"
    "*DefaultFont: Courier\r\n*Font Courier: Standard \"(002.004S)\" Standard ROM\r\n";

// Wine's ntdll exports wine_get_version and the one in Windows does not. The answer picks the
// driver's name, the way it is installed and the way it is deleted, so those places have to agree
// on it.
bool OnWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

std::string ErrorText(DWORD e) { return "error " + std::to_string(e); }

// The result ends in a backslash, so a file name can be appended directly. GetTempPath returns the
// size it needs when the buffer is too small, which is why a count of MAX_PATH or more falls back
// to the root of C: like a failure does.
std::string TempFolder() {
  char dir[MAX_PATH] = {};
  const DWORD n = GetTempPathA(MAX_PATH, dir);
  return n > 0 && n < MAX_PATH ? dir : "C:\\";
}

// ---- printers, drivers, ports ------------------------------------------------

struct PrinterFacts {
  std::string driver, port;
};

// A printer that is missing and one that cannot be opened or read both give nullopt, and the
// callers treat either as not installed.
std::optional<PrinterFacts> ReadPrinter(const std::string& name) {
  HANDLE h = nullptr;
  if (!OpenPrinterA(const_cast<char*>(name.c_str()), &h, nullptr)) return std::nullopt;
  DWORD needed = 0;
  // This call is meant to fail: with no buffer it only reports the size needed, which stays 0 when
  // the query fails for another reason.
  GetPrinterA(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed ? needed : 1);
  std::optional<PrinterFacts> facts;
  if (needed && GetPrinterA(h, 2, buf.data(), needed, &needed)) {
    const auto* pi = reinterpret_cast<const PRINTER_INFO_2A*>(buf.data());
    // The info's strings point into buf, so they are copied into facts before buf goes out of
    // scope.
    facts = PrinterFacts{pi->pDriverName ? pi->pDriverName : "", pi->pPortName ? pi->pPortName : ""};
  }
  ClosePrinter(h);
  return facts;
}

// The comparison is exact, case included. An empty list and a failed enumeration both read as not
// installed, so InstallDriver then goes on to try an installation.
bool DriverInstalled(const std::string& driver) {
  DWORD needed = 0, count = 0;
  EnumPrinterDriversA(nullptr, nullptr, 1, nullptr, 0, &needed, &count);
  if (needed == 0) return false;
  std::vector<BYTE> buf(needed);
  if (!EnumPrinterDriversA(nullptr, nullptr, 1, buf.data(), needed, &needed, &count)) return false;
  const auto* info = reinterpret_cast<const DRIVER_INFO_1A*>(buf.data());
  for (DWORD i = 0; i < count; ++i)
    if (info[i].pName && driver == info[i].pName) return true;
  return false;
}

// Case is ignored because the ports this tool makes are named by file paths, which Windows
// compares that way. As with drivers, a failed enumeration reads as not installed.
bool PortInstalled(const std::string& port) {
  DWORD needed = 0, count = 0;
  EnumPortsA(nullptr, 1, nullptr, 0, &needed, &count);
  if (needed == 0) return false;
  std::vector<BYTE> buf(needed);
  if (!EnumPortsA(nullptr, 1, buf.data(), needed, &needed, &count)) return false;
  const auto* info = reinterpret_cast<const PORT_INFO_1A*>(buf.data());
  for (DWORD i = 0; i < count; ++i)
    if (info[i].pName && _stricmp(port.c_str(), info[i].pName) == 0) return true;
  return false;
}

// "AddPort" or "DeletePort" through the local port monitor; the Win32 error.
DWORD LocalPortCall(const wchar_t* call, const std::string& port) {
  // The monitor wants administer access to the server for adding or deleting a port; without it
  // the open fails and its error is returned.
  PRINTER_DEFAULTSA admin{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  HANDLE xcv = nullptr;
  if (!OpenPrinterA(const_cast<char*>(kLocalPortMonitor), &xcv, &admin)) return GetLastError();
  std::wstring name(port.begin(), port.end());
  DWORD needed = 0, status = ERROR_SUCCESS;
  // The length is in bytes and includes the closing null: a port name of 10 characters is passed
  // as 22 bytes.
  BOOL ok = XcvDataW(xcv, call, reinterpret_cast<BYTE*>(name.data()),
                     static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t)), nullptr, 0, &needed, &status);
  // There are two places to look: XcvData returns FALSE when the call itself fails, while the
  // monitor's own verdict comes back in status under a TRUE. The error is read before ClosePrinter
  // can replace it.
  const DWORD e = ok ? status : GetLastError();
  ClosePrinter(xcv);
  return e;
}

// The result is empty on failure, and both callers test for that.
std::string DriverDirectory() {
  char dir[MAX_PATH] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &needed)) return {};
  return dir;
}

// The driver the printer is put on; its name or the reason it could not be had.
std::optional<std::string> InstallDriver(std::string* why) {
  // On Windows the driver comes from the system's driver store, and an installed one is taken as
  // it is. The Wine half below has to bring its own PPD and register a driver around it.
  if (!OnWine()) {
    if (DriverInstalled(kWindowsDriver)) return kWindowsDriver;
    using FromPackage = HRESULT(WINAPI*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, DWORD);
    // The function is looked up at run time, so the tool still starts where winspool.drv does not
    // export it; hr is then E_NOTIMPL and the message below reports it. The null path asks for a
    // driver that comes with the system.
    auto install = reinterpret_cast<FromPackage>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("winspool.drv"), "InstallPrinterDriverFromPackageW")));
    const HRESULT hr = install ? install(nullptr, nullptr, kWindowsDriverW, nullptr, 0) : E_NOTIMPL;
    if (SUCCEEDED(hr)) return kWindowsDriver;
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    *why = std::string("the driver \"") + kWindowsDriver + "\" could not be installed from the driver store (" + code +
           "; run as an administrator)";
    return std::nullopt;
  }
  if (DriverInstalled(kWineDriver)) return kWineDriver;
  const std::string dir = DriverDirectory();
  const std::string ppd = dir + "\\" + kWinePpd;
  {
    // Binary mode keeps the text's own CR LF pairs from becoming CR CR LF. The block closes the
    // file before AddPrinterDriverEx has to read it, and the flush inside it brings out a failed
    // open as well as a failed write.
    std::ofstream out(ppd, std::ios::binary);
    out << kPpdText;
    if (dir.empty() || !out.flush()) {
      *why = "cannot write " + ppd;
      return std::nullopt;
    }
  }
  DRIVER_INFO_3A info{};
  // Version 3 is the user-mode driver model, and the spooler files such drivers in the subfolder 3
  // of the driver directory, where DeleteDriver looks for the PPD.
  info.cVersion = 3;
  info.pName = const_cast<char*>(kWineDriver);
  // One module serves as both the driver and its configuration part; the PPD is the data file that
  // makes it this printer.
  info.pDriverPath = const_cast<char*>(kWineDriverFile);
  info.pConfigFile = const_cast<char*>(kWineDriverFile);
  info.pDataFile = const_cast<char*>(kWinePpd);
  info.pDefaultDataType = const_cast<char*>("RAW");
  // A driver that is already registered counts as success, since the caller only needs it to be
  // there.
  const bool ok = AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&info), APD_COPY_NEW_FILES) ||
                  GetLastError() == ERROR_PRINTER_DRIVER_ALREADY_INSTALLED;
  // Taken before DeleteFileA, which may set an error of its own and would spoil the message.
  const DWORD e = GetLastError();
  DeleteFileA(ppd.c_str());  // the spooler keeps its own copy
  if (ok) return kWineDriver;
  *why = std::string("AddPrinterDriverEx \"") + kWineDriver + "\" failed (" + ErrorText(e) + ")";
  return std::nullopt;
}

// Wine's spooler deletes the driver's entry but takes no flags and no files:
// the PPD it copied is ours to remove; its copy of wineps.drv serves every
// driver on it and stays.
bool DeleteDriver(const std::string& driver) {
  char* name = const_cast<char*>(driver.c_str());
  // With this flag the spooler also removes the driver's files that no other driver uses, so no
  // cleaning up is needed on this branch.
  if (!OnWine()) return DeletePrinterDriverExA(nullptr, nullptr, name, DPD_DELETE_UNUSED_FILES, 0) != FALSE;
  // The PPD is removed only once the entry is gone, so a driver that another printer still uses
  // keeps its description. On this return the last error tells Remove whether that was the reason.
  if (!DeletePrinterDriverExA(nullptr, nullptr, name, 0, 0)) return false;
  const std::string dir = DriverDirectory();
  if (!dir.empty()) DeleteFileA((dir + "\\3\\" + kWinePpd).c_str());
  return true;
}

// This is the one guard on both commands: a printer on any other driver is neither replaced nor
// removed. It goes by the driver's name alone, not by who made the printer.
bool IsDevDriver(const std::string& driver) {
  return driver == kWineDriver || driver == kWindowsDriver || driver == kOldWindowsDriver;
}

bool DeletePrinterNamed(const std::string& name) {
  PRINTER_DEFAULTSA all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterA(const_cast<char*>(name.c_str()), &h, &all)) return false;
  const BOOL ok = DeletePrinter(h);
  ClosePrinter(h);
  return ok != FALSE;
}

// What a fax driver publishes when it is installed and the library cannot do
// without: the families that take cover-page files refuse to lock a job with
// a cover page while the printer names none. driversim publishes the rest.
bool PublishInstallData(const std::string& printer) {
  PRINTER_DEFAULTSA all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterA(const_cast<char*>(printer.c_str()), &h, &all)) return false;
  DWORD type = 0, needed = 0;
  // A query without a buffer is enough to tell whether the value exists: ERROR_MORE_DATA means it
  // does, as ERROR_SUCCESS does. Only any other answer leads to a write, so a name published by
  // someone else is kept.
  DWORD rc = GetPrinterDataA(h, const_cast<char*>(contract::kValueCoverPageName0), &type, nullptr, 0, &needed);
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
    rc = SetPrinterDataA(h, const_cast<char*>(contract::kValueCoverPageName0), REG_SZ,
                         reinterpret_cast<BYTE*>(const_cast<char*>(kCoverPageName)), sizeof kCoverPageName);
  else
    rc = ERROR_SUCCESS;
  ClosePrinter(h);
  // The printer data functions return their error instead of setting it, while Add reads
  // GetLastError for its message. It is set after ClosePrinter so that the close cannot replace
  // it.
  SetLastError(rc);
  return rc == ERROR_SUCCESS;
}

// An empty document through the printer, as an application would print: the
// driver renders and the port takes the job.
std::optional<std::string> PrintCheck(const std::string& printer) {
  // The printer's name alone selects the device; a failure here already means that the driver
  // could not be loaded for it or that the printer cannot be opened.
  HDC dc = CreateDCA(nullptr, printer.c_str(), nullptr, nullptr);
  if (!dc) return "CreateDC failed (" + ErrorText(GetLastError()) + ")";
  // The output name stays null, so the job goes to the port the printer is on and not to a file
  // chosen here.
  DOCINFOA doc{sizeof doc, "tevfax devprinter check", nullptr, nullptr, 0};
  const int job = StartDocA(dc, &doc);
  // EndDoc is called only for a document that was started. A value of 0 for end is also what a
  // failed start leaves, which is why job is tested first below.
  const int end = job > 0 ? EndDoc(dc) : 0;
  // Taken before DeleteDC, which could change it.
  const DWORD e = GetLastError();
  DeleteDC(dc);
  if (job <= 0) return "StartDoc failed (" + ErrorText(e) + ")";
  if (end <= 0) return "EndDoc failed (" + ErrorText(e) + ")";
  return std::nullopt;
}

// ---- the table -----------------------------------------------------------------

bool WriteTable(const std::string& path, const std::string& text) {
  // The text goes to a second file that then replaces the table in one move, so a write that fails
  // halfway leaves the old table as it was.
  const std::string part = path + ".new";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text;
    // A stream that could not be opened stays failed, so this one test covers the open and the
    // write. The block then closes the file, which the move below needs.
    if (!out.flush()) return false;
  }
  return MoveFileExA(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

// Empty when there is no --table and the DLL's place is unknown. Add refuses that, while Remove
// goes on and skips the table.
std::string TableArgument(const Args& args) { return args.Value("--table").value_or(DriverTablePath()); }

// ---- the store's keys -------------------------------------------------------------

std::string ParentOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

// Deletes HKCU\path when it holds no value and no subkey.
bool DeleteIfEmpty(const std::string& path) {
  // The two rights asked for are what the counts below need; a key that is missing or cannot be
  // opened is simply not deleted.
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &key) != ERROR_SUCCESS)
    return false;
  DWORD subkeys = 1, values = 1;
  const bool empty = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                      nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                     subkeys == 0 && values == 0;
  RegCloseKey(key);
  // RegDeleteKey refuses a key that has subkeys but not one that has values, so the value count
  // above is what protects settings stored directly in the key.
  return empty && RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str()) == ERROR_SUCCESS;
}

// ---- the two commands ------------------------------------------------------------

int Add(const Args& args, const std::string& printer) {
  // The family used without --family; DevRowFor turns it into a table row below.
  uint16_t family = 3;
  if (auto f = args.Value("--family")) {
    char* end = nullptr;
    // The whole text must be a number that fits 16 bits: "12x" stops at the x and is refused, and
    // 70000 is over 65535 and is refused too.
    const unsigned long v = std::strtoul(f->c_str(), &end, 10);
    if (f->empty() || *end || v > 0xFFFF) return Complain(kExitUsage, "devprinter: --family takes a number, not " + *f);
    family = static_cast<uint16_t>(v);
  }
  const std::string table = TableArgument(args);
  if (table.empty()) return Complain(kExitRefused, "devprinter: cannot tell where tevapi64.dll is (give --table)");
  // Without a readable table the rows start out empty and the command makes the file; table_exists
  // also decides between "wrote" and "made" in the closing message.
  const std::optional<std::vector<std::string>> read = contract::ReadDriverTable(table);
  const bool table_exists = read.has_value();
  const std::vector<std::string> rows = read.value_or(std::vector<std::string>{});
  const std::string port = args.Value("--output").value_or(TempFolder() + "tevfax-devprinter.prn");
  // The port's name is the file the spooler writes to, so a bare name would not say which folder
  // is meant: "fax.prn" is refused, "C:\out\fax.prn" is accepted.
  if (port.find_first_of("\\/:") == std::string::npos)
    return Complain(kExitUsage, "devprinter: --output takes a full path, not " + port);

  // A printer of that name on another driver is someone's: never replaced.
  if (auto have = ReadPrinter(printer); have && !IsDevDriver(have->driver))
    return Complain(kExitRefused, "devprinter: a printer \"" + printer + "\" is installed on driver \"" + have->driver +
                                      "\"; choose another --name");
  // The row is settled for the driver's name before anything is installed, so a family that gets
  // no row is refused with the system unchanged. InstallDriver returns this same name when it
  // succeeds.
  const std::string planned = OnWine() ? kWineDriver : kWindowsDriver;
  std::string why;
  std::optional<int> row = DevRowFor(rows, planned, family, &why);
  if (!row) {
    std::string known;
    for (uint16_t f : TableFamilies()) known += (known.empty() ? "" : " ") + std::to_string(f);
    return Complain(kExitRefused, "devprinter: " + why + " (" + table + "; families: " + known + ")");
  }

  // From here on the system is changed, in the order the parts depend on each other: driver, port,
  // printer, printer data, table. A later failure does not undo the earlier steps, but each step
  // accepts what is already there, so the command can be run again.
  std::optional<std::string> driver = InstallDriver(&why);
  if (!driver) return Complain(kExitRefused, "devprinter: " + why);
  if (!PortInstalled(port)) {
    const DWORD e = LocalPortCall(L"AddPort", port);
    // A port that turns out to exist is as good as one just added.
    if (e != ERROR_SUCCESS && e != ERROR_ALREADY_EXISTS)
      return Complain(kExitRefused, "devprinter: the port " + port + " could not be added (" + ErrorText(e) + ")");
  }
  std::optional<PrinterFacts> have = ReadPrinter(printer);
  // Both the driver and the port must match for the printer to be kept. The same printer with
  // another --output, for example, is deleted and added again on the new port.
  const bool already = have && have->driver == *driver && _stricmp(have->port.c_str(), port.c_str()) == 0;
  if (have && !already) {
    if (!DeletePrinterNamed(printer))
      return Complain(kExitRefused, "devprinter: the printer \"" + printer + "\" could not be replaced (" +
                                        ErrorText(GetLastError()) + ")");
    // The old port goes after its printer, because a port in use cannot be deleted, and only when
    // the new printer will not use it. Moving from C:\a.prn to C:\b.prn removes the port and the
    // file C:\a.prn; a change of driver alone leaves both.
    if (_stricmp(have->port.c_str(), port.c_str()) != 0 && PortInstalled(have->port)) {
      LocalPortCall(L"DeletePort", have->port);
      DeleteFileA(have->port.c_str());
    }
    // Clearing this sends the replaced printer through the same path as a new one.
    have.reset();
  }
  if (!have) {
    // The spooler checks the port and the driver by name, so both have to be installed by this
    // point.
    PRINTER_INFO_2A info{};
    info.pPrinterName = const_cast<char*>(printer.c_str());
    info.pPortName = const_cast<char*>(port.c_str());
    info.pDriverName = const_cast<char*>(driver->c_str());
    info.pPrintProcessor = const_cast<char*>("WinPrint");
    info.pDatatype = const_cast<char*>("RAW");
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    if (!h) return Complain(kExitRefused, "devprinter: AddPrinter \"" + printer + "\" failed (" + ErrorText(GetLastError()) + ")");
    ClosePrinter(h);
  }
  // This needs the printer to exist, and it runs for a kept printer too, so one that lost the
  // value gets it back.
  if (!PublishInstallData(printer))
    return Complain(kExitRefused, "devprinter: cannot publish the printer data CoverPageName0 (" +
                                      ErrorText(GetLastError()) + ")");
  const std::string table_text = TableTextWith(rows, *driver, *row);
  // Both texts are built from parsed rows, so a table that differs from ours only in its layout
  // counts as kept and is not rewritten. A missing table is written in any case.
  const bool table_kept = table_exists && table_text == TableText(rows);
  if (!table_kept && !WriteTable(table, table_text)) return Complain(kExitRefused, "devprinter: cannot write " + table);
  // This comes last because it exercises driver, port and printer together. When it fails, the
  // printer and the table row stay in place.
  if (std::optional<std::string> fault = PrintCheck(printer))
    return Complain(kExitRefused, "devprinter: the printer \"" + printer + "\" was added but cannot print: " + *fault);

  // Both formats take the same three strings in the same order; a change to one has to be made to
  // the other.
  std::printf(already ? "printer \"%s\" is already there: driver \"%s\", port %s\n"
                      : "added printer \"%s\": driver \"%s\", port %s\n",
              printer.c_str(), driver->c_str(), port.c_str());
  if (table_kept)
    std::printf("row %d of %s names the driver already: family %u\n", *row, table.c_str(), static_cast<unsigned>(family));
  else
    std::printf("%s row %d of %s: family %u\n", table_exists ? "wrote" : "made", *row, table.c_str(),
                static_cast<unsigned>(family));
  // The name is quoted because it may hold spaces, and the removal hint repeats --name only when
  // it is not the default, so that it finds this printer.
  std::printf("play the fax driver with: driversim \"%s\"\n", printer.c_str());
  std::printf("remove it all with: tevfax devprinter remove%s\n",
              printer == kDevPrinterName ? "" : (" --name \"" + printer + "\"").c_str());
  return kExitOk;
}

int Remove(const Args& args, const std::string& printer) {
  const std::string table = TableArgument(args);
  std::optional<PrinterFacts> have = ReadPrinter(printer);
  if (have && !IsDevDriver(have->driver))
    return Complain(kExitRefused, "devprinter: \"" + printer + "\" is on driver \"" + have->driver +
                                      "\", not a development printer; left alone");
  // A failed step is counted and reported but does not stop the rest, so one stuck part does not
  // keep the others installed. Any count above 0 makes the exit code a refusal.
  int problems = 0;
  auto problem = [&](const std::string& what) {
    std::fprintf(stderr, "tevfax: devprinter: %s\n", what.c_str());
    ++problems;
  };
  // With no printer left, the driver is the one Add would have used here. That lets a second run
  // clear the table row and the store after a removal that was only partly done.
  const std::string driver = have ? have->driver : (OnWine() ? kWineDriver : kWindowsDriver);

  if (have) {
    if (DeletePrinterNamed(printer)) std::printf("removed printer \"%s\"\n", printer.c_str());
    else problem("the printer \"" + printer + "\" could not be removed (" + ErrorText(GetLastError()) + ")");
    // The port's name was read before the printer was deleted and could not be asked for now. The
    // order matters too, since the spooler does not delete a port that a printer still uses.
    if (PortInstalled(have->port)) {
      const DWORD e = LocalPortCall(L"DeletePort", have->port);
      if (e == ERROR_SUCCESS) std::printf("removed port %s\n", have->port.c_str());
      else problem("the port " + have->port + " could not be removed (" + ErrorText(e) + ")");
    }
    // The file may not be there, for instance when nothing was printed, so a failure here is not a
    // problem to report.
    if (DeleteFileA(have->port.c_str())) std::printf("removed the output file %s\n", have->port.c_str());
  } else {
    std::printf("no printer \"%s\" is installed\n", printer.c_str());
  }

  // The system's own drivers stay, whoever installed them from the driver
  // store; ours, on Wine, may serve other printers too, and the spooler keeps it then.
  if (!OnWine() && driver != kWineDriver) {
    std::printf("kept driver \"%s\": it is the system's own\n", driver.c_str());
  } else if (DriverInstalled(driver)) {
    // A driver that is in use elsewhere is an expected outcome and leaves the exit code alone;
    // other errors count as problems.
    if (DeleteDriver(driver)) std::printf("removed driver \"%s\"\n", driver.c_str());
    else if (GetLastError() == ERROR_PRINTER_DRIVER_IN_USE)
      std::printf("kept driver \"%s\": another printer uses it\n", driver.c_str());
    else problem("the driver \"" + driver + "\" could not be removed (" + ErrorText(GetLastError()) + ")");
  }

  const std::optional<std::vector<std::string>> read =
      table.empty() ? std::nullopt : contract::ReadDriverTable(table);
  const bool exists = read.has_value();
  const std::vector<std::string> rows = read.value_or(std::vector<std::string>{});
  bool all_empty = false;
  // Rows are matched by the driver's name, so the table is cleared even where the driver itself
  // was kept above.
  const std::vector<std::string> left = RowsWithout(rows, driver, &all_empty);
  // A table that does not name the driver is not touched at all, not even to tidy its layout.
  if (exists && left != rows) {
    // When no row names a driver any longer the file is deleted instead of being left behind
    // empty.
    const bool ok = all_empty ? DeleteFileA(table.c_str()) != FALSE : WriteTable(table, TableText(left));
    if (!ok) problem("cannot change " + table);
    else if (all_empty) std::printf("removed %s (it named only the development driver)\n", table.c_str());
    else std::printf("cleared the development driver's row of %s\n", table.c_str());
  }

  // What the library and driversim kept for the printer in the user's store.
  const std::string store = contract::PrinterStoreKey(printer);
  // A store that does not exist is passed over in silence. The settings key is tried before its
  // own parent, because the parent can only be empty once that key is gone.
  if (RegDeleteTreeA(HKEY_CURRENT_USER, store.c_str()) == ERROR_SUCCESS)
    std::printf("removed the store key HKCU\\%s\n", store.c_str());
  // Its parents too, when nothing else is left in them: the library made
  // them for this printer's store; another printer's or the driver's own keep them.
  for (const std::string& parent : {std::string(contract::kSettingsKey), ParentOf(contract::kSettingsKey)})
    if (DeleteIfEmpty(parent)) std::printf("removed the empty key HKCU\\%s\n", parent.c_str());
  // Missing parts do not count as problems, so removing what is already gone still succeeds.
  return problems ? kExitRefused : kExitOk;
}

}  // namespace

// GetModuleHandle finds the DLL only if this process has loaded it, and the result is empty
// otherwise.
std::string DriverTablePath() {
  HMODULE dll = GetModuleHandleA("tevapi64.dll");
  char path[MAX_PATH] = {};
  if (!dll || !GetModuleFileNameA(dll, path, MAX_PATH)) return {};
  std::string file = path;
  return file.substr(0, file.find_last_of("\\/") + 1) + contract::kDriverTableFile;
}

int RunDevPrinter(const Args& args) {
  if (args.positional.size() != 1 || (args.positional[0] != "add" && args.positional[0] != "remove"))
    return Complain(kExitUsage, "devprinter takes add or remove");
  const std::string printer = args.Value("--name").value_or(kDevPrinterName);
  if (args.positional[0] == "add") return Add(args, printer);
  // Remove learns the port from the installed printer and finds the table row by its driver, so
  // these options would have no effect; they are refused instead of being ignored.
  if (args.Has("--family") || args.Has("--output"))
    return Complain(kExitUsage, "devprinter remove takes only --name and --table");
  return Remove(args, printer);
}

}  // namespace tevtools::tevfax
