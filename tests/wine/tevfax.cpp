// tevfax under Wine, as a person or a script runs it: every subcommand
// against the test printers, a text file faxed to a printer's port, a
// refused option named, a printer whose holder was killed recovered, and one
// whose "Lock" is no number shown as unreadable and reset only on --force.
//
//   wt_tevfax.exe                  the suite
//   wt_tevfax.exe hold <printer>   child: opens, locks and waits to be killed
//   wt_tevfax.exe hold-legacy      child: the same on the legacy profile
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "holder_child.h"
#include "linux_server.h"
#include "printers.h"
#include "registered_type.h"
#include "tevapi.h"
#include "tevapi_text.h"
#include "tevfax_run.h"
#include "wine_test.h"

namespace {

using namespace tevwine;

using Run = ToolRun;

// Printer names such as TEV Fax F1 hold spaces, so they need quotes to reach tevfax as one
// argument. Nothing inside is escaped, so the text must hold no quote of its own.
std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

// Hides the Win32 function of the same name within this namespace, which is why a later test has
// to write ::WriteFile. An existing file is replaced. The temporary stream closes at the end of
// its statement, so tevfax can open the file as soon as the path is returned.
std::string WriteFile(const char* name, const std::string& content) {
  const std::string path = ProgramDirectory() + name;
  // Binary mode keeps each "\r\n" as given; text mode would turn it into "\r\r\n" on Windows.
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// The holder's command line starts with the suite's own name unless told.
HANDLE StartHolder(const std::string& args, const std::string& task = "wt_tevfax.exe") {
  // The qualification is needed: a plain StartHolder would find this wrapper first and call itself
  // without end.
  return tevwine::StartHolder(args, task);
}

// ---- the suite ----------------------------------------------------------------------

void HelpVersionAndUsage() {
  Group("help, version, usage errors");
  Run version = Tevfax("--version");
  WT_CHECK_EQ(version.exit, 0);
  WT_CHECK(Contains(version.out, std::string("tevfax ") + TEV_VERSION_STRING));
  // Help that was asked for exits with 0, a command line that cannot be used with 2; an empty one
  // counts as the latter though it prints the usage too. The suite never makes x.txt, so these
  // rows also show that an option is judged before the file is looked at.
  const struct {
    const char* args;
    int exit;
    const char* says;
  } cases[] = {
      {"help", 0, "tevfax send PRINTER"},
      {"help unlock", 0, "--force"},
      {"send --help", 0, "--auth-password-file"},
      {"", 2, "usage:"},
      {"frobnicate", 2, "no command frobnicate"},
      {"send \"TEV Fax F1\"", 2, "send takes PRINTER and FILE"},
      {"send \"TEV Fax F1\" --to 1 --bogus x.txt", 2, "unknown option --bogus"},
      {"send \"TEV Fax F1\" --to 1 --resolution ultra x.txt", 2, "--resolution"},
      {"send \"TEV Fax F1\" --to 1 --auth-user ann x.txt", 2, "--auth-user needs --auth-password-file"},
      {"send \"TEV Fax F1\" --to 1 --wait 0 x.txt", 2, "--wait takes seconds from 1 to 3600"},
      {"send --help", 0, "--wait SECONDS"},
  };
  for (const auto& c : cases) {
    Run r = Tevfax(c.args);
    WT_CHECK_EQ(r.exit, c.exit);
    // WT_CHECK yields its outcome, so the tool's own words are printed only when the expected text
    // is not among them. The same pattern serves the whole suite.
    if (!WT_CHECK(Contains(r.out, c.says))) std::printf("# tevfax %s said: %s\n", c.args, r.out.c_str());
  }
}

void PrintersAndCheck() {
  Group("printers and check");
  Run printers = Tevfax("printers");
  WT_CHECK_EQ(printers.exit, 0);
  // One string spans three lines of output, so it pins their order as well as their words: the
  // printer's name, then its driver, then the verdict. A new line between them in the tool's
  // listing would fail this check.
  WT_CHECK(Contains(printers.out, std::string(kFaxF1) + "\n  driver          " + DriverOfRow(0) +
                                      "\n  supported       yes, row 0 of tevdrivers.txt"));
  // The reason is taken from the library's own text, so a change of its wording does not need to
  // be repeated here.
  WT_CHECK(Contains(printers.out, std::string(kPlainPrinter) + "\n  driver          " + kPlainDriver +
                                      "\n  supported       no: " + TevOpenFailureText(TEV_OPEN_NOT_FAX_DRIVER)));
  WT_CHECK(Contains(printers.out, "line types      g3"));

  Run good = Tevfax("check 0123456789");
  WT_CHECK_EQ(good.exit, 0);
  WT_CHECK(Contains(good.out, "OK"));
  Run bad = Tevfax("check 0123X45");
  WT_CHECK_EQ(bad.exit, 1);
  // Positions count from 1: in 0123X45 the X is character 5. The caret line has six spaces, two
  // for the indent and four for the digits before the X, which puts the mark right under it.
  if (!WT_CHECK(Contains(bad.out, "FAX_INVALID_DATA at character 5: a character that does not belong where it stands\n"
                                  "  0123X45\n      ^\n")))
    std::printf("# %s\n", bad.out.c_str());
  WT_CHECK(Contains(bad.out, "the dial string only"));

  // A sub-address: check with the printer, send and the automation's road agree.
  Run checked = Tevfax("check --printer " + Quoted(kFaxF1) + " 0301234S11");
  // A dry run stops short of printing, so the sub-address can be followed through send without
  // touching the port.
  Run sent = Tevfax("send " + Quoted(kFaxF1) + " --to 0301234S11 --to-name Sales --dry-run");
  WT_CHECK_EQ(checked.exit, 0);
  if (!WT_CHECK_EQ(sent.exit, 0)) std::printf("# %s\n", sent.out.c_str());
  WT_CHECK(Contains(sent.out, "0301234S11"));
  // The PIN answer is the automation's Printer.Pin: family 5 takes a PIN.
  WT_CHECK(Contains(printers.out, std::string(kFaxF5) + "\n  driver ") &&
           Contains(printers.out.substr(printers.out.find(std::string(kFaxF5) + "\n")), "PIN             yes"));
}

// Sends a real job, then judges it by what arrived in the port's file and by what is left in the
// printer's store. The later groups reuse the text file written here, so they depend on the first
// one having run.
void SendReachesThePort() {
  Group("send: a text file reaches the printer's port");
  // The port is a file. Port and store are both cleared first, so whatever is found in them
  // afterwards comes from this one job.
  DeleteFileA(kTestPort);
  DeleteStore(kFaxF1);
  std::string text;
  for (int i = 1; i <= 150; ++i) text += "Line " + std::to_string(i) + " of the nightly report\r\n";
  const std::string file = WriteFile("wt-nightly-report.txt", text);
  Run sent = Tevfax("send " + Quoted(kFaxF1) + " --to 0123456789 --resolution fine \"" + file + "\"");
  WT_CHECK_EQ(sent.exit, 0);
  // 150 lines of a 10-point font take three A4 pages, and the port got every one.
  if (!WT_CHECK(Contains(sent.out, "(3 pages)"))) std::printf("# tevfax said: %s\n", sent.out.c_str());
  const std::string port = ReadWhole(kTestPort);
  WT_CHECK(Contains(port, "%!PS"));
  // The document's title is the bare file name here. A file printed through a registered program
  // carries its full path instead, because PrintChild uses the path as the document name.
  WT_CHECK(Contains(port, "%%Title: wt-nightly-report.txt"));
  WT_CHECK(Contains(port, "%%Pages: 3"));
  // The fallback of 99 makes a value that is absent fail just like one that is not zero: the job
  // must have written the value and then reset it.
  WT_CHECK_EQ(StoreDword(kFaxF1, "Lock").value_or(99), 0u);
  WT_CHECK_EQ(StoreDword(kFaxF1, "FaxSettings").value_or(99), 0u);
  WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount").value_or(99), 0u);

  Group("send: dry run shows the ticket and prints nothing");
  DeleteFileA(kTestPort);
  // Each --to adds one recipient, so two of them must show as RecordCount 2.
  Run dry = Tevfax("send " + Quoted(kFaxF1) + " --to 0123456789 --to 0234567 --dry-run");
  WT_CHECK_EQ(dry.exit, 0);
  WT_CHECK(Contains(dry.out, "RecordCount: 2"));
  WT_CHECK(Contains(dry.out, "0234567"));
  // The port's file was deleted just before, so its absence proves that the dry run printed
  // nothing.
  WT_CHECK(GetFileAttributesA(kTestPort) == INVALID_FILE_ATTRIBUTES);
  WT_CHECK_EQ(StoreDword(kFaxF1, "Lock").value_or(99), 0u);

  Group("send: refusals are named, secrets never shown");
  // The line end belongs to the file, not to the password, so the search further down looks for
  // the bare word.
  const std::string password = WriteFile("wt-password.txt", "s3cret-Pw\r\n");
  // These options are placed after a valid --to and before the file. That is why the bad number is
  // reported as "--to 2": it is the second recipient on the line, and the X of 12X34 is its
  // character 3.
  const struct {
    const char* options;
    const char* says;
  } refusals[] = {
      {"--line sip", "tevfax: refused --line \"sip\": not a line type this printer offers (TEV_ERR_PARAM)\n"},
      {"--to 12X34", "tevfax: refused --to 2: \"12X34\" as g3 (line type 1): FAX_INVALID_DATA at character 3"},
      {"--at 2460", "tevfax: refused --at \"2460\": not a time of day (00:00 to 23:59) (TEV_ERR_PARAM)\n"},
      {"--resolution 7", "tevfax: --resolution \"7\": not 1 (standard), 2 (fine) or 3 (superfine)\n"},
      {"--from-name \"\u03A9mega\"",
       "tevfax: send: \"U+03A9mega\" contains a character that the ANSI code page cannot carry (U+03A9 at position 1)\n"},
  };
  for (const auto& r : refusals) {
    Run run = Tevfax("send " + Quoted(kFaxF1) + " --to 0123456789 " + r.options + " \"" + file + "\"");
    // The table mixes refusals of different kinds, so either failure code will do; the wording is
    // what each row pins.
    WT_CHECK(run.exit == 1 || run.exit == 2);
    if (!WT_CHECK(Contains(run.out, r.says))) std::printf("# tevfax said: %s\n", run.out.c_str());
  }
  // Neither the exit code nor the printer's support for authentication is judged here. Whatever
  // the outcome, the password must not appear in the output.
  Run auth = Tevfax("send " + Quoted(kFaxF1) + " --to 0123456789 --auth-user ann --auth-password-file \"" +
                    password + "\" --dry-run");
  WT_CHECK(!Contains(auth.out, "s3cret-Pw"));
  WT_CHECK_EQ(StoreDword(kFaxF1, "Lock").value_or(99), 0u);
  // The WriteFile calls run while the table is built, so both empty files exist before the loop
  // starts. For NUL only the start of the message is pinned, not the reason that follows it.
  const struct {
    std::string file;
    const char* says;
  } unreadable[] = {
      {WriteFile("wt-empty.txt", ""), "failed at read file: the file is empty"},
      {WriteFile("wt-empty.wtdoc", ""), "failed at read file: the file is empty"},  // no program is started
      {ProgramDirectory() + "wt-no-such-file.txt", "failed at read file: error 2"},
      {ProgramDirectory() + ".", "failed at read file: it is a folder, not a file"},
      {"NUL", "failed at read file: "},
  };
  for (const auto& u : unreadable) {
    // Tick counts are unsigned, so the difference stays right even if the counter wraps between
    // the two readings.
    const DWORD started = GetTickCount();
    Run run = Tevfax("send " + Quoted(kFaxF1) + " --to 0123456789 \"" + u.file + "\"");
    WT_CHECK(GetTickCount() - started < 5000);  // no spooler wait, no program
    WT_CHECK_EQ(run.exit, 1);
    if (!WT_CHECK(Contains(run.out, u.says))) std::printf("# tevfax said: %s\n", run.out.c_str());
    WT_CHECK_EQ(StoreDword(kFaxF1, "Lock").value_or(99), 0u);
  }
  // A printer whose driver needs a cover-page file, and none named anywhere.
  Run cover = Tevfax("send " + Quoted(kFaxF3) + " --to 0123456789 --cover 1 --dry-run");
  WT_CHECK_EQ(cover.exit, 1);
  // The whole output is compared, not searched, so one extra line before or after the message
  // fails the check too.
  WT_CHECK_EQ(cover.out, std::string("tevfax: lock: TEV_ERR_LOCK_FAILED (a cover page is asked for and no cover-page "
                                     "file is named (TevSpecifyCoverPage, or \"CoverPageName0\" in the printer's "
                                     "store or printer data)); name one with --cover-file PATH\n"));
  // The path goes in with single backslashes, and the ticket listing shows each of them doubled
  // inside quotes; hence the four in the literal below.
  Run named = Tevfax("send " + Quoted(kFaxF3) + " --to 0123456789 --cover 1 --cover-file C:\\covers\\memo.fcp --dry-run");
  WT_CHECK_EQ(named.exit, 0);
  if (!WT_CHECK(Contains(named.out, "Options.CoverPageName0: \"C:\\\\covers\\\\memo.fcp\""))) std::printf("# tevfax said: %s\n", named.out.c_str());
  // Here a missing value passes as 0, unlike in the checks on family 1, because this printer's
  // store was not cleared or prepared by the test.
  WT_CHECK_EQ(StoreDword(kFaxF3, "Lock").value_or(0), 0u);
  Run missing = Tevfax(std::string("send ") + Quoted(kMissingPrinter) + " --to 1 \"" + file + "\"");
  WT_CHECK_EQ(missing.exit, 1);
  WT_CHECK(Contains(missing.out, "could not be opened: the spooler knows no printer of that name"));

  Group("send: FILE by the name as typed, never a look-alike; a printer name the code page cannot carry refused");
  // The look-alike the ANSI code page would make of the name: one line.
  WriteFile("wt-Omega.txt", "look-alike\r\n");
  std::string many;
  for (int i = 0; i < 150; ++i) many += "line " + std::to_string(i) + "\r\n";
  // The name must be made and opened in its wide form. The narrow calls that the suite's WriteFile
  // rests on go through the ANSI code page, which cannot carry the Omega.
  const std::wstring omega = Utf8ToWide(ProgramDirectory() + "wt-\u03A9mega.txt");
  HANDLE f = CreateFileW(omega.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  // The leading :: picks the Win32 function over this namespace's helper. The handle is tested
  // first, so nothing is written through an invalid one.
  WT_CHECK(f != INVALID_HANDLE_VALUE && ::WriteFile(f, many.data(), static_cast<DWORD>(many.size()), &written, nullptr));
  // The file was opened with no sharing, so tevfax could not read it while this handle was still
  // open.
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  Run sent_as_typed = Tevfax("send " + Quoted(kFaxF1) + " --to 0123456789 \"" + ProgramDirectory() + "wt-\u03A9mega.txt\"");
  WT_CHECK_EQ(sent_as_typed.exit, 0);
  // 150 lines are more than one page; the look-alike is one.
  if (!WT_CHECK(Contains(sent_as_typed.out, "wt-U+03A9mega.txt to \"TEV Fax F1\" (2 pages)") ||
                Contains(sent_as_typed.out, "wt-U+03A9mega.txt to \"TEV Fax F1\" (3 pages)")))
    std::printf("# tevfax said: %s\n", sent_as_typed.out.c_str());
  DeleteFileW(omega.c_str());
  Run printer = Tevfax("send \"TEV Fax \u03A9\" --to 0123456789 \"" + file + "\"");
  // A printer name that cannot be carried counts as a usage error, hence 2 and not 1. The position
  // is again counted from 1: "TEV Fax " takes eight characters, so the Omega is the ninth.
  WT_CHECK_EQ(printer.exit, 2);
  WT_CHECK_EQ(printer.out, std::string("tevfax: send: \"TEV Fax U+03A9\" contains a character that the ANSI code "
                                       "page cannot carry (U+03A9 at position 9)\n"));
  WT_CHECK_EQ(StoreDword(kFaxF1, "Lock").value_or(99), 0u);
}

// Registers this very program for two made-up file types, so tevfax starts it again as the
// printing program: one type prints, the other fails at once. A third type stays unregistered, to
// see the refusal.
void SendThroughTheShell() {
  Group("send: other files through the program registered for printto");
  DeleteStore(kFaxF1);
  // The last argument is the mode word that main looks for in the child: print-child leads to
  // PrintChild, fail-child to an immediate exit with 5.
  RegisteredType prints(".wtdoc", "wt_tevfax.exe", "print-child");
  RegisteredType fails(".wtbad", "wt_tevfax.exe", "fail-child");
  const struct {
    const char* file;
    int exit;
    const char* says;
    bool reaches_port;
  } cases[] = {
      {"wt-figures.wtdoc", 0, "sent ", true},
      {"wt-figures.wtbad", 1, "failed at print: the printing program ended with an error", false},
      {"wt-figures.wtnone", 1,
       "failed at read file: no program on this machine prints .wtnone files; install one that registers \"printto\", "
       "or send it as TIFF", false},
  };
  for (const auto& c : cases) {
    DeleteFileA(kTestPort);
    // The content does not matter to the outcome, since neither child mode opens the file.
    const std::string file = WriteFile(c.file, "not text\x01\x02");
    Run run = Tevfax("send " + Quoted(kFaxF1) + " --to 0123456789 --timeout 30 \"" + file + "\"");
    WT_CHECK_EQ(run.exit, c.exit);
    if (!WT_CHECK(Contains(run.out, c.says))) std::printf("# tevfax said: %s\n", run.out.c_str());
    // Compared in both directions: the good case must leave its title in the port's file, and the
    // two failing ones must not. PrintChild names its document by the path it was given, so the
    // title holds the full path.
    WT_CHECK_EQ(Contains(ReadWhole(kTestPort), "%%Title: " + file), c.reaches_port);
    WT_CHECK_EQ(StoreDword(kFaxF1, "Lock").value_or(99), 0u);  // unlocked whatever happened
    WT_CHECK_EQ(StoreDword(kFaxF1, "FaxSettings").value_or(99), 0u);
  }
}

// The suites' stores moved aside while a test needs HKCU\Software\KOVRA to
// be the development printer's alone, and put back after.
class StoresAside {
 public:
  // Copies the tree first and deletes the original only when the copy succeeded, so a failure
  // part-way leaves the stores where they were. With no such key there is nothing to save, and the
  // destructor then does nothing.
  StoresAside() {
    HKEY from = nullptr, to = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKovra, 0, KEY_READ, &from) != ERROR_SUCCESS) return;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kAside, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to, nullptr) == ERROR_SUCCESS) {
      saved_ = RegCopyTreeA(from, nullptr, to) == ERROR_SUCCESS;
      RegCloseKey(to);
    }
    RegCloseKey(from);
    if (saved_) RegDeleteTreeA(HKEY_CURRENT_USER, kKovra);
  }
  // The saved copy is deleted only after it has been copied back in full; if any step fails, it
  // stays under the aside key. Both handles start as null, so the closing lines work wherever the
  // chain stopped.
  ~StoresAside() {
    if (!saved_) return;
    HKEY from = nullptr, to = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kAside, 0, KEY_READ, &from) == ERROR_SUCCESS &&
        RegCreateKeyExA(HKEY_CURRENT_USER, kKovra, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to, nullptr) == ERROR_SUCCESS &&
        RegCopyTreeA(from, nullptr, to) == ERROR_SUCCESS)
      RegDeleteTreeA(HKEY_CURRENT_USER, kAside);
    if (to) RegCloseKey(to);
    if (from) RegCloseKey(from);
  }

 private:
  // The aside key lies beside Software\KOVRA and not below it, or deleting that tree would take
  // the saved copy along.
  static constexpr char kKovra[] = "Software\\KOVRA", kAside[] = "Software\\WtTevfaxStoresAside";
  bool saved_ = false;
};

// A key that cannot be opened for any reason counts as absent.
bool KeyExists(const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void DevPrinterAgainAndGone() {
  Group("devprinter: add again says the printer is there; remove leaves no key of its store");
  // Needs a name: an unnamed temporary would put the stores back at the end of this line, and the
  // checks that Software\KOVRA vanishes could not hold.
  const StoresAside aside;
  const std::string args = " --name \"WT Dev Fax\" --table C:\\wt-devtable.txt";
  Run added = Tevfax("devprinter add" + args + " --output C:\\wt-dev.prn");
  WT_CHECK_EQ(added.exit, 0);
  if (!WT_CHECK(Contains(added.out, "added printer \"WT Dev Fax\"") && Contains(added.out, "made row ")))
    std::printf("# tevfax said: %s\n", added.out.c_str());
  // The same command a second time must succeed and change nothing: it reports the printer and the
  // table row as already there.
  Run again = Tevfax("devprinter add" + args + " --output C:\\wt-dev.prn");
  WT_CHECK_EQ(again.exit, 0);
  if (!WT_CHECK(Contains(again.out, "printer \"WT Dev Fax\" is already there: driver ") &&
                !Contains(again.out, "added printer") && Contains(again.out, "names the driver already")))
    std::printf("# tevfax said: %s\n", again.out.c_str());
  // What the library makes at a context's open: the printer's store, below keys of its own.
  HKEY store = nullptr;
  // Creating the deepest key also creates the missing ones above it. Three empty levels therefore
  // exist, and the removal has to clear them from the bottom up.
  WT_CHECK(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KOVRA\\TELDOC\\WT Dev Fax", 0, nullptr, 0, KEY_SET_VALUE,
                           nullptr, &store, nullptr) == ERROR_SUCCESS);
  if (store) RegCloseKey(store);
  Run removed = Tevfax("devprinter remove" + args);
  WT_CHECK_EQ(removed.exit, 0);
  if (!WT_CHECK(Contains(removed.out, "removed the empty key HKCU\\Software\\KOVRA\\TELDOC\n") &&
                Contains(removed.out, "removed the empty key HKCU\\Software\\KOVRA\n")))
    std::printf("# tevfax said: %s\n", removed.out.c_str());
  WT_CHECK(!KeyExists("Software\\KOVRA"));
  WT_CHECK(GetFileAttributesA("C:\\wt-devtable.txt") == INVALID_FILE_ATTRIBUTES);

  // A key that holds something else stays.
  WT_CHECK_EQ(Tevfax("devprinter add" + args + " --output C:\\wt-dev.prn").exit, 0);
  HKEY settings = nullptr;
  const DWORD one = 1;
  if (WT_CHECK(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KOVRA\\TELDOC", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                               &settings, nullptr) == ERROR_SUCCESS)) {
    // A single value makes TELDOC a key in use, so the next removal must leave it, and with it the
    // KOVRA key above.
    RegSetValueExA(settings, "Setting", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(settings);
  }
  WT_CHECK_EQ(Tevfax("devprinter remove" + args).exit, 0);
  WT_CHECK(KeyExists("Software\\KOVRA\\TELDOC"));
  // Clears the test's own value before the destructor of aside copies the saved stores back;
  // otherwise the two would be mixed under one key.
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\KOVRA");
}

void RefusedOpensSayWhy() {
  Group("send: a refused open says why; a name that matches none lists the fax printers, nearest first");
  Run typo = Tevfax("send \"TEV Fax F11\" --to 1 --dry-run");
  WT_CHECK_EQ(typo.exit, 1);
  // The wrong name is one character longer than "TEV Fax F1", so that printer must come first. The
  // comma at the end of the expected text requires that at least one more name follows.
  if (!WT_CHECK(Contains(typo.out, "tevfax: \"TEV Fax F11\" could not be opened: " +
                                       std::string(TevOpenFailureText(TEV_OPEN_NO_PRINTER)) +
                                       "; fax printers here, nearest first: \"TEV Fax F1\", ")))
    std::printf("# tevfax said: %s\n", typo.out.c_str());
  WT_CHECK(!Contains(typo.out, kPlainPrinter));  // only fax printers
  Run status = Tevfax("status \"TEV Fax F11\"");
  WT_CHECK_EQ(status.exit, 1);
  WT_CHECK(Contains(status.out, "no printer named \"TEV Fax F11\"; fax printers here, nearest first: \"TEV Fax F1\""));
  Run plain = Tevfax(std::string("send ") + Quoted(kPlainPrinter) + " --to 1 --dry-run");
  WT_CHECK_EQ(plain.exit, 1);
  if (!WT_CHECK(Contains(plain.out, std::string("could not be opened: ") + TevOpenFailureText(TEV_OPEN_NOT_FAX_DRIVER))))
    std::printf("# tevfax said: %s\n", plain.out.c_str());
}

// Each part starts a second process that holds the printer's lock, then compares what tevfax says
// while that process runs with what it says once it was killed.
void HeldPrinterNamesItsHolder() {
  Group("send: a held printer names its holder, running or gone");
  DeleteStore(kFaxF1);
  // A dry run takes the lock as well, so it is enough to meet the holder and leaves nothing in the
  // port.
  const std::string dry = "send " + Quoted(kFaxF1) + " --to 0123456789 --dry-run";
  HANDLE holder = StartHolder("hold " + Quoted(kFaxF1));
  if (!WT_CHECK(holder != nullptr)) return;
  Run live = Tevfax(dry);
  WT_CHECK_EQ(live.exit, 1);
  if (!WT_CHECK_EQ(live.out, std::string("tevfax: lock: TEV_ERR_LOCKED (another context holds the printer); held by "
                                         "\"wt_tevfax.exe\", which still runs\n")))
    std::printf("# tevfax said: %s\n", live.out.c_str());
  // A killed process cannot unlock, so its mark stays in the printer's store with nobody left to
  // clear it. That is the state the next runs must recognise.
  Kill(holder);
  const std::string gone_words = "held by \"wt_tevfax.exe\", which has ended: `tevfax unlock \"TEV Fax F1\"` recovers the printer";
  Run gone = Tevfax(dry);
  WT_CHECK_EQ(gone.exit, 1);
  if (!WT_CHECK(Contains(gone.out, gone_words))) std::printf("# tevfax said: %s\n", gone.out.c_str());
  // A lock that will never end by itself is not waited for.
  const DWORD started = GetTickCount();
  Run gone_wait = Tevfax(dry + " --wait 60");
  // Far below the 60 seconds allowed, with room for a slow start of the tool, so passing means
  // that the wait was given up early.
  WT_CHECK(GetTickCount() - started < 20000);
  WT_CHECK_EQ(gone_wait.exit, 1);
  WT_CHECK(Contains(gone_wait.out, gone_words));
  // The dead holder's lock has to go before the next group, whose own holder could not lock the
  // printer otherwise.
  WT_CHECK_EQ(Tevfax("unlock " + Quoted(kFaxF1)).exit, 0);

  Group("send --wait: the printer becomes free within the time, or the wait ends with words");
  const std::string file = WriteFile("wt-waited.txt", "sent once the printer was free\r\n");
  // The child gets 4000 as its holding time and must let go within the 30 seconds that tevfax is
  // told to wait.
  holder = StartHolder("hold-for " + Quoted(kFaxF1) + " 4000");
  if (!WT_CHECK(holder != nullptr)) return;
  Run waited = Tevfax("send " + Quoted(kFaxF1) + " --to 0123456789 --wait 30 \"" + file + "\"");
  WT_CHECK_EQ(waited.exit, 0);
  if (!WT_CHECK(Contains(waited.out, "tevfax: \"TEV Fax F1\" is held by another job; waiting up to 30 s\n") &&
                Contains(waited.out, "sent ")))
    std::printf("# tevfax said: %s\n", waited.out.c_str());
  WT_CHECK_EQ(StoreDword(kFaxF1, "Lock").value_or(99), 0u);
  Kill(holder);

  holder = StartHolder("hold " + Quoted(kFaxF1));
  if (!WT_CHECK(holder != nullptr)) return;
  const DWORD begun = GetTickCount();
  // Quiet: the same wait, and no word of it.
  Run timed_out = Tevfax("send " + Quoted(kFaxF1) + " --to 0123456789 --wait 2 --quiet \"" + file + "\"");
  const DWORD took = GetTickCount() - begun;
  // The lower bound shows that the two seconds were really waited out, the upper one that the tool
  // stopped soon after them.
  WT_CHECK(took >= 2000 && took < 20000);
  WT_CHECK_EQ(timed_out.exit, 1);
  WT_CHECK(!Contains(timed_out.out, "waiting"));
  // The quiet option drops the notice of waiting but not the failure, which still names the holder
  // and the time spent.
  if (!WT_CHECK(Contains(timed_out.out, "failed at lock: TEV_ERR_LOCKED (another context holds the printer); held by "
                                        "\"wt_tevfax.exe\", which still runs; still held after 2 s\n")))
    std::printf("# tevfax said: %s\n", timed_out.out.c_str());
  Kill(holder);
  WT_CHECK_EQ(Tevfax("unlock " + Quoted(kFaxF1)).exit, 0);
}

void StuckPrinterRecovered() {
  Group("status and unlock: a killed holder");
  DeleteStore(kFaxF1);
  HANDLE holder = StartHolder("hold " + Quoted(kFaxF1));
  if (!WT_CHECK(holder != nullptr)) return;
  Run running = Tevfax("status " + Quoted(kFaxF1) + " --json");
  WT_CHECK_EQ(running.exit, 0);
  WT_CHECK(Contains(running.out, "\"holder\":\"running\""));
  WT_CHECK(Contains(running.out, "\"ticketPublished\":true"));
  // The holder by its task name, and the process of that program that runs.
  const std::string pid = std::to_string(GetProcessId(holder));
  WT_CHECK(Contains(running.out, "\"holderTaskProcesses\":[") && Contains(running.out, pid));
  Run shown = Tevfax("status " + Quoted(kFaxF1));
  if (!WT_CHECK(Contains(shown.out, "by task \"wt_tevfax.exe\", holder still running; processes of wt_tevfax.exe now: ") &&
                Contains(shown.out, pid)))
    std::printf("# tevfax said: %s\n", shown.out.c_str());
  Run refused = Tevfax("unlock " + Quoted(kFaxF1));
  WT_CHECK_EQ(refused.exit, 1);
  WT_CHECK(Contains(refused.out, "still runs"));
  // The refusal must leave the lock in place. Here the fallback is 0, so that a value gone missing
  // fails the check as well.
  WT_CHECK(StoreDword(kFaxF1, "Lock").value_or(0) != 0);

  Kill(holder);
  Run gone = Tevfax("status " + Quoted(kFaxF1));
  WT_CHECK(Contains(gone.out, "holder gone"));
  Run unlocked = Tevfax("unlock " + Quoted(kFaxF1));
  WT_CHECK_EQ(unlocked.exit, 0);
  if (!WT_CHECK(Contains(unlocked.out, "Lock: 0x"))) std::printf("# tevfax said: %s\n", unlocked.out.c_str());
  // The store was cleared before the holder started, so its context is the only one counted, and
  // recovery takes the count from 1 to 0.
  WT_CHECK(Contains(unlocked.out, "OpenCount: 1 -> 0"));
  WT_CHECK(Contains(unlocked.out, "FaxSettings: "));
  WT_CHECK_EQ(StoreDword(kFaxF1, "Lock").value_or(99), 0u);
  WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount").value_or(99), 0u);
  TevHandle h = TevOpenEx(kFaxF1);
  WT_CHECK_EQ(TevLock(h), TEV_OK);  // the printer works again
  WT_CHECK_EQ(TevUnlock(h), TEV_OK);
  WT_CHECK_EQ(TevClose(h), TEV_OK);
  // Recovering a printer that is free is no error: it exits with 0 and says that nothing was
  // changed.
  Run again = Tevfax("unlock " + Quoted(kFaxF1));
  WT_CHECK_EQ(again.exit, 0);
  WT_CHECK(Contains(again.out, "not locked; nothing changed"));
}

void KilledTevfaxRecoveredWhileAnotherContextLives() {
  Group("unlock: a killed tevfax's printer, while another process keeps a context open");
  DeleteStore(kFaxF1);
  // The holder carries tevfax's own task name, as a killed `tevfax send` would.
  HANDLE holder = StartHolder("hold " + Quoted(kFaxF1), "\"" + ProgramDirectory() + "tevfax.exe\"");
  if (!WT_CHECK(holder != nullptr)) return;
  TevHandle live = TevOpenEx(kFaxF1);  // this process's context stays open throughout
  // One count belongs to the holder and one to this process.
  WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount").value_or(99), 2u);
  Kill(holder);
  Run unlocked = Tevfax("unlock " + Quoted(kFaxF1));
  WT_CHECK_EQ(unlocked.exit, 0);
  // Only the dead holder's share is taken off. A reset to 0 would lose the context that is still
  // open here, whose own close brings the count from 1 to 0 at the end.
  if (!WT_CHECK(Contains(unlocked.out, "OpenCount: 2 -> 1"))) std::printf("# tevfax said: %s\n", unlocked.out.c_str());
  WT_CHECK(Contains(unlocked.out, "FileTitle: \""));
  WT_CHECK_EQ(StoreDword(kFaxF1, "Lock").value_or(99), 0u);
  WT_CHECK_EQ(StoreDword(kFaxF1, "FaxSettings").value_or(99), 0u);
  WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount").value_or(99), 1u);
  // The live context still counts, and closes as usual.
  WT_CHECK_EQ(TevLock(live), TEV_OK);
  WT_CHECK_EQ(TevUnlock(live), TEV_OK);
  WT_CHECK_EQ(TevClose(live), TEV_OK);
  WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount").value_or(99), 0u);
}

void MisfitLockIsAStuckLock() {
  Group("status and unlock: a \"Lock\" that is no number");
  DeleteStore(kFaxF1);
  // Opening and closing once brings the deleted store back, so there is a place to plant the bad
  // value in.
  TevHandle h = TevOpenEx(kFaxF1);
  WT_CHECK_EQ(TevClose(h), TEV_OK);
  // Nine bytes of text: the library refuses to lock over it.
  WT_CHECK(SetStoreString(kFaxF1, "Lock", "12345678"));
  h = TevOpenEx(kFaxF1);
  WT_CHECK(TevLock(h) != TEV_OK);
  WT_CHECK_EQ(TevClose(h), TEV_OK);

  Run json = Tevfax("status " + Quoted(kFaxF1) + " --json");
  WT_CHECK_EQ(json.exit, 0);
  if (!WT_CHECK(Contains(json.out, "\"unreadable\":{\"Lock\":{\"found\":\"REG_SZ of 9 bytes\","
                                   "\"why\":\"not a 4-byte REG_DWORD\"}}")))
    std::printf("# tevfax said: %s\n", json.out.c_str());
  // The unreadable value is given as null and not as 0, which a script would take for a free
  // printer.
  WT_CHECK(Contains(json.out, "\"lock\":null"));
  WT_CHECK(Contains(Tevfax("status " + Quoted(kFaxF1)).out, "lock            unreadable (REG_SZ of 9 bytes"));

  Run refused = Tevfax("unlock " + Quoted(kFaxF1));
  WT_CHECK_EQ(refused.exit, 1);
  if (!WT_CHECK(Contains(refused.out, "Lock is unreadable (REG_SZ of 9 bytes, not a 4-byte REG_DWORD); nothing changed")))
    std::printf("# tevfax said: %s\n", refused.out.c_str());
  WT_CHECK_EQ(Tevfax("unlock " + Quoted(kFaxF1) + " --force").exit, 1);  // no terminal, no --yes
  // Both refusals, the plain one and the unconfirmed --force, must have left the planted text
  // untouched. Its eight digits and the closing zero byte are the 9 bytes reported.
  WT_CHECK_EQ(StoreString(kFaxF1, "Lock").value_or(""), std::string("12345678"));

  Run reset = Tevfax("unlock " + Quoted(kFaxF1) + " --force --yes");
  WT_CHECK_EQ(reset.exit, 0);
  if (!WT_CHECK(Contains(reset.out, "Lock: unreadable (REG_SZ of 9 bytes) -> 0")))
    std::printf("# tevfax said: %s\n", reset.out.c_str());
  WT_CHECK(!Contains(reset.out, "OpenCount"));  // a mark no context wrote holds no context's count
  WT_CHECK_EQ(StoreDword(kFaxF1, "Lock").value_or(99), 0u);
  WT_CHECK_EQ(StoreDword(kFaxF1, "OpenCount").value_or(99), 0u);
  h = TevOpenEx(kFaxF1);
  WT_CHECK_EQ(TevLock(h), TEV_OK);  // the printer works again
  WT_CHECK_EQ(TevUnlock(h), TEV_OK);
  WT_CHECK_EQ(TevClose(h), TEV_OK);
}

// The legacy profile is opened without naming a printer, so the machine's default printer is
// switched to the legacy one for the test and set back afterwards.
void LegacyResetAndResult() {
  Group("reset-legacy and result");
  const std::string previous = DefaultPrinter();
  if (WT_CHECK(SetDefaultPrinter(kLegacyPrinter))) {
    TevInitialize();
    HANDLE holder = StartHolder("hold-legacy");
    if (WT_CHECK(holder != nullptr)) {
      // Refused without --force while the holder runs. Once the holder is killed, the same plain
      // command succeeds.
      Run running = Tevfax("reset-legacy");
      WT_CHECK_EQ(running.exit, 1);
      Run forced = Tevfax("reset-legacy --force");
      WT_CHECK_EQ(forced.exit, 1);  // no terminal, no --yes: not confirmed
      WT_CHECK(Contains(forced.out, "not confirmed"));
      Kill(holder);
      Run status = Tevfax("status --legacy");
      WT_CHECK(Contains(status.out, "holder gone"));
      Run reset = Tevfax("reset-legacy");
      WT_CHECK_EQ(reset.exit, 0);
      WT_CHECK(Contains(Tevfax("status --legacy --json").out, "\"found\":false"));
    }
  }
  // No path returns before this line, so the user's default printer comes back even when checks
  // above have failed.
  if (!previous.empty()) SetDefaultPrinter(previous.c_str());

  // The device refuses: its FTP service is a port this program holds, not
  // whatever the machine runs on 21.
  RefusingPort refusing;
  // The port must be held before the service can be pointed at it, and it stays held until the
  // function ends, so the refusal comes from a known place.
  if (WT_CHECK(refusing.port() != 0) && WT_CHECK(PointFtpServiceAt(refusing.port()))) {
    Run result = Tevfax("result 127.0.0.1 no-such-result");
    WT_CHECK_EQ(result.exit, 1);
    if (!WT_CHECK(Contains(result.out, "status 100"))) std::printf("# tevfax said: %s\n", result.out.c_str());
  }
  // Stands outside the condition, so the services are restored even when the redirection or the
  // check after it failed.
  RestoreServices();
}

}  // namespace

// What a program registered for "printto" does: prints the file on the printer.
int PrintChild(const char* file, const char* printer) {
  HDC dc = CreateDCA(nullptr, printer, nullptr, nullptr);
  if (!dc) return 1;
  // The path becomes the document's name, which the PostScript in the port shows as its title; the
  // caller's check relies on that.
  DOCINFOA doc{sizeof doc, file, nullptr, nullptr, 0};
  bool ok = StartDocA(dc, &doc) > 0 && StartPage(dc) > 0;
  // 33 is the length of the text without its closing zero and must change with it. The chain stops
  // at the first call that fails, and the device context is deleted either way.
  ok = ok && TextOutA(dc, 100, 100, "printed by the registered program", 33) && EndPage(dc) > 0 && EndDoc(dc) > 0;
  DeleteDC(dc);
  // Any exit code but 0 tells tevfax that the printing program failed; 1 means no device context,
  // 2 a failure while printing.
  return ok ? 0 : 2;
}

// The program is both the suite and its own helper processes. The child modes are matched by word
// and argument count before anything else, because a child that fell through would run the whole
// suite again and start further children.
int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "print-child") == 0) return PrintChild(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "fail-child") == 0) return 5;
  if (argc == 3 && std::strcmp(argv[1], "hold") == 0) return HoldLockChild(TevOpenEx(argv[2]));
  if (argc == 4 && std::strcmp(argv[1], "hold-for") == 0)
    return HoldLockChild(TevOpenEx(argv[2]), static_cast<DWORD>(std::atoi(argv[3])));
  if (argc == 2 && std::strcmp(argv[1], "hold-legacy") == 0) return HoldLockChild(TevOpen(nullptr, nullptr));
  if (GetFileAttributesA((ProgramDirectory() + "tevfax.exe").c_str()) == INVALID_FILE_ATTRIBUTES) {
    // Negating a string literal gives false, so this check fails on purpose and its text says what
    // is absent. Every test needs the tool, so none is run without it.
    WT_CHECK(!"tevfax.exe beside the suite");
    return Finish();
  }
  HelpVersionAndUsage();
  PrintersAndCheck();
  SendReachesThePort();
  SendThroughTheShell();
  DevPrinterAgainAndGone();
  RefusedOpensSayWhy();
  HeldPrinterNamesItsHolder();
  StuckPrinterRecovered();
  KilledTevfaxRecoveredWhileAnotherContextLives();
  MisfitLockIsAStuckLock();
  LegacyResetAndResult();
  // Leaves no state of the most used test printer behind for the next suite.
  DeleteStore(kFaxF1);
  return Finish();
}
