// The ticket tools as a support engineer meets them under Windows: their
// help and version, the three different reasons why a printer shows no
// ticket, and tevticket --watch following two jobs on a live printer.
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "printers.h"
#include "tevapi.h"
#include "wine_test.h"

using namespace tevwine;

namespace {

// GetTempFileNameA with 0 as its number picks an unused name and creates the file empty, so
// whoever calls this must delete the file. An empty string means failure.
std::string TempFile(const char* prefix) {
  char dir[MAX_PATH] = {}, path[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, dir);
  return GetTempFileNameA(dir, prefix, 0, path) ? std::string(path) : std::string();
}

// Opens the file anew on each call, so it sees what a running tool has written so far. A file that
// cannot be opened reads as empty text.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// tools/<name>/<name>.exe of the same build, or beside this program.
std::string Tool(const char* name) {
  // The copy beside this program wins over the one in the build tree. If neither exists the result
  // is empty, which Running's constructor checks.
  for (const std::string& candidate : {std::string(name) + ".exe",
                                       "..\\..\\tools\\" + std::string(name) + "\\" + name + ".exe"}) {
    const std::string path = ProgramDirectory() + candidate;
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return path;
  }
  return {};
}

struct Ran {
  int status = -1;
  std::string out, err;
};

// A started tool whose standard output and error go to files.
class Running {
 public:
  // On an early return no tool is started and child_ keeps its initial state, which is why the
  // destructor tests child_.process.
  Running(const char* tool, const std::string& args)
      : out_path_(TempFile("out")), err_path_(TempFile("err")) {
    const std::string exe = Tool(tool);
    if (!WT_CHECK(!exe.empty()) || out_path_.empty() || err_path_.empty()) return;
    // TRUE makes the two handles inheritable; without it the tool could not write through them.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Sharing for reading lets ReadText open the file while the tool still has it open for
    // writing.
    HANDLE out = CreateFileA(out_path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE err = CreateFileA(err_path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    child_ = StartProgram("\"" + exe + "\" " + args, out, err);
    // The tool writes through its inherited handles. Copies left open here would block the
    // destructor's DeleteFileA, as the files are not opened with FILE_SHARE_DELETE.
    CloseHandle(out);
    CloseHandle(err);
  }
  // Ends a tool that is still running when a test returns early, such as a watch that never began.
  // The wait comes before the deletions because the files cannot go while the tool holds them
  // open.
  ~Running() {
    if (child_.process) {
      TerminateProcess(child_.process, 1);
      WaitChild(child_);
    }
    DeleteFileA(out_path_.c_str());
    DeleteFileA(err_path_.c_str());
  }
  std::string Output() const { return ReadText(out_path_); }
  // Waits, within a time-out, until the output holds `text` `times` times.
  bool WaitForOutput(const std::string& text, int times = 1) const {
    // Up to 1500 rounds of 20 ms. Only the sleeps are counted, so the real limit is 30 seconds
    // plus the time spent reading.
    for (int waited = 0; waited < 30000; waited += 20) {
      const std::string out = Output();
      int found = 0;
      // Counts from the start of the output each round, so `times` is a total since the tool
      // started, not the number of new matches.
      for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++found;
      if (found >= times) return true;
      Sleep(20);
    }
    return false;
  }
  // Waits for the exit before reading, so both texts are complete.
  Ran Finish() {
    Ran ran;
    ran.status = WaitChild(child_);
    ran.out = ReadText(out_path_);
    ran.err = ReadText(err_path_);
    return ran;
  }

 private:
  std::string out_path_, err_path_;
  Child child_;
};

// The temporary Running lives until the end of the full expression, so Finish has read the files
// before the destructor deletes them.
Ran RunTool(const char* tool, const std::string& args) { return Running(tool, args).Finish(); }

bool Contains(const std::string& text, const std::string& part) {
  const bool found = text.find(part) != std::string::npos;
  // Each failure is reported at this line and not at the caller's, so the message carries the part
  // sought and the whole output.
  return Report(found, __FILE__, __LINE__, "\"" + part + "\" is shown" + (found ? "" : " (output: " + text + ")"));
}

// Keeps a printer name with spaces, such as TEV Fax F1, one argument. Quotes inside the text are
// not escaped.
std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

void HelpAndVersion() {
  Group("help explains each argument and succeeds; the version is the product's");
  struct Case {
    const char* tool;
    // Each row must fill all four places: a shorter one would leave null pointers, which the loop
    // would turn into std::string.
    const char* explains[4];
  } cases[] = {
      {"tevticket", {"tevticket FILE", "--printer PRINTER", "--watch PRINTER [--count N]", "PRINTER  the printer's"}},
      {"driversim", {"--data NAME=NUMBER", "--setting ITEM=TEXT", "--timeout SECONDS", "--save FILE"}},
  };
  for (const Case& c : cases) {
    const Ran help = RunTool(c.tool, "--help");
    WT_CHECK_EQ(help.status, 0);
    WT_CHECK_EQ(help.err, std::string());
    for (const char* part : c.explains) Contains(help.out, part);
    const Ran version = RunTool(c.tool, "--version");
    WT_CHECK_EQ(version.status, 0);
    // rfind from position 0 can match only at the start, so this is a test for a prefix; any other
    // output gives npos.
    WT_CHECK_EQ(version.out.rfind(std::string(c.tool) + " " TEV_VERSION_STRING, 0), size_t{0});
  }
}

void WhyThereIsNoTicket() {
  Group("no such printer, no ticket published and a mapping that cannot be opened are told apart");
  DeleteStore(kFaxF1);
  struct Case {
    const char* shows;
    const char* printer;
    const char* message;
  } cases[] = {
      {"a printer that is not installed", kMissingPrinter, "no printer named \"TEV No Such Printer\" is installed"},
      {"a printer without a ticket", kFaxF1, "no ticket is published for \"TEV Fax F1\""},
  };
  for (const Case& c : cases) {
    Group(c.shows);
    const Ran r = RunTool("tevticket", "--printer " + Quoted(c.printer));
    // Both cases exit with 3, so only the message tells them apart.
    WT_CHECK_EQ(r.status, 3);
    Contains(r.err, c.message);
  }

  Group("a ticket marked as published whose mapping is gone");
  // The two values alone make the tool look for a mapping named by FileTitle. No job ran to create
  // one, so opening it must fail.
  WT_CHECK(SetStoreDword(kFaxF1, "FaxSettings", 0x1234));
  WT_CHECK(SetStoreString(kFaxF1, "FileTitle", "tevticket-mapping-that-is-gone"));
  const Ran gone = RunTool("tevticket", "--printer " + Quoted(kFaxF1));
  WT_CHECK_EQ(gone.status, 3);
  Contains(gone.err, "the published mapping \"tevticket-mapping-that-is-gone\" cannot be opened (error ");
  DeleteStore(kFaxF1);

  Group("driversim refuses a printer that is not installed at once, and a bad option in one line");
  const Ran missing = RunTool("driversim", Quoted(kMissingPrinter) + " --timeout 60");
  WT_CHECK_EQ(missing.status, 4);
  Contains(missing.err, "no printer named \"TEV No Such Printer\" is installed");
  const Ran bad = RunTool("driversim", Quoted(kFaxF1) + " --data SecureFlag");
  WT_CHECK_EQ(bad.status, 3);
  Contains(bad.err, "--data takes NAME=NUMBER");
  // The first line break must be the last character, which means exactly one line. Empty text
  // would pass as well, since npos equals size_t 0 - 1; the check before this one covers that.
  WT_CHECK_EQ(bad.err.find('\n'), bad.err.size() - 1);
}

// One job on the printer: opened, one destination, locked until the watcher
// has printed its ticket, then unlocked and closed. A watcher that stays
// tells the withdrawal too.
void Job(const Running& watcher, const char* destination, int nth, bool watcher_stays) {
  TevHandle h = TevOpenEx(kFaxF1);
  if (!WT_CHECK(h != nullptr)) return;
  WT_CHECK_EQ(TevSender(h, 1, destination), TEV_OK);
  if (WT_CHECK_EQ(TevLock(h), TEV_OK)) {
    // The ticket is withdrawn on unlock, so unlocking before the watcher has printed it could make
    // the watcher miss it.
    WT_CHECK(watcher.WaitForOutput("ticket published", nth));
    WT_CHECK_EQ(TevUnlock(h), TEV_OK);
    // Also keeps the next job from starting before this withdrawal is printed. For a watcher that
    // ends with this job, the wait could run into its time-out.
    if (watcher_stays) WT_CHECK(watcher.WaitForOutput("ticket withdrawn", nth));
  }
  WT_CHECK_EQ(TevClose(h), TEV_OK);
}

void WatchFollowsTwoJobs() {
  Group("tevticket --watch prints each ticket as it is published");
  DeleteStore(kFaxF1);
  Running watcher("tevticket", "--watch " + Quoted(kFaxF1) + " --count 2");
  // A job started before this line appears could publish its ticket before the watch begins.
  if (!WT_CHECK(watcher.WaitForOutput("== watching"))) return;
  Job(watcher, "0123456", 1, true);
  Job(watcher, "0234567", 2, false);  // the second of --count 2 ends the watch
  const Ran r = watcher.Finish();
  WT_CHECK_EQ(r.status, 0);
  const size_t first = r.out.find("ticket published"), second = r.out.find("ticket published", first + 1);
  if (WT_CHECK(first != std::string::npos && second != std::string::npos)) {
    // `one` runs from the first publication up to the second, so it must hold the first job's
    // withdrawal and nothing of the second job.
    const std::string one = r.out.substr(first, second - first), two = r.out.substr(second);
    Contains(one, "0123456");
    Contains(one, "ticket withdrawn");
    Contains(two, "0234567");
    WT_CHECK(one.find("0234567") == std::string::npos);
  }
  DeleteStore(kFaxF1);
}

// A printer of its own, on the plain driver: the watch only needs it to exist.
bool AddScratchPrinter(const char* name) {
  HANDLE existing = nullptr;
  PRINTER_INFO_2A info{};
  info.pPrinterName = const_cast<char*>(name);
  info.pPortName = const_cast<char*>(kTestPort);
  info.pDriverName = const_cast<char*>(kPlainDriver);
  info.pPrintProcessor = const_cast<char*>("WinPrint");
  info.pDatatype = const_cast<char*>("RAW");
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  // A printer of this name left by an earlier run counts as success and is used as it is.
  if (OpenPrinterA(const_cast<char*>(name), &existing, nullptr)) {
    ClosePrinter(existing);
    return true;
  }
  HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  if (h) ClosePrinter(h);
  return h != nullptr;
}

bool DeleteScratchPrinter(const char* name) {
  // DeletePrinter needs a handle opened with delete rights, which an open with null defaults, as
  // above, does not ask for.
  PRINTER_DEFAULTSA all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterA(const_cast<char*>(name), &h, &all)) return false;
  const bool deleted = DeletePrinter(h);
  ClosePrinter(h);
  return deleted;
}

void WatchEndsWhenThePrinterIsDeleted() {
  Group("tevticket --watch ends with a message and exit status 3 when its printer is deleted");
  constexpr char kScratch[] = "TEV Watch Scratch";
  if (!WT_CHECK(AddScratchPrinter(kScratch))) return;
  // Without --count, so it is the deletion that has to end this watch.
  Running watcher("tevticket", "--watch " + Quoted(kScratch));
  if (!WT_CHECK(watcher.WaitForOutput("== watching"))) {
    // The printer would otherwise stay installed after the failed test.
    DeleteScratchPrinter(kScratch);
    return;
  }
  WT_CHECK(DeleteScratchPrinter(kScratch));
  WT_CHECK(watcher.WaitForOutput("printer deleted; watching ends"));
  // The tool must exit by itself here; the notice above is looked for in its standard output, the
  // final message in its standard error.
  const Ran r = watcher.Finish();
  WT_CHECK_EQ(r.status, 3);
  Contains(r.err, "tevticket: \"TEV Watch Scratch\" is no longer installed");
}

}  // namespace

int main() {
  HelpAndVersion();
  WhyThereIsNoTicket();
  WatchFollowsTwoJobs();
  WatchEndsWhenThePrinterIsDeleted();
  // This is the test harness's Finish, not Running::Finish; its result becomes the exit code.
  return Finish();
}
