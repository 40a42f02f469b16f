// The real DLL in a real (Wine) Windows: its exports, and opening and closing
// contexts on the installed test printers, seen through the registry store,
// the legacy profile file and other processes.
// The entry callback is declared for the library's own tests only.
#define TEVAPI_DECLARE_ENTRY
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "legacy_profile.h"
#include "printers.h"
#include "tevapi.h"
#include "tevapi_text.h"
#include "wine_test.h"

using namespace tevwine;

namespace {

// Every export the header declares, with the address the import library
// resolved for it. Ordinals are not listed: they follow from the names.
struct Export {
  const char* name;
  void* imported;
};

// Filled statement by statement: a table initialised at compile time would
// hold the import thunks' addresses rather than the ones the loader resolved.
std::vector<Export> TevExports() {
  std::vector<Export> out;
#define TEV_EXPORT(f) out.push_back({#f, reinterpret_cast<void*>(&f)})
  TEV_EXPORT(TevAPIStatus);
  TEV_EXPORT(TevCheckAuthentication);
  TEV_EXPORT(TevCheckDirectAddress);
  TEV_EXPORT(TevCheckLockProc);
  TEV_EXPORT(TevCheckMailNotification);
  TEV_EXPORT(TevCheckPrinterDriver);
  TEV_EXPORT(TevClose);
  TEV_EXPORT(TevCompress);
  TEV_EXPORT(TevCoverPage);
  TEV_EXPORT(TevCoverPageFrom);
  TEV_EXPORT(TevCoverPageMessage);
  TEV_EXPORT(TevCoverPageTo);
  TEV_EXPORT(TevDocumentBox);
  TEV_EXPORT(TevDuplicate);
  TEV_EXPORT(TevEndMultiJob);
  TEV_EXPORT(TevForcedUnlock);
  TEV_EXPORT(TevGetLineType);
  TEV_EXPORT(TevGetPincodeOption);
  TEV_EXPORT(TevGetPrinterAddress);
  TEV_EXPORT(TevGetSendResult);
  TEV_EXPORT(TevGetTrackID);
  TEV_EXPORT(TevHowToSend);
  TEV_EXPORT(TevInitialize);
  TEV_EXPORT(TevLineType);
  TEV_EXPORT(TevLock);
  TEV_EXPORT(TevMailNotification);
  TEV_EXPORT(TevOpen);
  TEV_EXPORT(TevOpenEx);
  TEV_EXPORT(TevResolution);
  TEV_EXPORT(TevSaveAsFile);
  TEV_EXPORT(TevSender);
  TEV_EXPORT(TevSenderIndiv);
  TEV_EXPORT(TevSetAuthInfo);
  TEV_EXPORT(TevSetPincode);
  TEV_EXPORT(TevSetSenderInfo);
  TEV_EXPORT(TevShowFAXUI);
  TEV_EXPORT(TevSpecifyCoverPage);
  TEV_EXPORT(TevStartMultiJob);
  TEV_EXPORT(TevStartTime);
  TEV_EXPORT(TevTTI);
  TEV_EXPORT(TevUnlock);
  TEV_EXPORT(TevUserCode);
  TEV_EXPORT(TevUserID);
#undef TEV_EXPORT
  return out;
}

using EntryFn = int32_t(__stdcall*)(void*, uint32_t, void*);

void* ByOrdinal(HMODULE m, int ordinal) {
  return reinterpret_cast<void*>(GetProcAddress(m, MAKEINTRESOURCEA(ordinal)));
}
void* ByName(HMODULE m, const char* name) { return reinterpret_cast<void*>(GetProcAddress(m, name)); }

// "OpenCount" of the legacy profile; -1 when absent.
int LegacyOpenCount() {
  return static_cast<int>(GetPrivateProfileIntA("STATUS", "OpenCount", -1, LegacyProfilePath().c_str()));
}

void TestExports() {
  Group("exports");
  std::string path = ProgramDirectory() + "tevapi64.dll";
  HMODULE m = LoadLibraryA(path.c_str());
  if (!WT_CHECK(m != nullptr)) return;
  WT_CHECK_EQ(m, GetModuleHandleA("tevapi64.dll"));  // the very DLL the program imports

  // Ordinals 1 to 43 go to the Tev functions in ascending byte order of names.
  std::vector<Export> sorted = TevExports();
  std::sort(sorted.begin(), sorted.end(), [](const Export& a, const Export& b) { return std::strcmp(a.name, b.name) < 0; });
  bool all_found = true;
  for (size_t i = 0; i < sorted.size(); ++i) {
    const int ordinal = static_cast<int>(i) + 1;
    void* by_name = ByName(m, sorted[i].name);
    void* by_ordinal = ByOrdinal(m, ordinal);
    bool ok = by_name && by_name == by_ordinal && by_name == sorted[i].imported;
    all_found &= ok;
    if (!ok)
      Report(false, __FILE__, __LINE__,
             std::string(sorted[i].name) + " by name, as ordinal " + std::to_string(ordinal) + " and as imported: " +
                 Show(by_name) + " " + Show(by_ordinal) + " " + Show(sorted[i].imported));
  }
  WT_CHECK(all_found);

  void* lib_main = ByName(m, "LibMain");
  void* wep = ByName(m, "WEP");
  WT_CHECK(lib_main != nullptr);
  WT_CHECK_EQ(wep, lib_main);
  WT_CHECK_EQ(ByOrdinal(m, 44), lib_main);
  WT_CHECK_EQ(ByOrdinal(m, 45), lib_main);
  WT_CHECK_EQ(lib_main, reinterpret_cast<void*>(&LibMain));
  WT_CHECK(ByOrdinal(m, 46) == nullptr);

  // The entry callback answers TRUE for every reason and does nothing else.
  if (lib_main) {
    auto entry = reinterpret_cast<EntryFn>(lib_main);
    for (uint32_t reason : {0u, 1u, 2u, 3u, 77u})  // detach, attach, thread attach and detach, nonsense
      WT_CHECK_EQ(entry(m, reason, nullptr), 1);
    WT_CHECK_EQ(reinterpret_cast<EntryFn>(wep)(nullptr, 0, nullptr), 1);
  }

  int16_t major = -1, minor = -1;
  TevAPIStatus(&major, &minor);
  WT_CHECK_EQ(major, 2);
  WT_CHECK_EQ(minor, 5);

  // The reference taken here is dropped; the imported one keeps it loaded.
  WT_CHECK(FreeLibrary(m));
}

// The suite folder: fakes load from it by name, missing files give 126.
void TestSuiteFolder() {
  Group("suite folder");
  HMODULE probe = LoadLibraryA("TEVPROBE.DLL");
  if (WT_CHECK(probe != nullptr)) {
    auto answer = reinterpret_cast<int32_t(__stdcall*)()>(ByName(probe, "ProbeAnswer"));
    WT_CHECK(answer && answer() == 42);
    FreeLibrary(probe);
  }
  SetLastError(0);
  WT_CHECK(LoadLibraryA((ProgramDirectory() + "NOSUCHLIB.DLL").c_str()) == nullptr);
  WT_CHECK_EQ(GetLastError(), 126ul);
  WT_CHECK_TEXT(PrinterDriver(kFaxF1), DriverOfRow(0).c_str());
}

void TestCheckPrinterDriver() {
  Group("TevCheckPrinterDriver");
  struct Case {
    const char* printer;
    int32_t expected;
  };
  const Case cases[] = {
      {kFaxF1, 1}, {kFaxF3, 1}, {kFaxF5, 1}, {kFaxF8192, 1},
      {kPlainPrinter, 0},    // driver not in the table
      {kLegacyPrinter, 0},   // a legacy driver is no supported fax driver
      {kMissingPrinter, 0},
      {"tev fax f1", 1},     // the spooler finds printers whatever the case
      {"", 0},
      {nullptr, 0},          // OpenPrinter(NULL) is the print server: no driver
  };
  for (const Case& c : cases) {
    int32_t got = TevCheckPrinterDriver(c.printer);
    Report(got == c.expected, __FILE__, __LINE__,
           std::string("TevCheckPrinterDriver(") + (c.printer ? c.printer : "null") + ") == " +
               std::to_string(c.expected) + (got == c.expected ? "" : " (got " + std::to_string(got) + ")"));
  }
}

// The table is read from the folder of the DLL itself, not of the program:
// copies of the DLL in other folders, one beside a different table and one
// with none, answer by their own table.
// Writes the test table: optionally a UTF-8 byte-order mark, each row with
// `trailing` after it and ended by `line_end`; row 0 replaced by a made-up name.
void WriteTable(const std::string& path, bool mark, const char* trailing, const char* line_end, bool with_row_0) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (mark) std::fputs("\xEF\xBB\xBF", f);
    for (int row = 0; row < kTableRows; ++row)
      std::fprintf(f, "%s%s%s", row == 0 && !with_row_0 ? "TEV Other Driver" : DriverOfRow(row).c_str(), trailing,
                   line_end);
    std::fclose(f);
  }
}

void TestTableBesideTheDll() {
  Group("driver table beside the DLL");
  const std::string dll = ProgramDirectory() + "tevapi64.dll";
  struct Copy {
    const char* folder;
    bool with_table;
    bool mark;
    const char* trailing;
    const char* line_end;
    bool with_row_0;
    int32_t f1, f3;  // TevCheckPrinterDriver answers
    unsigned long f1_reason;  // the last error of a 0 for the family-1 printer
  };
  const Copy copies[] = {
      {"table-without-row-0", true, false, "", "\r\n", false, 0, 1, TEV_OPEN_NOT_FAX_DRIVER},
      {"table-missing", false, false, "", "", false, 0, 0, TEV_OPEN_NO_DRIVER_TABLE},
      // A folder where the table belongs: there, and not readable.
      {"table-unreadable", false, false, "", "", false, 0, 0, TEV_OPEN_TABLE_UNREADABLE},
      // As editors save it.
      {"table-utf8-mark-cr", true, true, "", "\r", true, 1, 1, 0},
      {"table-cr-cr-lf-blanks", true, false, " \t ", "\r\r\n", true, 1, 1, 0},
      {"table-lf", true, true, "\t", "\n", true, 1, 1, 0},
  };
  for (const Copy& c : copies) {
    std::string dir = ProgramDirectory() + c.folder + "\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    std::string table = dir + "tevdrivers.txt";
    DeleteFileA(table.c_str());
    if (c.with_table) WriteTable(table, c.mark, c.trailing, c.line_end, c.with_row_0);
    const bool folder = c.f1_reason == TEV_OPEN_TABLE_UNREADABLE;
    if (folder) CreateDirectoryA(table.c_str(), nullptr);
    std::string copy = dir + "tevapi64.dll";
    if (!WT_CHECK(CopyFileA(dll.c_str(), copy.c_str(), FALSE))) continue;
    HMODULE m = LoadLibraryA(copy.c_str());
    if (!Report(m != nullptr && m != GetModuleHandleA("tevapi64.dll"), __FILE__, __LINE__,
                std::string(c.folder) + ": a second copy of the DLL loads")) {
      if (m) FreeLibrary(m);
      continue;
    }
    auto check = reinterpret_cast<int32_t(__stdcall*)(const char*)>(ByName(m, "TevCheckPrinterDriver"));
    auto open = reinterpret_cast<TevHandle(__stdcall*)(const char*)>(ByName(m, "TevOpenEx"));
    if (WT_CHECK(check != nullptr && open != nullptr)) {
      Report(check(kFaxF1) == c.f1, __FILE__, __LINE__, std::string(c.folder) + ": family-1 printer answers " + std::to_string(c.f1));
      if (c.f1 == 0) {
        const DWORD checked = GetLastError();
        Report(open(kFaxF1) == nullptr, __FILE__, __LINE__, std::string(c.folder) + ": no open");
        const DWORD opened = GetLastError();
        Report(checked == c.f1_reason && opened == c.f1_reason, __FILE__, __LINE__,
               std::string(c.folder) + ": the check and the open leave " + std::to_string(c.f1_reason) + " (got " +
                   std::to_string(checked) + ", " + std::to_string(opened) + ")");
      }
      Report(check(kFaxF3) == c.f3, __FILE__, __LINE__, std::string(c.folder) + ": family-3 printer answers " + std::to_string(c.f3));
      if (c.with_table && c.with_row_0) {
        // A table that changes is read again.
        WriteTable(table, c.mark, c.trailing, c.line_end, false);
        Report(check(kFaxF1) == 0, __FILE__, __LINE__, std::string(c.folder) + ": a changed table is read again");
      }
    }
    FreeLibrary(m);
    DeleteFileA(copy.c_str());
    DeleteFileA(table.c_str());
    if (folder) RemoveDirectoryA(table.c_str());
    RemoveDirectoryA(dir.c_str());
  }
  // And the DLL of the program still reads the table beside it.
  WT_CHECK_EQ(TevCheckPrinterDriver(kFaxF1), 1);
}

// Open and close on each fax printer of the table, seen in the store.
void TestOpenCloseStore() {
  Group("TevOpenEx and TevClose: store");
  for (const TestPrinter& p : kTestPrinters) {
    if (p.row < 0) continue;
    DeleteStore(p.name);
    TevHandle h = TevOpenEx(p.name);
    if (!Report(h != nullptr, __FILE__, __LINE__, std::string("TevOpenEx(") + p.name + ") gives a handle")) continue;
    WT_CHECK_TEXT(StoreString(p.name, "Version"), "2.5");
    WT_CHECK_EQ(StoreDword(p.name, "OpenCount"), std::optional<uint32_t>(1));
    WT_CHECK_EQ(TevClose(h), TEV_OK);
    WT_CHECK_EQ(StoreDword(p.name, "OpenCount"), std::optional<uint32_t>(0));
    WT_CHECK(StoreKeyExists(p.name));  // the key outlives the contexts
  }

  // Two contexts on one printer count twice; a closed handle is dead.
  DeleteStore(kFaxF1);
  TevHandle a = TevOpenEx(kFaxF1);
  TevHandle b = TevOpenEx(kFaxF1);
  if (WT_CHECK(a && b && a != b)) {
    WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount"), std::optional<uint32_t>(2));
    WT_CHECK_EQ(TevClose(a), TEV_OK);
    WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount"), std::optional<uint32_t>(1));
    WT_CHECK_EQ(TevClose(a), TEV_ERR_HANDLE);
    WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount"), std::optional<uint32_t>(1));
    WT_CHECK_EQ(TevClose(b), TEV_OK);
    WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount"), std::optional<uint32_t>(0));
  }

  // The count limit, as another process or a crash may have left it.
  SetStoreDword(kFaxF1, "OpenCount", 32767);
  TevHandle last = TevOpenEx(kFaxF1);
  WT_CHECK(last != nullptr);
  WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount"), std::optional<uint32_t>(32768));
  WT_CHECK(TevOpenEx(kFaxF1) == nullptr);
  WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount"), std::optional<uint32_t>(32768));
  if (last) WT_CHECK_EQ(TevClose(last), TEV_OK);
  WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount"), std::optional<uint32_t>(32767));

  // A count that someone reset under an open context: the close refuses and
  // the context stays usable.
  DeleteStore(kFaxF1);
  TevHandle h = TevOpenEx(kFaxF1);
  if (WT_CHECK(h != nullptr)) {
    SetStoreDword(kFaxF1, "OpenCount", 0);
    WT_CHECK_EQ(TevClose(h), TEV_ERR_HANDLE);
    SetStoreDword(kFaxF1, "OpenCount", 1);
    WT_CHECK_EQ(TevClose(h), TEV_OK);
    WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount"), std::optional<uint32_t>(0));
  }
  DeleteStore(kFaxF1);
}

bool SetStoreRaw(const char* printer, const char* value, DWORD type, const void* data, DWORD size) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, StoreKey(printer).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  LONG rc = RegSetValueExA(key, value, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// "OpenCount" or "Lock" stored as something else than a 4-byte REG_DWORD is
// no number: the open, the close and the lock refuse rather than restart the
// count or take the printer over it.
void TestValuesThatAreNoNumber() {
  Group("store values that are no number");
  const uint64_t eight_bytes = 0x100000001ull;
  struct Misfit {
    const char* what;
    DWORD type;
    const void* data;
    DWORD size;
  };
  const Misfit misfits[] = {
      {"the text \"7\"", REG_SZ, "7", 2},
      {"a text of 9 bytes", REG_SZ, "12345678", 9},
      {"a number of 8 bytes", REG_QWORD, &eight_bytes, 8},
  };
  DeleteStore(kFaxF1);
  TevHandle h = TevOpenEx(kFaxF1);
  if (!WT_CHECK(h != nullptr)) return;
  for (const Misfit& m : misfits) {
    const std::string what = std::string(" with ") + m.what;
    WT_CHECK(SetStoreRaw(kFaxF1, "OpenCount", m.type, m.data, m.size));
    TevHandle other = TevOpenEx(kFaxF1);
    Report(other == nullptr, __FILE__, __LINE__, "open refused" + what);
    if (other) TevClose(other);
    Report(TevClose(h) == TEV_ERR_HANDLE, __FILE__, __LINE__, "close refused" + what);
    WT_CHECK(SetStoreDword(kFaxF1, "OpenCount", 1));
    WT_CHECK(SetStoreRaw(kFaxF1, "Lock", m.type, m.data, m.size));
    Report(TevLock(h) == TEV_ERR_LOCK_FAILED, __FILE__, __LINE__, "lock refused" + what);
    Report(StoreDword(kFaxF1, "FaxSettings").value_or(0) == 0, __FILE__, __LINE__, "no ticket published" + what);
  }
  WT_CHECK(SetStoreDword(kFaxF1, "Lock", 0));
  WT_CHECK_EQ(TevClose(h), TEV_OK);
  DeleteStore(kFaxF1);
}

void TestOpenExRefusals() {
  Group("TevOpenEx refusals: each leaves its reason, and TevCheckPrinterDriver the same");
  struct Case {
    const char* printer;
    const char* why;
    unsigned long reason;
    const char* words;  // the start of TevOpenFailureText's
  };
  const Case cases[] = {
      {kPlainPrinter, "driver not in the table", TEV_OPEN_NOT_FAX_DRIVER, "the printer's driver is not a supported fax driver"},
      {kLegacyPrinter, "legacy driver: TevOpenEx never makes a legacy context", TEV_OPEN_NOT_FAX_DRIVER,
       "the printer's driver is not a supported fax driver"},
      {kMissingPrinter, "no such printer", TEV_OPEN_NO_PRINTER, "the spooler knows no printer of that name"},
      {"", "empty name", TEV_OPEN_BAD_NAME, "no printer name"},
      {nullptr, "null name", TEV_OPEN_BAD_NAME, "no printer name"},
  };
  for (const Case& c : cases) {
    if (c.printer) DeleteStore(c.printer);
    SetLastError(0);
    TevHandle h = TevOpenEx(c.printer);
    const DWORD open_reason = GetLastError();
    Report(h == nullptr, __FILE__, __LINE__, std::string("null handle: ") + c.why);
    if (h) TevClose(h);
    Report(open_reason == c.reason, __FILE__, __LINE__,
           std::string("last error ") + std::to_string(c.reason) + ": " + c.why + " (got " + std::to_string(open_reason) + ")");
    const char* words = TevOpenFailureText(open_reason);
    Report(words && std::strncmp(words, c.words, std::strlen(c.words)) == 0, __FILE__, __LINE__,
           std::string("words: ") + c.why + " (got " + (words ? words : "null") + ")");
    SetLastError(0);
    WT_CHECK_EQ(TevCheckPrinterDriver(c.printer), 0);
    WT_CHECK_EQ(GetLastError(), c.reason);
    // Refused before the store is touched: no key appears for the printer.
    if (c.printer && *c.printer)
      Report(!StoreKeyExists(c.printer), __FILE__, __LINE__, std::string("no store key: ") + c.why);
  }
  // A count that is no number and a count at its limit keep every open out.
  DeleteStore(kFaxF1);
  WT_CHECK(SetStoreString(kFaxF1, "OpenCount", "1"));
  WT_CHECK(TevOpenEx(kFaxF1) == nullptr);
  WT_CHECK_EQ(GetLastError(), TEV_OPEN_STORE_UNREADABLE);
  WT_CHECK(SetStoreDword(kFaxF1, "OpenCount", 0x8000));
  WT_CHECK(TevOpenEx(kFaxF1) == nullptr);
  WT_CHECK_EQ(GetLastError(), TEV_OPEN_TOO_MANY);
  DeleteStore(kFaxF1);
}

void TestOpenDefault() {
  Group("TevOpen on the default printer");
  // A supported fax printer as default: a printer context.
  if (WT_CHECK(SetDefaultPrinter(kFaxF1))) {
    WT_CHECK_EQ(DefaultPrinter(), std::string(kFaxF1));
    DeleteStore(kFaxF1);
    TevHandle h = TevOpen(nullptr, reinterpret_cast<void*>(static_cast<uintptr_t>(0x1234)));
    if (WT_CHECK(h != nullptr)) {
      WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount"), std::optional<uint32_t>(1));
      WT_CHECK_EQ(TevClose(h), TEV_OK);
      WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount"), std::optional<uint32_t>(0));
    }
  }

  // A printer that is neither legacy nor supported: nothing opens.
  if (WT_CHECK(SetDefaultPrinter(kPlainPrinter))) {
    DeleteStore(kPlainPrinter);
    TevHandle h = TevOpen(nullptr, nullptr);
    WT_CHECK(h == nullptr);
    WT_CHECK_EQ(GetLastError(), TEV_OPEN_NOT_FAX_DRIVER);
    if (h) TevClose(h);
    WT_CHECK(!StoreKeyExists(kPlainPrinter));
  }

  // A legacy printer whose profile is full: the legacy road's reason, not
  // that its driver is no row of the table.
  if (WT_CHECK(SetDefaultPrinter(kLegacyPrinter))) {
    TevInitialize();
    WT_CHECK(SetProfileValue("STATUS", "OpenCount", "32768"));
    WT_CHECK(TevOpen(nullptr, nullptr) == nullptr);
    WT_CHECK_EQ(GetLastError(), TEV_OPEN_TOO_MANY);
    TevInitialize();
  }

  // A "(FAX)" driver as default: a legacy context, counted in the profile.
  if (WT_CHECK(SetDefaultPrinter(kLegacyPrinter))) {
    TevInitialize();
    DeleteStore(kLegacyPrinter);
    TevHandle h = TevOpen(nullptr, nullptr);
    if (WT_CHECK(h != nullptr)) {
      WT_CHECK_EQ(LegacyOpenCount(), 1);
      WT_CHECK_EQ(TevSenderIndiv(h, nullptr, nullptr), TEV_ERR_UNAVAILABLE);  // printer-only function
      WT_CHECK_EQ(TevClose(h), TEV_OK);
      WT_CHECK_EQ(LegacyOpenCount(), 0);
    }
    WT_CHECK(!StoreKeyExists(kLegacyPrinter));  // the store is for printer contexts only
    TevInitialize();
  }
  SetDefaultPrinter(kFaxF1);
}

// ---- several processes on one printer ----------------------------------------

constexpr char kChildFlag[] = "--open-close";
constexpr int kChildren = 4;
constexpr int kRounds = 25;

// One child: opens and closes a context on the printer again and again.
int OpenCloseChild(const char* printer, int rounds) {
  int failures = 0;
  for (int i = 0; i < rounds; ++i) {
    TevHandle h = TevOpenEx(printer);
    if (!h) {
      ++failures;
      continue;
    }
    if (TevClose(h) != TEV_OK) ++failures;
  }
  return failures;
}

// No update of "OpenCount" may be lost while processes open and close at once.
void TestOpenCountAcrossProcesses() {
  Group("OpenCount across processes");
  DeleteStore(kFaxF1);
  TevHandle mine = TevOpenEx(kFaxF1);  // keeps the count above 0 throughout
  if (!WT_CHECK(mine != nullptr)) return;
  std::vector<Child> children;
  for (int i = 0; i < kChildren; ++i)
    children.push_back(StartChild(std::string(kChildFlag) + " \"" + kFaxF1 + "\" " + std::to_string(kRounds)));
  for (Child& c : children) WT_CHECK_EQ(WaitChild(c), 0);
  WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount"), std::optional<uint32_t>(1));
  WT_CHECK_EQ(TevClose(mine), TEV_OK);
  WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount"), std::optional<uint32_t>(0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0) return OpenCloseChild(argv[2], std::atoi(argv[3]));

  TestExports();
  TestSuiteFolder();
  TestCheckPrinterDriver();
  TestTableBesideTheDll();
  TestOpenCloseStore();
  TestValuesThatAreNoNumber();
  TestOpenExRefusals();
  TestOpenDefault();
  TestOpenCountAcrossProcesses();
  return Finish();
}
