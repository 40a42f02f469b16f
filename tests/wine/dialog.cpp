// The driver's job dialog, multi-job series, tracking identifiers and
// printer addresses through the real DLL, with the stand-in driver libraries
// of fakes/ installed where the library looks for them: the version folders
// of the printer-driver directory and the Windows directory.
#include <windows.h>
#include <winspool.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fakes/kovfaxui64.dll/dialog_ticket.h"
#include "printers.h"
#include "tevapi.h"
#include "base/layout.h"
#include "wine_test.h"

using namespace tevwine;
namespace layout = tev::base::layout;

namespace {

// The tests share this printer, so each one has to take back the printer data and environment
// variables it sets.
constexpr const char* kPrinter = kFaxF3;  // family 3

std::string Env(const char* name) {
  char value[1024] = {};
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// A null value removes the variable. Doing so before a call keeps a report left by an earlier one
// from satisfying the next check.
void ClearEnv(const char* name) { SetEnvironmentVariableA(name, nullptr); }

// A result of MAX_PATH or more is the size needed, not a length, so the buffer is used just for
// smaller values.
std::string WindowsDirectory() {
  char dir[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryA(dir, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::string(dir) : std::string();
}

// Ignores case, since the loader may report a path in another case than the one used for the copy.
// Separators and short names are not normalized.
bool SamePath(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// Puts a stand-in built beside this program where the library looks for it;
// removes it again when the installation goes out of scope.
class Installed {
 public:
  // The built name and the installed name can differ: kovfaxui64.dll is also installed as
  // kovfaxui.dll. A folder that already exists is fine, so that result is ignored, and FALSE lets
  // the copy replace an older file. A failed copy is reported here and can be read from ok().
  Installed(const char* built_name, const std::string& folder, const char* file_name)
      : path_(folder + "\\" + file_name) {
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string source = ProgramDirectory() + built_name;
    ok_ = CopyFileA(source.c_str(), path_.c_str(), FALSE) != FALSE;
    Report(ok_, __FILE__, __LINE__, "installed " + path_);
  }
  // Windows refuses to delete a library that is still loaded, so a file that is gone afterwards
  // shows that the library was released. The folder stays.
  ~Installed() { DeleteFileA(path_.c_str()); }
  // A copy would delete the same file a second time, perhaps while the first object still needs
  // it.
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;
  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool ok_ = false;
};

// Reports the failed open itself, so callers just test for null and leave.
TevHandle Open(const char* printer) {
  TevHandle h = TevOpenEx(printer);
  Report(h != nullptr, __FILE__, __LINE__, std::string("TevOpenEx(\"") + printer + "\")");
  return h;
}

// The driver simulator of tools/, started to wait for the next ticket on a
// printer and save the mapping it finds.
std::string DriverSimulator() {
  // A copy beside this program wins over the one in the build tree. An empty result means that
  // neither exists.
  for (const char* candidate : {"driversim.exe", "..\\..\\tools\\driversim\\driversim.exe"}) {
    const std::string path = ProgramDirectory() + candidate;
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return path;
  }
  return {};
}

// Returns while the simulator is still waiting, so the caller must end with WaitChild to get its
// exit code and release it. The paths are quoted because they and the printer name can contain
// spaces.
Child StartDriverSimulator(const std::string& exe, const char* printer, const std::string& save_to) {
  return StartProgram("\"" + exe + "\" \"" + printer + "\" --timeout 60 --save \"" + save_to + "\"");
}

// A file that cannot be opened gives an empty vector, which the caller's size check then catches.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The options block of the ticket the printer publishes right now.
std::vector<uint8_t> PublishedOptions(const char* printer) {
  std::vector<uint8_t> options;
  const std::optional<std::string> title = StoreString(printer, "FileTitle");
  HANDLE mapping = title ? OpenFileMappingA(FILE_MAP_READ, FALSE, title->c_str()) : nullptr;
  if (!WT_CHECK(mapping != nullptr)) return options;
  if (const auto* view = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0))) {
    const uint32_t count = layout::ReadNumber(view, layout::header::RecordCount);
    if (WT_CHECK(layout::TicketSize(count) <= layout::kMappingSize)) {
      const uint8_t* at = view + layout::OptionsOffset(count);
      options.assign(at, at + layout::kOptionsSize);
    }
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
  return options;
}

void TestDialogLibraryLocation() {
  Group("dialog library location");
  const std::string drivers = DriverDirectory();
  if (!WT_CHECK(!drivers.empty())) return;
  TevHandle h = Open(kPrinter);
  if (!h) return;
  // With the answer "cancel", TEV_ERR_DIALOG shows that a dialog library was loaded and asked,
  // while TEV_ERR_UNAVAILABLE shows that none was found.
  SetEnvironmentVariableA("TEVFAKE_FAXUI_ANSWER", "cancel");

  WT_CHECK_EQ(TevShowFAXUI(h), TEV_ERR_UNAVAILABLE);  // none installed
  {
    // With nothing in folder 3, the library must fall back to folder 2 and the name kovfaxui.dll.
    Installed v2("kovfaxui64.dll", drivers + "\\2", "kovfaxui.dll");
    ClearEnv("TEVFAKE_FAXUI_FROM");
    WT_CHECK_EQ(TevShowFAXUI(h), TEV_ERR_DIALOG);
    WT_CHECK(SamePath(Env("TEVFAKE_FAXUI_FROM"), v2.path()));
    {
      // Both copies are now present and the one in folder 3 must win. The inner scope removes it
      // first, while the one in folder 2 is still installed.
      Installed v3("kovfaxui64.dll", drivers + "\\3", "kovfaxui64.dll");
      ClearEnv("TEVFAKE_FAXUI_FROM");
      WT_CHECK_EQ(TevShowFAXUI(h), TEV_ERR_DIALOG);
      WT_CHECK(SamePath(Env("TEVFAKE_FAXUI_FROM"), v3.path()));
    }
    // Both unloaded after each call: the copies could be deleted.
    WT_CHECK(GetFileAttributesA((drivers + "\\3\\kovfaxui64.dll").c_str()) == INVALID_FILE_ATTRIBUTES);
  }
  WT_CHECK(GetModuleHandleA("kovfaxui64.dll") == nullptr && GetModuleHandleA("kovfaxui.dll") == nullptr);
  ClearEnv("TEVFAKE_FAXUI_ANSWER");
  WT_CHECK_EQ(TevClose(h), TEV_OK);
}

void TestDialogTicketReachesTheDriver() {
  Group("dialog ticket");
  const std::string drivers = DriverDirectory();
  if (!WT_CHECK(!drivers.empty())) return;
  Installed ui("kovfaxui64.dll", drivers + "\\3", "kovfaxui64.dll");
  if (!ui.ok()) return;
  WT_CHECK(SetPrinterDword(kPrinter, "HWOption", 0x7));
  TevHandle h = Open(kPrinter);
  if (!h) return;
  WT_CHECK_EQ(TevSender(h, 3, "111 222 333"), TEV_OK);

  // Cancelled: nothing changes, the next ticket still carries the list.
  SetEnvironmentVariableA("TEVFAKE_FAXUI_ANSWER", "cancel");
  WT_CHECK_EQ(TevShowFAXUI(h), TEV_ERR_DIALOG);
  WT_CHECK_TEXT(Env("TEVFAKE_FAXUI_CALL").c_str(), "family=0x8003 hw=0x7 entry=0x0 printer=TEV Fax F3");

  SetEnvironmentVariableA("TEVFAKE_FAXUI_ANSWER", "confirm");
  WT_CHECK_EQ(TevShowFAXUI(h), TEV_OK);

  // The driver simulator finds the ticket through the store, as the driver does.
  const std::string simulator = DriverSimulator();
  char temp[MAX_PATH] = {}, saved[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  GetTempFileNameA(temp, "dlg", 0, saved);
  Child driver;
  if (WT_CHECK(!simulator.empty())) driver = StartDriverSimulator(simulator, kPrinter, saved);
  WT_CHECK(driver.process != nullptr);

  if (WT_CHECK_EQ(TevLock(h), TEV_OK)) {
    WT_CHECK_EQ(WaitChild(driver), 0);  // 0: read and decoded a ticket
    const std::vector<uint8_t> published = ReadFileBytes(saved);
    const std::vector<uint8_t> dialog = tevfake::DialogTicket();
    const size_t records_end = layout::OptionsOffset(tevfake::kDialogRecords);
    if (WT_CHECK_EQ(published.size(), static_cast<size_t>(layout::kMappingSize))) {
      // Header, records and the options block, as the dialog returned them.
      WT_CHECK(std::equal(dialog.begin(), dialog.end(), published.begin()));
      WT_CHECK_TEXT(layout::ReadText(published.data() + records_end, layout::options::UserCode).c_str(), "DLG1");
      WT_CHECK_EQ(layout::ReadNumber(published.data(), layout::header::RecordCount), tevfake::kDialogRecords);
      const uint8_t* second = published.data() + layout::RecordOffset(1);
      WT_CHECK_TEXT(layout::ReadText(second, layout::record::Address).c_str(), tevfake::DialogAddress(1).c_str());
    }
    WT_CHECK_EQ(TevUnlock(h), TEV_OK);
  } else if (driver.process) {
    TerminateProcess(driver.process, 1);
    WaitChild(driver);
  }
  DeleteFileA(saved);

  // The dialog's ticket went with that job: the next one is built from the
  // options again, and the list was emptied by the dialog.
  if (WT_CHECK_EQ(TevLock(h), TEV_OK)) {
    const std::optional<std::string> title = StoreString(kPrinter, "FileTitle");
    HANDLE mapping = title ? OpenFileMappingA(FILE_MAP_READ, FALSE, title->c_str()) : nullptr;
    if (WT_CHECK(mapping != nullptr)) {
      if (const auto* view = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0))) {
        WT_CHECK_EQ(layout::ReadNumber(view, layout::header::RecordCount), 0u);
        UnmapViewOfFile(view);
      }
      CloseHandle(mapping);
    }
    WT_CHECK_EQ(TevUnlock(h), TEV_OK);
  }
  ClearEnv("TEVFAKE_FAXUI_ANSWER");
  WT_CHECK(DeletePrinterValue(kPrinter, "HWOption"));
  WT_CHECK_EQ(TevClose(h), TEV_OK);
}

void TestMultiJobSeries() {
  Group("multi-job");
  // Two contexts on one printer, so that the checks can tell the holder of the lock from a
  // bystander.
  TevHandle h = Open(kPrinter);
  TevHandle other = Open(kPrinter);
  if (!h || !other) return;

  WT_CHECK_EQ(TevEndMultiJob(h, 0), TEV_ERR_NOT_LOCKED);
  // The series is started before the lock, and the lock then shows it in the store: MultiJob is 1
  // and TevTempFileName names a file that exists and is empty.
  WT_CHECK_EQ(TevStartMultiJob(h), TEV_OK);
  if (!WT_CHECK_EQ(TevLock(h), TEV_OK)) return;
  WT_CHECK_EQ(StoreDword(kPrinter, "MultiJob"), std::optional<uint32_t>(1));
  const std::optional<std::string> file = StoreString(kPrinter, "TevTempFileName");
  if (WT_CHECK(file && !file->empty())) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    WT_CHECK(GetFileAttributesExA(file->c_str(), GetFileExInfoStandard, &data));
    WT_CHECK_EQ(data.nFileSizeLow + data.nFileSizeHigh, 0u);
  }
  // While the lock is held a new series is refused for the holder and the other context alike.
  // Ending one from the wrong context is a handle error instead.
  WT_CHECK_EQ(TevStartMultiJob(h), TEV_ERR_LOCKED);
  WT_CHECK_EQ(TevStartMultiJob(other), TEV_ERR_LOCKED);
  WT_CHECK_EQ(TevEndMultiJob(other, 0), TEV_ERR_HANDLE);

  // Wine's PostScript driver answers the pass-through escape outside a
  // document with a negative value, where a fax driver takes it: the end
  // reports the failed escape and keeps the lock.
  for (int32_t cancel : {0, 1}) WT_CHECK_EQ(TevEndMultiJob(h, cancel), TEV_ERR_UNAVAILABLE);
  WT_CHECK_EQ(StoreDword(kPrinter, "Lock"),
              std::optional<uint32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h))));

  WT_CHECK_EQ(TevUnlock(h), TEV_OK);
  // The value stays in the store as an empty string, which differs from a missing one. That is why
  // the path was read into "file" before the unlock.
  WT_CHECK_EQ(StoreString(kPrinter, "TevTempFileName"), std::optional<std::string>(""));
  if (file && !file->empty()) {
    // The file is the driver's; the unlock leaves it.
    WT_CHECK(GetFileAttributesA(file->c_str()) != INVALID_FILE_ATTRIBUTES);
    DeleteFileA(file->c_str());
  }
  WT_CHECK_EQ(TevClose(other), TEV_OK);
  WT_CHECK_EQ(TevClose(h), TEV_OK);
}

void TestTrackingIdentifier() {
  Group("tracking identifier");
  const std::string drivers = DriverDirectory();
  if (!WT_CHECK(!drivers.empty())) return;
  Installed lib("JOBTRACE.DLL", drivers + "\\3", "JOBTRACE.DLL");
  if (!lib.ok()) return;

  TevHandle family1 = Open(kFaxF1);
  if (family1) {
    char id[21];
    WT_CHECK_EQ(TevGetTrackID(family1, id, sizeof id), TEV_ERR_UNAVAILABLE);
    WT_CHECK_EQ(TevClose(family1), TEV_OK);
  }

  TevHandle h = Open(kPrinter);
  if (!h) return;
  char id[32];
  SetEnvironmentVariableA("TEVFAKE_TRACKID", "WT-2024-0601-ABCDEFGHIJK");  // 24 characters
  std::memset(id, 'x', sizeof id);
  WT_CHECK_EQ(TevGetTrackID(h, id, 64), TEV_OK);
  WT_CHECK(std::string(id, 21) == "WT-2024-0601-ABCDEFGH");
  WT_CHECK(std::string(id + 21, sizeof id - 21) == std::string(sizeof id - 21, 'x'));
  WT_CHECK_TEXT(Env("TEVFAKE_JOBTRACE_CALL").c_str(), "reserved=0 size=64");
  WT_CHECK(SamePath(Env("TEVFAKE_JOBTRACE_FROM"), lib.path()));

  SetEnvironmentVariableA("TEVFAKE_TRACKID", "WT-42");
  WT_CHECK_EQ(TevGetTrackID(h, id, 64), TEV_OK);
  WT_CHECK(std::string(id, 21) == std::string("WT-42") + std::string(16, '\0'));
  WT_CHECK_EQ(TevGetTrackID(h, id, 0), TEV_ERR_PARAM);

  if (WT_CHECK_EQ(TevLock(h), TEV_OK)) {
    const std::vector<uint8_t> options = PublishedOptions(kPrinter);
    if (WT_CHECK_EQ(options.size(), static_cast<size_t>(layout::kOptionsSize)))
      WT_CHECK_TEXT(layout::ReadText(options.data(), layout::options::TrackID).c_str(), "WT-42");
    WT_CHECK_EQ(TevUnlock(h), TEV_OK);
  }
  ClearEnv("TEVFAKE_TRACKID");
  WT_CHECK_EQ(TevClose(h), TEV_OK);
}

void TestPrinterAddress() {
  Group("printer address");
  const std::string windows = WindowsDirectory();
  if (!WT_CHECK(!windows.empty())) return;
  TevHandle h = Open(kPrinter);
  if (!h) return;
  SetEnvironmentVariableA("TEVFAKE_PRNADDR", "192.0.2.44");
  char address[32];
  {
    Installed lib("PRNLOC64.DLL", windows, "PRNLOC64.DLL");
    // Filling with 'x' makes each written byte visible: 10 characters and 6 zeros fill the 16
    // allowed, and the other half of the buffer must be untouched.
    std::memset(address, 'x', sizeof address);
    WT_CHECK_EQ(TevGetPrinterAddress(h, address, 16), TEV_OK);
    WT_CHECK(std::string(address, 16) == std::string("192.0.2.44") + std::string(6, '\0'));
    WT_CHECK(std::string(address + 16, 16) == std::string(16, 'x'));
    WT_CHECK_TEXT(Env("TEVFAKE_PRNLOC_CALL").c_str(), "reserved=0 size=16 last=null printer=TEV Fax F3");
    WT_CHECK(SamePath(Env("TEVFAKE_PRNLOC_FROM"), lib.path()));

    std::memset(address, 'x', sizeof address);
    WT_CHECK_EQ(TevGetPrinterAddress(h, address, 7), TEV_OK);
    WT_CHECK(std::string(address, 8) == "192.0.2x");  // cut, no terminator
  }
  // Without the Windows-directory copy, the ordinary search finds the one
  // beside this program.
  std::memset(address, 'x', sizeof address);
  // The full buffer is larger than the address, so the result is terminated and can be compared as
  // text.
  WT_CHECK_EQ(TevGetPrinterAddress(h, address, sizeof address), TEV_OK);
  WT_CHECK_TEXT(address, "192.0.2.44");
  WT_CHECK(SamePath(Env("TEVFAKE_PRNLOC_FROM"), ProgramDirectory() + "PRNLOC64.DLL"));
  WT_CHECK_EQ(TevGetPrinterAddress(h, address, 0), TEV_ERR_PARAM);
  // As an unsigned size, -1 is the largest 32-bit value; it must be refused like 0 and not taken
  // as a huge buffer.
  WT_CHECK_EQ(TevGetPrinterAddress(h, address, static_cast<uint32_t>(-1)), TEV_ERR_PARAM);
  ClearEnv("TEVFAKE_PRNADDR");
  WT_CHECK_EQ(TevClose(h), TEV_OK);
}

}  // namespace

// The location test expects no dialog library at first, so each test must have removed its own
// copies before another starts.
int main() {
  TestDialogLibraryLocation();
  TestDialogTicketReachesTheDriver();
  TestMultiJobSeries();
  TestTrackingIdentifier();
  TestPrinterAddress();
  return Finish();
}
