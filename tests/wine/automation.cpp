// tevauto64.dll under Wine, the way scripts use it: regsvr32 registers it in
// the test prefix, `cscript //nologo` runs the scripts of automation/ against
// the test printers, and this program checks what they print ("key=value"
// lines), the printers' store, the port file, and the registry afterwards.
//
// Wine's cscript prints nothing for an uncaught script error and still exits
// with 0, so every check here waits for a line the script must print.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../ftp/result_file.h"
#include "holder_child.h"
#include "linux_server.h"
#include "printers.h"
// widl writes Send's default path as L"" for a BSTR parameter.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wwrite-strings"
#include "tevauto.h"  // the automation objects' interfaces, from widl
#pragma GCC diagnostic pop
#include "tevapi.h"
#include "fax_pages.h"
#include "tevapi_text.h"
#include "wine_test.h"

using namespace tevwine;

namespace {

// Runs groups of checks in a fixed order, most of them by starting cscript, turning its output
// into a map with RunScript and looking up single keys with Value. Registration comes first, since
// the scripts create their objects through it, and it records the class keys that Unregistration
// compares at the end. The groups share the test printers, their stores and the port file, so they
// put back what they change and many end by checking that the printer is free. The program also
// starts itself as a child, which holds a printer's lock or unloads the DLL while a job is locked;
// main picks these roles by argument.
constexpr DWORD kScriptTimeoutMs = 120000;
// Groups that send delete this file first, so its presence afterwards shows that something was
// printed and its absence that nothing was.
constexpr char kPortFile[] = "C:\\tevfax-output.prn";
constexpr char kClasses[] = "Software\\Classes";
constexpr const char* kProgIds[] = {"Tevapi.Printers", "Tevapi.FaxJob", "Tevapi.DialString", "Tevapi.SendResult"};

std::string SourceDir() {
  std::string here = __FILE__;  // .../tests/wine/automation.cpp
  // Cuts at the last slash of either kind. __FILE__ is fixed at compile time, so the scripts are
  // looked for in the source tree the program was built from.
  return here.substr(0, here.find_last_of("/\\"));
}
std::string ScriptsDir() { return WindowsPath(SourceDir() + "/automation"); }
std::string ExamplesDir() { return WindowsPath(SourceDir() + "/../../examples/automation"); }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }
// With start position 0, rfind can match only at the beginning and does not search the rest of the
// text.
bool Begins(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }
bool Ends(const std::string& text, const std::string& end) {
  // The size test comes first because the subtraction is unsigned and would wrap around for a text
  // shorter than the ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Runs a command line; its exit code, or -1.
int Run(const std::string& line, std::string* output = nullptr) {
  std::string ignored;
  return RunCaptured(line, output ? output : &ignored);
}

// What a script printed.
std::string ScriptOutput(const std::string& dir, const char* script, const std::vector<std::string>& args) {
  std::string line = "cscript.exe //nologo " + Quoted(dir + "\\" + script);
  for (const std::string& a : args) line += " " + Quoted(a);
  std::string output;
  Run(line, &output);
  // Echoes the whole output, so that a failed check can be compared with what the script really
  // said, including lines that RunScript drops.
  std::printf("%s printed:\n%s", script, output.c_str());
  return output;
}

// The "key=value" lines a script of automation/ printed.
std::map<std::string, std::string> RunScript(const char* script, const std::vector<std::string>& args) {
  std::map<std::string, std::string> values;
  // Splits at the first "=", so a value may contain more of them but a key may not. "open.=ok|0"
  // gives key "open." and value "ok|0". Lines without "=" are dropped, and of two lines with the
  // same key the later one wins.
  for (const std::string& l : SplitLines(ScriptOutput(ScriptsDir(), script, args)))
    if (size_t eq = l.find('='); eq != std::string::npos) values[l.substr(0, eq)] = l.substr(eq + 1);
  return values;
}

// A key that was not printed gives nullopt, while one printed with nothing after the "=" gives an
// empty text. ReleasedWhileLocked depends on the difference when it checks that "reached" was not
// printed.
std::optional<std::string> Value(const std::map<std::string, std::string>& v, const std::string& key) {
  auto it = v.find(key);
  if (it == v.end()) return std::nullopt;
  return it->second;
}

int Regsvr32(const std::string& switches) {
  return Run("regsvr32.exe /s " + switches + " " + Quoted(ProgramDirectory() + "tevauto64.dll"));
}

// Every key name below the classes root and below its AppID, CLSID,
// Interface and TypeLib keys: what registration may add and removal must
// take away.
std::set<std::string> ClassKeys(HKEY root) {
  std::set<std::string> names;
  for (const char* sub : {"", "\\AppID", "\\CLSID", "\\Interface", "\\TypeLib"}) {
    HKEY key = nullptr;
    // A key that does not exist, or cannot be opened, simply adds no names.
    if (RegOpenKeyExA(root, (std::string(kClasses) + sub).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    char name[512];
    for (DWORD i = 0;; ++i) {
      // Set anew on each turn, because RegEnumKeyExA overwrites it with the length of the name it
      // returned.
      DWORD size = sizeof name;
      if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      // Names carry the path below the classes root. A ProgID directly under it becomes
      // "\Tevapi.FaxJob", which is why lookups put a backslash in front; a class id appears under
      // "\CLSID\".
      names.insert(std::string(sub) + "\\" + name);
    }
    RegCloseKey(key);
  }
  return names;
}

std::optional<std::string> ClassValue(HKEY root, const std::string& key, const char* value) {
  char data[1024] = {};
  // One byte less than the array, so the zeroed last byte still ends the text. A longer value
  // makes the read fail and gives nullopt, as a missing key does. A null value name reads the
  // key's default value.
  DWORD size = sizeof data - 1;
  if (RegGetValueA(root, (std::string(kClasses) + "\\" + key).c_str(), value, RRF_RT_REG_SZ, nullptr, data, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return std::string(data);
}

std::string NewKeys(const std::set<std::string>& before, const std::set<std::string>& after) {
  std::string added;
  // Reports additions only: a key that vanished between the two snapshots goes unnoticed. An empty
  // result means that nothing was added; otherwise the names are in the result and so show up in
  // the failed check.
  for (const std::string& k : after)
    if (!before.count(k)) added += k + " ";
  return added;
}

// The version resource's product version, as Explorer shows it.
std::string ProductVersion(const std::string& file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
  // At least one byte, so that there is a buffer even when the file has no version resource; the
  // test of size below then returns an empty text.
  std::vector<char> info(size ? size : 1);
  char* text = nullptr;
  UINT length = 0;
  if (!size || !GetFileVersionInfoA(file.c_str(), 0, size, info.data()) ||
      !VerQueryValueA(info.data(), "\\StringFileInfo\\040904B0\\ProductVersion", reinterpret_cast<void**>(&text),
                      &length))
    return {};
  // The length counts the terminating zero, which is taken off here. The text points into info and
  // is copied before info goes away.
  return std::string(text, length ? length - 1 : 0);
}

// ---- the groups ----------------------------------------------------------------

std::set<std::string> g_machine_keys_before;

void Registration() {
  Group("regsvr32 per machine");
  Regsvr32("/u");  // a previous run may have left it registered
  // The first cscript in a new prefix registers Wine's own script-host
  // classes; those keys are not ours to take away.
  WT_CHECK_TEXT(Value(RunScript("warmup.js", {}), "ready"), "1");
  // Taken after the removal of an earlier registration and after the warm-up script. Keys already
  // there at this point are not counted later as left behind by the DLL.
  g_machine_keys_before = ClassKeys(HKEY_LOCAL_MACHINE);
  const std::set<std::string> user_before = ClassKeys(HKEY_CURRENT_USER);
  WT_CHECK_EQ(Regsvr32(""), 0);
  const std::set<std::string> after = ClassKeys(HKEY_LOCAL_MACHINE);
  for (const char* prog_id : kProgIds) WT_CHECK(after.count(std::string("\\") + prog_id) == 1);
  // Follows the same path as COM: from the ProgID to its class id, then from the class id to the
  // server's path and threading model.
  const auto clsid = ClassValue(HKEY_LOCAL_MACHINE, "Tevapi.FaxJob\\CLSID", nullptr);
  if (WT_CHECK(clsid.has_value())) {
    const auto server = ClassValue(HKEY_LOCAL_MACHINE, "CLSID\\" + *clsid + "\\InprocServer32", nullptr);
    // Compared without regard to case, since Windows paths may differ in it and still name the
    // same file.
    WT_CHECK(server && _stricmp(server->c_str(), (ProgramDirectory() + "tevauto64.dll").c_str()) == 0);
    WT_CHECK_TEXT(ClassValue(HKEY_LOCAL_MACHINE, "CLSID\\" + *clsid + "\\InprocServer32", "ThreadingModel"),
                  "Apartment");
  }
  WT_CHECK_EQ(ProductVersion(ProgramDirectory() + "tevauto64.dll"), std::string(TEV_VERSION_STRING));
  // Nothing of it lands per user.
  WT_CHECK_EQ(NewKeys(user_before, ClassKeys(HKEY_CURRENT_USER)), std::string());
}

void PrintersListed() {
  Group("Printers: every installed printer with what it supports");
  // Authentication on, direct addresses off: only the machine-address line types.
  WT_CHECK(SetPrinterDword(kFaxF5, "SecureFlag", 5));
  auto v = RunScript("printers.js", {});
  WT_CHECK_TEXT(Value(v, "count"), std::to_string(std::size(kTestPrinters)).c_str());
  WT_CHECK_TEXT(Value(v, std::string("printer.") + kFaxF1), "true,100,1,false,false,false,true [g3]");
  // The third field agrees with the names in brackets. 14337 is 1 + 2048 + 4096 + 8192: 1 goes
  // with g3, as for F1, and the other three bits with the three machine types. F5 has 14336, the
  // same without the 1, and its list lacks g3.
  WT_CHECK_TEXT(Value(v, std::string("printer.") + kFaxF3),
                "true,500,14337,false,true,false,true [g3 machine machine_mail machine_3]");
  WT_CHECK_TEXT(Value(v, std::string("printer.") + kFaxF5),
                "true,500,14336,true,true,true,false [machine machine_mail machine_3]");
  WT_CHECK_TEXT(Value(v, std::string("printer.") + kPlainPrinter), "false,0,0,false,false,false,false []");
  WT_CHECK_TEXT(Value(v, std::string("printer.") + kLegacyPrinter), "false,0,0,false,false,false,false []");
  WT_CHECK(Value(v, "first").has_value());
  WT_CHECK_TEXT(Value(v, "byname"), kFaxF5);
  WT_CHECK_TEXT(Value(v, "offers"), "true,false");
  // Indexes count from 1, so with six printers 7 is the first beyond the end.
  WT_CHECK_TEXT(Value(v, "beyond"), "80040202 TEV_ERR_PARAM: no printer at index 7 (there are 6, counted from 1)");
  // Removes the flag set at the start of the group, so that later groups find F5 as it was
  // installed.
  WT_CHECK(DeletePrinterValue(kFaxF5, "SecureFlag"));

  Group("For Each walks the printers and a job's destinations in VBScript");
  v = RunScript("foreach.vbs", {kFaxF1});
  const std::string walked = Value(v, "printers").value_or("");
  // The brackets fix both ends of the name, so a printer whose name merely contains this one does
  // not count. If the script printed no list, walked is empty and each of these checks fails.
  for (const TestPrinter& p : kTestPrinters) WT_CHECK(walked.find(std::string("[") + p.name + "]") != std::string::npos);
  WT_CHECK_TEXT(Value(v, "destinations"), "0123456:Ann:1 0234567:Bob:1 ");
  WT_CHECK_TEXT(Value(v, "second"), "Bob");
  WT_CHECK_TEXT(Value(v, "cleared"), "0|0");
}

// tevticket's decoding of the ticket a printer has published, without the
// mapping's name (each lock makes a new one).
std::string DecodedTicket(const std::string& path) {
  std::string text, kept;
  ReadWholeFile(path, &text);
  // The mapping's name differs between the script's lock and the C API's lock, so leaving that
  // line in would make equal tickets compare as different.
  for (const std::string& line : SplitLines(text))
    if (line.rfind("Mapping:", 0) != 0) kept += line + "\n";
  return kept;
}

// The job of ticket.vbs, made through the C API.
bool PublishSameJobInC(const std::string& out_path) {
  TevHandle h = TevOpenEx(kFaxF3);
  if (!h) return false;
  // Zeroed, like the other structures here, so fields that are not set hold zeros instead of
  // chance bytes that would appear in the ticket. The values have to stay in step with those in
  // ticket.vbs.
  TevCoverRecipient to{};
  std::strcpy(to.Rcpt[0], "Ann Example");
  std::strcpy(to.Rcpt[1], "Sales");
  TevCoverSender from{};
  std::strcpy(from.SndrCompany, "KOVRA");
  std::strcpy(from.SndrName, "Bob");
  // The chain stops at the first call that does not return TEV_OK. The destinations and the lock
  // below carry ok on, so after a failure nothing more is added and nothing is published.
  bool ok = TevResolution(h, 3) == TEV_OK && TevTTI(h, 2) == TEV_OK && TevDuplicate(h, 2) == TEV_OK &&
            TevStartTime(h, 1, 730) == TEV_OK && TevSpecifyCoverPage(h, "C:\\covers\\orders.fcp") == TEV_OK &&
            TevCoverPage(h, 1, 1) == TEV_OK && TevCoverPageTo(h, &to) == TEV_OK &&
            TevCoverPageMessage(h, "Orders of the day") == TEV_OK && TevCoverPageFrom(h, &from) == TEV_OK &&
            TevUserCode(h, "1234") == TEV_OK && TevUserID(h, "U1") == TEV_OK &&
            TevMailNotification(h, 1, "office@example.com") == TEV_OK && TevSetSenderInfo(h, "0042", "123") == TEV_OK;
  const struct {
    const char* number;
    const char* name;
  } kDestinations[] = {{"0123456", "Ann"}, {"0987654", "Bob"}};
  for (const auto& d : kDestinations) {
    TevDestination dest{};
    TevRecipientNames names{};
    dest.LineType = 1;
    std::strcpy(dest.Address, d.number);
    std::strcpy(names.RcptText1, d.name);
    ok = ok && TevSenderIndiv(h, &dest, &names) == TEV_OK;
  }
  ok = ok && TevLock(h) == TEV_OK;
  if (ok) {
    // Runs between TevLock and TevUnlock, because the ticket can be read only while it is
    // published. The whole command is quoted once more since cmd.exe takes the outer pair of
    // quotes off and leaves those around the printer and the path.
    ok = Run("cmd.exe /c " + Quoted("tevticket.exe --printer " + Quoted(kFaxF3) + " > " + Quoted(out_path))) == 0;
    TevUnlock(h);
  }
  TevClose(h);
  return ok;
}

void SameTicket() {
  Group("FaxJob: the published ticket equals the C API's for the same job");
  const std::string script_out = ProgramDirectory() + "ticket-script.txt", c_out = ProgramDirectory() + "ticket-c.txt";
  // Without this, a script that wrote nothing would have the ticket of an earlier run compared in
  // its place.
  DeleteFileA(script_out.c_str());
  auto v = RunScript("ticket.vbs", {kFaxF3, "tevticket.exe", script_out});
  WT_CHECK_TEXT(Value(v, "tevticket"), "0");
  if (!WT_CHECK(PublishSameJobInC(c_out))) return;
  const std::string from_script = DecodedTicket(script_out), from_c = DecodedTicket(c_out);
  // These two checks keep the comparison below from passing on two empty texts, which
  // DecodedTicket returns when the files hold nothing.
  WT_CHECK(from_script.find("Ann Example") != std::string::npos);
  WT_CHECK(from_script.find("office@example.com") != std::string::npos);
  if (!WT_CHECK(from_script == from_c)) std::printf("script:\n%s\nC API:\n%s\n", from_script.c_str(), from_c.c_str());
  WT_CHECK(PrinterFree(kFaxF3));
}

void OpensWithoutHandle() {
  Group("FaxJob.Open: a failed open raises the code that fits; destinations on both kinds of context");
  const std::string default_before = DefaultPrinter();
  // An empty name opens the default printer, so this decides which one the fourth argument of
  // open.js reaches. The user's default is kept in default_before and put back before the results
  // are checked.
  WT_CHECK(SetDefaultPrinter(kFaxF5));
  auto v = RunScript("open.js", {kMissingPrinter, kPlainPrinter, kFaxF1, ""});
  // The default printer on a legacy driver gives the legacy context.
  WT_CHECK(SetDefaultPrinter(kLegacyPrinter));
  // The same script again, now with only the empty name and the legacy printer as default. Its
  // results stay in a map of their own because the keys, such as "open.", are the same as in the
  // first run.
  const auto legacy = RunScript("open.js", {""});
  if (!default_before.empty()) SetDefaultPrinter(default_before.c_str());
  WT_CHECK_TEXT(Value(v, "lock"), "80040201|TEV_ERR_HANDLE: the job is not open (call Open first)|1");
  // The words of the library's reason; a name that matches none lists the fax printers.
  const std::string missing = Value(v, std::string("open.") + kMissingPrinter).value_or("");
  // Only the beginning and the end are compared, as the list of printers between them depends on
  // what is installed.
  if (!WT_CHECK(Begins(missing, std::string("80040202|TEV_ERR_PARAM: \"TEV No Such Printer\" could not be opened: ") +
                                    TevOpenFailureText(TEV_OPEN_NO_PRINTER) + "; fax printers here, nearest first: \"TEV Fax F") &&
                Ends(missing, "|2")))
    std::printf("# got %s\n", missing.c_str());
  // In the expected texts the HRESULT ends in the low byte of the TEV code that follows it: -1
  // gives 800402FF here, 2 gives 80040202, 10 gives 8004020A and 12 gives 8004020C.
  WT_CHECK_TEXT(Value(v, std::string("open.") + kPlainPrinter),
                (std::string("800402FF|TEV_ERR_UNAVAILABLE: \"TEV Plain Printer\" could not be opened: ") +
                 TevOpenFailureText(TEV_OPEN_NOT_FAX_DRIVER) + "|-1")
                    .c_str());
  WT_CHECK_TEXT(Value(v, std::string("open.") + kFaxF1), "ok|0");
  WT_CHECK_TEXT(Value(v, std::string("printer.") + kFaxF1), "TEV Fax F1|2");
  WT_CHECK_TEXT(Value(v, "open."), "ok|0");
  // The empty name was resolved: the job reports the printer it really opened. The number behind
  // the name is 2 here and 1 for the legacy context below.
  WT_CHECK_TEXT(Value(v, "printer."), "TEV Fax F5|2");
  WT_CHECK_TEXT(Value(legacy, "open."), "ok|0");
  WT_CHECK_TEXT(Value(legacy, "printer."), "TEV Legacy Fax|1");
  // Destinations reach both kinds of context; a refused one leaves the others.
  using Values = std::map<std::string, std::string>;
  for (const Values* run : std::initializer_list<const Values*>{&v, &legacy}) {
    WT_CHECK_TEXT(Value(*run, "add."), "ok|0");
    // Accepts any code from 80040200 to 8004020F, so the two kinds of context may refuse the
    // destination with different codes.
    WT_CHECK(Value(*run, "bad.").value_or("").rfind("8004020", 0) == 0);
    WT_CHECK_TEXT(Value(*run, "count."), "2");
  }
}

void LockedInBothLanguages() {
  Group("FaxJob: a second job's Lock raises TEV_ERR_LOCKED in VBScript and JScript");
  // Each script opens two jobs on the same printer in one process, so the refusal comes from the
  // lock itself and not from a second program.
  for (const char* script : {"lock.vbs", "lock.js"}) {
    auto v = RunScript(script, {kFaxF1});
    WT_CHECK_TEXT(Value(v, "number"), "8004020A");
    // Both jobs are the script's: the holder is cscript itself, and it runs.
    const std::string description = Value(v, "description").value_or("");
    if (!WT_CHECK(Begins(description, "TEV_ERR_LOCKED: another context holds the printer; held by \"") &&
                  description.find("cscript") != std::string::npos && Ends(description, ", which still runs")))
      std::printf("# got %s\n", description.c_str());
    WT_CHECK_TEXT(Value(v, "last"), "10");
    // VBScript writes True where JScript writes true, so these lines are compared without regard
    // to case.
    WT_CHECK(Value(v, "locked") && _stricmp(Value(v, "locked")->c_str(), "true,false") == 0);
    WT_CHECK(Value(v, "after") && _stricmp(Value(v, "after")->c_str(), "0,true") == 0);
  }
  WT_CHECK_TEXT(Value(RunScript("lock.vbs", {kFaxF1}), "source"), "Tevapi.FaxJob");
  // The scripts have ended by now; nothing of their locks may remain for the groups that follow.
  WT_CHECK(PrinterFree(kFaxF1));
}

void WaitsForThePrinter() {
  Group("FaxJob: a refused Lock names its holder, running or gone; WaitForPrinter waits for it, bounded");
  DeleteStore(kFaxF1);
  const std::string file = ProgramDirectory() + "wt-waited-automation.txt";
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fputs("sent once the printer was free\r\n", f);
    std::fclose(f);
  }
  const std::string hold = std::string("\"") + kFaxF1 + "\"";
  // Starts this program again in its "hold-for" role, which gives the lock up by itself. The
  // script may wait up to 30 s, so its Lock has to succeed, but only after at least a second of
  // waiting.
  HANDLE holder = StartHolder("hold-for " + hold + " 4000", "wt_automation.exe");
  if (!WT_CHECK(holder != nullptr)) return;
  auto v = RunScript("wait.js", {kFaxF1, "30", file});
  // The seconds are checked when they are set: -1 is refused at once, and the 30 that follows is
  // what the property then reads back.
  WT_CHECK_TEXT(Value(v, "range"),
                "80040202|TEV_ERR_PARAM: WaitForPrinter -1: seconds from 0 to 3600 (0: Lock and Send do not wait)|2");
  WT_CHECK_TEXT(Value(v, "set"), "ok|0");
  WT_CHECK_TEXT(Value(v, "seconds"), "30");
  WT_CHECK_TEXT(Value(v, "lock"), "ok|0");  // sent once the holder unlocked
  WT_CHECK(std::atoi(Value(v, "waited").value_or("0").c_str()) >= 1);
  Kill(holder);

  // This holder has no time limit and keeps the lock until it is killed, so the wait of 2 s must
  // run out. The message then names the holder and the time waited.
  holder = StartHolder("hold " + hold, "wt_automation.exe");
  if (!WT_CHECK(holder != nullptr)) return;
  v = RunScript("wait.js", {kFaxF1, "2"});
  WT_CHECK_TEXT(Value(v, "lock"), "8004020A|TEV_ERR_LOCKED: another context holds the printer; held by "
                                  "\"wt_automation.exe\", which still runs; still held after 2 s|10");
  WT_CHECK(std::atoi(Value(v, "waited").value_or("0").c_str()) >= 2);
  Kill(holder);
  // The killed holder never unlocked, so the store still names it. The script may wait 30 s, but
  // the message must say that the holder has ended and how to recover the printer.
  v = RunScript("wait.js", {kFaxF1, "30"});
  WT_CHECK_TEXT(Value(v, "lock"), "8004020A|TEV_ERR_LOCKED: another context holds the printer; held by "
                                  "\"wt_automation.exe\", which has ended: `tevfax unlock \"TEV Fax F1\"` recovers "
                                  "the printer|10");
  // A missing line counts as 99 here and fails, whereas the checks for a minimum use 0 for the
  // same purpose.
  WT_CHECK(std::atoi(Value(v, "waited").value_or("99").c_str()) < 15);  // an ended holder is not waited for
  DeleteStore(kFaxF1);  // what tevfax unlock would reset
  WT_CHECK(PrinterFree(kFaxF1));

  // A legacy context's holder is the legacy profile's: a running one is waited for to the end.
  const std::string default_before = DefaultPrinter();
  if (WT_CHECK(SetDefaultPrinter(kLegacyPrinter))) {
    TevInitialize();
    holder = StartHolder("hold-legacy", "wt_automation.exe");
    if (WT_CHECK(holder != nullptr)) {
      v = RunScript("wait.js", {"", "2", file});  // Send: the road asks after the legacy holder
      // Unlike the profile printers above, the legacy context gives a message that does not name
      // the holder; the wait must still last its full 2 s.
      WT_CHECK_TEXT(Value(v, "lock"), "8004020A|TEV_ERR_LOCKED: another context holds the printer|10");
      WT_CHECK(std::atoi(Value(v, "waited").value_or("0").c_str()) >= 2);
      Kill(holder);
    }
    TevInitialize();
  }
  if (!default_before.empty()) SetDefaultPrinter(default_before.c_str());
}

void BadOptions() {
  Group("FaxJob: a value the printer does not offer raises and changes nothing");
  // Family 1 offers neither cover-page files nor saving to a file.
  const struct {
    const char* row;
    const char* expected;  // HRESULT|description|LastResult|unchanged
  } kRows[] = {
      {"Resolution|7", "80040202|TEV_ERR_PARAM: Resolution 7: not 1 (standard), 2 (fine) or 3 (superfine)|2|true"},
      {"LineType|3", "80040202|TEV_ERR_PARAM: LineType \"3\": not a line type this printer offers|2|true"},
      {"StartTime|12:60", "80040202|TEV_ERR_PARAM: StartTime \"12:60\": not a time of day (00:00 to 23:59)|2|true"},
      {"StartTime|soon", "80040202|TEV_ERR_PARAM: StartTime \"soon\": not a time of day (00:00 to 23:59)|2|true"},
      {"UserID|bad-id", "80040202|TEV_ERR_PARAM: UserID \"bad-id\": not up to 8 letters and digits|2|true"},
      {"CoverFile|C:\\covers\\a.fcp",
       "800402FF|TEV_ERR_UNAVAILABLE: CoverFile \"C:\\covers\\a.fcp\": not offered by this printer|-1|true"},
      {"SaveAsFile|C:\\out\\a.tif",
       "800402FF|TEV_ERR_UNAVAILABLE: SaveAsFile \"C:\\out\\a.tif\": not offered by this printer|-1|true"},
      {"UserCode|12{omega}34", "80040202|TEV_ERR_PARAM: UserCode contains a character that the ANSI code page "
                               "cannot carry (U+03A9 at position 3)|2|true"},
  };
  std::vector<std::string> args = {kFaxF1};
  for (const auto& r : kRows) args.push_back(r.row);
  auto v = RunScript("options.js", args);
  // The script numbers its lines from 1, the array from 0.
  for (size_t i = 0; i < std::size(kRows); ++i) {
    // Calls Report directly with the row and the text received as the message, so that a failure
    // names the row and not just this line.
    Report(Value(v, "row" + std::to_string(i + 1)) == std::optional<std::string>(kRows[i].expected), __FILE__,
           __LINE__, std::string(kRows[i].row) + " -> " + Value(v, "row" + std::to_string(i + 1)).value_or("(nothing)"));
  }
  // After all the refusals a good value must still be accepted, with the last result back at 0.
  WT_CHECK_TEXT(Value(v, "good"), "1|0");
}

void ReleasedWhileLocked() {
  Group("FaxJob: a script that ends or fails while locked leaves the printer free and closed");
  // The count is compared with its value before the scripts and not with 0, so contexts already
  // counted there do not matter; only one that these scripts leave open would show.
  const uint32_t open_count = StoreDword(kFaxF5, "OpenCount").value_or(0);
  auto v = RunScript("release.vbs", {kFaxF5});
  WT_CHECK_TEXT(Value(v, "locked"), "True");
  WT_CHECK_EQ(StoreDword(kFaxF5, "Lock").value_or(0), 0u);
  WT_CHECK_EQ(StoreDword(kFaxF5, "OpenCount").value_or(0), open_count);
  WT_CHECK(PrinterFree(kFaxF5));
  // The JScript run ends in an error and not at its last line, so the release has to work without
  // any clean-up by the script.
  v = RunScript("release.js", {kFaxF5});
  WT_CHECK_TEXT(Value(v, "locked"), "true");
  WT_CHECK(!Value(v, "reached"));  // the error ended the script
  WT_CHECK_EQ(StoreDword(kFaxF5, "OpenCount").value_or(0), open_count);
  WT_CHECK(PrinterFree(kFaxF5));
}

// The child of UnloadedWhileLocked: a host that locks a job and frees the
// DLL without releasing it. 0 when the job was locked before the unload.
int LockAndUnload(const char* printer) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Loaded by hand, so this is the reference that the FreeLibrary below gives back. Creating the
  // job with CoCreateInstance would let COM hold a reference of its own, and the DLL would stay
  // loaded.
  HMODULE dll = LoadLibraryA((ProgramDirectory() + "tevauto64.dll").c_str());
  using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
  auto get = dll ? reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(dll, "DllGetClassObject")))
                 : nullptr;
  IClassFactory* factory = nullptr;
  ITevFaxJob* job = nullptr;
  // Returns 1 when there is no job object at all, so that the parent can tell this from 2, a job
  // that could not be opened or locked. The && and || order keeps factory from being used before
  // it is set.
  if (!get || FAILED(get(CLSID_FaxJob, IID_IClassFactory, reinterpret_cast<void**>(&factory))) ||
      FAILED(factory->CreateInstance(nullptr, IID_ITevFaxJob, reinterpret_cast<void**>(&job))))
    return 1;
  VARIANT name;
  VariantInit(&name);
  V_VT(&name) = VT_BSTR;
  // Widens the name byte by byte, which is right only for ASCII names such as those of the test
  // printers.
  V_BSTR(&name) = SysAllocString(std::wstring(printer, printer + std::strlen(printer)).c_str());
  const bool locked = SUCCEEDED(job->Open(name)) && SUCCEEDED(job->Lock());
  VariantClear(&name);
  // The job is never released: the unload is all that ends it.
  FreeLibrary(dll);
  CoUninitialize();
  return locked ? 0 : 2;
}

void UnloadedWhileLocked() {
  Group("FaxJob: a normal unload of tevauto64.dll gives up a job its host never released");
  const uint32_t open_count = StoreDword(kFaxF5, "OpenCount").value_or(0);
  // Run as a child process because the unload must hit a DLL that nothing else uses, and so that
  // this program keeps no dangling objects.
  WT_CHECK_EQ(RunChild(std::string("lock-and-unload \"") + kFaxF5 + "\""), 0);
  // A missing value counts as 99 and fails, so the store must really hold 0 here.
  WT_CHECK_EQ(StoreDword(kFaxF5, "Lock").value_or(99), 0u);
  WT_CHECK_EQ(StoreDword(kFaxF5, "FaxSettings").value_or(99), 0u);
  WT_CHECK_EQ(StoreDword(kFaxF5, "OpenCount").value_or(99), open_count);
  WT_CHECK(PrinterFree(kFaxF5));
}

void SendTextFile() {
  Group("FaxJob.Send: a text file reaches the printer's port in readable pages");
  const std::string letter = ProgramDirectory() + "letter.txt";
  std::string text;
  // Each line has a tab and ends in CR LF, as in a file written under Windows. The numbers differ
  // from line to line, and 150 lines are enough to force a page break.
  for (int i = 1; i <= 150; ++i) text += "Order line " + std::to_string(i) + "\tquantity " + std::to_string(i % 7) + "\r\n";
  WT_CHECK(WriteWholeFile(letter, text.data(), text.size()));
  DeleteFileA(kPortFile);
  auto v = RunScript("send.vbs", {kFaxF3, letter});
  WT_CHECK_TEXT(Value(v, "send"), "0||0|False");
  const std::string missing = Value(v, "missing").value_or("");
  WT_CHECK(missing.rfind("80040202|TEV_ERR_PARAM: the file was not sent: read file: error 2", 0) == 0);
  // The last 8 characters are compared by themselves because the words between the error number
  // and the result are left open. The size test keeps the subtraction from wrapping around.
  WT_CHECK(missing.size() > 8 && missing.compare(missing.size() - 8, 8, "|2|False") == 0);
  std::string port;
  if (WT_CHECK(ReadWholeFile(kPortFile, &port))) {
    WT_CHECK(port.find("%%Title: letter.txt") != std::string::npos);
    // 150 lines of a 10-point font do not fit on one page, nor need four.
    WT_CHECK(port.find("%%Pages: 2") != std::string::npos || port.find("%%Pages: 3") != std::string::npos);
  }
  WT_CHECK(PrinterFree(kFaxF3));

  // Another context holds the printer: Send locks nothing and prints nothing.
  TevHandle holder = TevOpenEx(kFaxF3);
  if (WT_CHECK(holder && TevLock(holder) == TEV_OK)) {
    DeleteFileA(kPortFile);
    v = RunScript("send.vbs", {kFaxF3, letter});
    // The holder is this suite, named by its command line.
    const std::string send = Value(v, "send").value_or("");
    if (!WT_CHECK(Begins(send, "8004020A|TEV_ERR_LOCKED: another context holds the printer; held by \"") &&
                  Ends(send, "wt_automation.exe\", which still runs|10|False")))
      std::printf("# got %s\n", send.c_str());
    // The file was deleted just before, so its absence proves that the refused Send reached no
    // port.
    WT_CHECK(GetFileAttributesA(kPortFile) == INVALID_FILE_ATTRIBUTES);
    TevUnlock(holder);
  }
  // Stands outside the check, so the context is closed even when only the lock failed.
  if (holder) TevClose(holder);
}

void SendDocuments() {
  Group("FaxJob.Documents: a fax TIFF, a PNG, a JPEG and a text as one fax; a bad file refused before the lock");
  const std::string dir = ProgramDirectory();
  const std::string tiff = dir + "documents-scan.tif", png = dir + "documents-photo.png",
                    jpeg = dir + "documents-photo.jpg", text = dir + "documents-note.txt", bad = dir + "documents-cut.png";
  const std::string png_bytes = Encoded(GUID_ContainerFormatPng, kPngWidth, kPngHeight, 96, kPngMark);
  const std::string jpeg_bytes = Encoded(GUID_ContainerFormatJpeg, kJpegWidth, kJpegHeight, 72, kJpegMark);
  const std::string tiff_bytes = FaxTiffG4(3);
  WT_CHECK(WriteWholeFile(tiff, tiff_bytes.data(), tiff_bytes.size()));
  WT_CHECK(WriteWholeFile(png, png_bytes.data(), png_bytes.size()));
  WT_CHECK(WriteWholeFile(jpeg, jpeg_bytes.data(), jpeg_bytes.size()));
  WT_CHECK(WriteWholeFile(text, "Memo for the fax\r\n", 18));
  // The first half of the good PNG: the beginning of the file is intact and the damage lies in
  // what is missing, so a look at its first bytes would not be enough to refuse it.
  WT_CHECK(WriteWholeFile(bad, png_bytes.data(), png_bytes.size() / 2));
  DeleteFileA(kPortFile);
  auto v = RunScript("documents.vbs", {kFaxF3, tiff, png, jpeg, text, bad});
  WT_CHECK_TEXT(Value(v, "nothing"),
                "80040202|TEV_ERR_PARAM: Send has nothing to fax: give it a path, or add files to Documents|2");
  // Four files are listed and the second is the PNG, so the order in which they were added is
  // kept.
  WT_CHECK_TEXT(Value(v, "listed"), ("4|" + png).c_str());
  WT_CHECK_TEXT(Value(v, "send"), "0||0|False");
  WT_CHECK_TEXT(Value(v, "index"), "80040202|TEV_ERR_PARAM: no document at index 9 (there are 4, counted from 1)");
  const std::string refused = Value(v, "refused").value_or("");
  // The message must name the file that was refused, as several were given.
  WT_CHECK(refused.rfind("80040202|TEV_ERR_PARAM: the files were not sent: " + bad + ": read file: ", 0) == 0);
  WT_CHECK(refused.size() > 8 && refused.compare(refused.size() - 8, 8, "|2|False") == 0);
  WT_CHECK_TEXT(Value(v, "cleared"), "0");
  // The port holds the one good fax: the refused one printed nothing.
  std::string port;
  if (WT_CHECK(ReadWholeFile(kPortFile, &port))) {
    WT_CHECK(port.find("%%Title: documents-scan.tif, documents-photo.png, documents-photo.jpg, documents-note.txt") !=
             std::string::npos);
    const std::vector<std::string> pages = PageSections(port);
    // The expected mark of each page in sending order: three pages of the TIFF at width 1728, the
    // PNG at 300, the JPEG at 240 and the text page, known by a drawn M. That makes 3 + 1 + 1 + 1
    // = 6 pages.
    const char* shows[] = {"/Width 1728", "/Width 1728", "/Width 1728", "/Width 300", "/Width 240", "/M glyphshow"};
    // The count is checked before the loop, which would otherwise read past the end of pages.
    if (WT_CHECK_EQ(pages.size(), 6u))
      for (size_t i = 0; i < 6; ++i) WT_CHECK(pages[i].find(shows[i]) != std::string::npos);
  }
  WT_CHECK(PrinterFree(kFaxF3));
}

void HostileArguments() {
  Group("FaxJob, Printers, DialString under hostile arguments: a description, LastResult, nothing changed, no wait");
  const std::string dir = ProgramDirectory(), letter = dir + "hostile.txt", empty = dir + "hostile-empty.pdf",
                    folder = dir + "hostile-folder";
  WT_CHECK(WriteWholeFile(letter, "x\r\n", 3));
  WT_CHECK(WriteWholeFile(empty, "", 0));
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string kNumber = "not a whole number from -2147483648 to 2147483647";
  const std::string kPrinter = std::string("printers.Item('") + kFaxF3 + "')";
  // Backslashes of the paths as JScript reads them.
  auto js = [](std::string path) {
    // Doubles each backslash and then steps over both, since moving on by one would find the
    // inserted one again and never finish. The path C:\a becomes 'C:\\a' in the script.
    for (size_t at = 0; (at = path.find('\\', at)) != std::string::npos; at += 2) path.insert(at, 1, '\\');
    return "'" + path + "'";
  };
  // Each row is one statement that must fail with exactly these words. The numbers are chosen at
  // the limits: 2^32 + 1 is 4294967297, which would become the valid resolution 1 if cut to 32
  // bits, and -2^31 - 1 is one below the smallest whole number accepted.
  const struct {
    std::string statement;  // JScript
    // LastResult is 0 in the rows that call printers or DialString, because the refusal is not the
    // job's and leaves its result alone.
    std::string expected;   // HRESULT|description|LastResult|done within 5 s
  } kRows[] = {
      // Values the type library cannot convert to the property's type.
      {"job.Resolution = 'abc'", "80040202|TEV_ERR_PARAM: Resolution \"abc\": " + kNumber + "|2|true"},
      {"job.Resolution = ''", "80040202|TEV_ERR_PARAM: Resolution \"\": " + kNumber + "|2|true"},
      {"job.Resolution = null", "80040202|TEV_ERR_PARAM: Resolution Null: " + kNumber + "|2|true"},
      {"job.Resolution = Math.pow(2, 32) + 1", "80040202|TEV_ERR_PARAM: Resolution 4294967297: " + kNumber + "|2|true"},
      {"job.Resolution = -Math.pow(2, 31) - 1", "80040202|TEV_ERR_PARAM: Resolution -2147483649: " + kNumber + "|2|true"},
      {"job.Resolution = 1e300", "80040202|TEV_ERR_PARAM: Resolution 1E+300: " + kNumber + "|2|true"},
      {"job.TTI = 'abc'", "80040202|TEV_ERR_PARAM: TTI \"abc\": not True or False|2|true"},
      {"job.UserCode = null", "80040202|TEV_ERR_PARAM: UserCode Null: not a text|2|true"},
      {"job.Destinations.Add(null)", "80040202|TEV_ERR_PARAM: Add(Number) Null: not a text|2|true"},
      {"job.SetAuthentication('u', null)", "80040202|TEV_ERR_PARAM: SetAuthentication(password) Null: not a text|2|true"},
      // Values of the right type that break the option's rule.
      {"job.Resolution = 7", "80040202|TEV_ERR_PARAM: Resolution 7: not 1 (standard), 2 (fine) or 3 (superfine)|2|true"},
      {"job.StartTime = '24:00'", "80040202|TEV_ERR_PARAM: StartTime \"24:00\": not a time of day (00:00 to 23:59)|2|true"},
      // A zero character, wherever a text would be cut at it.
      {"printers.Item('TEV Fax F3\\u00009')",
       "80040202|TEV_ERR_PARAM: the printer name contains a zero character at position 11|0|true"},
      {"job.Destinations.Add('0123', 'Ann', 'g3\\u00009')",
       "80040202|TEV_ERR_PARAM: the line type contains a zero character at position 3|2|true"},
      {kPrinter + ".OffersLineType('g3\\u00009')",
       "80040202|TEV_ERR_PARAM: the line type contains a zero character at position 3|0|true"},
      {"job.Send(" + js(letter) + " + '\\u00009')",
       "80040202|TEV_ERR_PARAM: the path contains a zero character at position " + std::to_string(letter.size() + 1) +
           "|2|true"},
      {"new ActiveXObject('Tevapi.DialString').Check('0123', 'g3\\u0000')",
       "80040202|TEV_ERR_PARAM: the line type contains a zero character at position 3|0|true"},
      // A character outside the ANSI code page, named by its code.
      {"printers.Item('\\u03A9mega')", "80040202|TEV_ERR_PARAM: no printer named \"U+03A9mega\"; fax printers here, "
                                        "nearest first: \"TEV Fax F1\", \"TEV Fax F3\", \"TEV Fax F5\", \"TEV Fax F8192\"|0|true"},
      {"job.Destinations.Add('0123', 'Ann', '\\u03A9')",
       "80040202|TEV_ERR_PARAM: the line type contains a character that the ANSI code page cannot carry (U+03A9 at "
       "position 1)|2|true"},
      {kPrinter + ".OffersLineType('\\u03A9')",
       "80040202|TEV_ERR_PARAM: the line type contains a character that the ANSI code page cannot carry (U+03A9 at "
       "position 1)|0|true"},
      // What is not a regular file with something in it is refused before the lock.
      {"job.Send(" + js(folder) + ")",
       "80040202|TEV_ERR_PARAM: the file was not sent: read file: it is a folder, not a file|2|true"},
      {"job.Send(" + js(empty) + ")",
       "80040202|TEV_ERR_PARAM: the file was not sent: read file: the file is empty|2|true"},
      // A refused lock says why, as the library leaves it in the last error; these come last, the cover page stays on.
      {"job.CoverPage = 1; job.Lock()",
       "8004020C|TEV_ERR_LOCK_FAILED: a cover page is asked for and no cover-page file is named (TevSpecifyCoverPage, "
       "or \"CoverPageName0\" in the printer's store or printer data); set CoverFile to name one|12|true"},
      {"job.CoverFile = 'C:\\\\covers\\\\a.fcp'; job.Lock(); try { job.Lock(); } finally { last = job.LastResult; job.Unlock(); }",
       "8004020A|TEV_ERR_LOCKED: this context holds the lock|0|true"},
  };
  std::vector<std::string> args = {kFaxF3};
  for (const auto& r : kRows) args.push_back(r.statement);
  // Some rows call Send, so the file is removed first and must still be absent after the whole
  // table.
  DeleteFileA(kPortFile);
  auto v = RunScript("hostile.js", args);
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const auto got = Value(v, "row" + std::to_string(i + 1));
    Report(got == std::optional<std::string>(kRows[i].expected), __FILE__, __LINE__,
           kRows[i].statement + " -> " + got.value_or("(nothing)"));
  }
  WT_CHECK_TEXT(Value(v, "after"), "3|false");
  WT_CHECK(GetFileAttributesA(kPortFile) == INVALID_FILE_ATTRIBUTES);  // nothing was printed
  WT_CHECK(PrinterFree(kFaxF3));
  // The files and the folder are needed until the script has run, as the rows refer to them by
  // path.
  DeleteFileA(letter.c_str());
  DeleteFileA(empty.c_str());
  RemoveDirectoryA(folder.c_str());
}

void DialStrings() {
  Group("DialString.Check: verdict, fault, position and words");
  const struct {
    // The row is also the key under which the script prints its answer, so no row may contain "=".
    const char* row;  // text|line type
    // The third field is the position, counted from 1 and with blanks included: the a of "01a3" is
    // at 3 and the X of "+49 30 12X" at 10. An S is accepted inside "0123S45" but refused at 5 in
    // "0123S", where nothing follows it.
    const char* expected;
  } kRows[] = {
      {"0123456|", "true||0|the dial string is valid"},
      {"0123S45|g3", "true||0|the dial string is valid"},
      {"01a3|", "false|FAX_INVALID_DATA|3|a character that does not belong where it stands"},
      {"0123S|", "false|FAX_INVALID_DATA|5|a character that does not belong where it stands"},
      // A number is a job's line type (1 g3), as FaxJob.LineType takes it.
      {"0123U45|1", "false|FAX_LINE_EXT_MISSMATCH|5|a code that this line type does not carry"},
      {"0123/45|ig3", "true||0|the dial string is valid"},
      {"0123|h323", "true||0|the dial string is valid"},
      {"0123|G3-AUTO", "true||0|the dial string is valid"},
      {"0123|10", "error 80040202 TEV_ERR_PARAM: mail (line type 10) takes an address, not a dial string"},
      // A refusal names the value it refused.
      {"0123456789|nosuchline", "error 80040202 TEV_ERR_PARAM: the line type \"nosuchline\": a line type is a job's line "
                                "type 1 to 16 or a name (g3 g4 g3_2 g3_3 ext_auto g3_auto ig3 ext mail sip h323 machine "
                                "machine_mail machine_3 mail_2, or a dial-string line such as g3_1)"},
      // A number as people write it is checked as what it dials; one that
      // cannot be dialled says why, and where.
      {"030/123 45 67|", "true||0|the dial string is valid"},
      {"+49 30 12X|", "false||10|cannot be dialled as written: a character that a written number does not take (digits, "
                      "blanks, ( ) / - . and one + first) (character 10)"},
  };
  std::vector<std::string> args;
  for (const auto& r : kRows) args.push_back(r.row);
  auto v = RunScript("dialstring.js", args);
  for (const auto& r : kRows)
    Report(Value(v, r.row) == std::optional<std::string>(r.expected), __FILE__, __LINE__,
           std::string(r.row) + " -> " + Value(v, r.row).value_or("(nothing)"));
}

void SendResults() {
  Group("SendResult.Fetch: the fields of a result file from the test FTP server");
  const std::string work = MakeWorkFolder("tev-wine-auto-ftp", {"/root", "/root/printer", "/root/printer/teldoc_rslt"});
  LinuxServer server;
  // The service is pointed at the server only once it has started, as its port is not known
  // before.
  if (WT_CHECK(server.Start(work, "real", "real_server.py", "--root " + work + "/root")) &&
      WT_CHECK(PointFtpServiceAt(server.port(0)))) {
    const std::vector<uint8_t> file = ftptest::KnownResultFile();
    WT_CHECK(WriteWholeFile(WindowsPath(work + "/root/printer/teldoc_rslt/r0001.dat"), file.data(), file.size()));
    auto v = RunScript("sendresult.vbs", {"127.0.0.1", "r0001.dat", "missing.dat"});
    // Char29 is a byte above 0x7F, shown in the console's code page: not compared.
    const std::string fields = Value(v, "fields").value_or("");
    // 4660 is 0x1234 and 43981 is 0xABCD, so bytes read in the wrong order would show as other
    // numbers.
    WT_CHECK(fields.rfind("4660|43981|7|O|", 0) == 0);
    // Compares the last 11 characters, which skips the character in the middle that depends on the
    // code page.
    WT_CHECK(fields.size() > 11 && fields.compare(fields.size() - 11, 11, "|0|20241231") == 0);
    WT_CHECK_TEXT(Value(v, "missing"),
                  "800402FF|TEV_ERR_UNAVAILABLE: the result file could not be fetched (wrong name, or the transfer failed) (status 102)");
  }
  // Outside the check on purpose: the service setting, the server and the folder are cleaned up
  // even when the server did not start.
  RestoreServices();
  server.Stop();
  RemoveWorkFolder(WindowsPath(work));
}

void Examples() {
  Group("examples/automation: a text file faxed, error texts in both languages");
  // Written by SendTextFile, which therefore has to run before this group.
  const std::string letter = ProgramDirectory() + "letter.txt";
  DeleteFileA(kPortFile);
  std::string out = ScriptOutput(ExamplesDir(), "send.vbs", {kFaxF3, letter, "0123456"});
  WT_CHECK(out.find(std::string("sent ") + letter + " to 1 destination(s) through " + kFaxF3) != std::string::npos);
  WT_CHECK(GetFileAttributesA(kPortFile) != INVALID_FILE_ATTRIBUTES);
  TevHandle holder = TevOpenEx(kFaxF3);
  if (WT_CHECK(holder && TevLock(holder) == TEV_OK)) {
    out = ScriptOutput(ExamplesDir(), "send.vbs", {kFaxF3, letter, "0123456"});
    // The example shows the error code in its text, so the words and the number of the refusal are
    // both checked, with this program named as the holder.
    WT_CHECK(out.find("send failed: TEV_ERR_LOCKED: another context holds the printer; held by \"") != std::string::npos &&
             out.find("wt_automation.exe\", which still runs (0x8004020A)") != std::string::npos);
    TevUnlock(holder);
  }
  if (holder) TevClose(holder);
  WT_CHECK(PrinterFree(kFaxF3));
  out = ScriptOutput(ExamplesDir(), "printers.js", {kMissingPrinter});
  WT_CHECK(out.find(std::string(kMissingPrinter) + ": TEV_ERR_PARAM: no printer named \"" + kMissingPrinter + "\"") !=
           std::string::npos);
  out = ScriptOutput(ExamplesDir(), "printers.js", {});
  bool f1_listed = false;  // "(default)" may follow the name
  // One matching line is enough. The name must begin the line, while the rest may stand anywhere
  // behind it.
  for (const std::string& line : SplitLines(out))
    f1_listed |= line.rfind(kFaxF1, 0) == 0 && line.find(": up to 100 destinations; line types g3; authentication no") != std::string::npos;
  WT_CHECK(f1_listed);
  WT_CHECK(out.find(std::string(kPlainPrinter) + ": no supported fax driver") != std::string::npos);
}

// Calls a member of an automation object by name, with at most one argument.
HRESULT Call(IDispatch* object, const wchar_t* name, WORD flags, VARIANT* arg, VARIANT* result) {
  // Late binding, as a script does it: the name is turned into an id first, and an unknown name
  // returns here without anything being called.
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  // Without an argument the array is null and the count 0, which is how the property read in
  // WithoutRegistration comes in.
  DISPPARAMS params{arg, nullptr, arg ? 1u : 0u, 0};
  EXCEPINFO excep{};
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &excep, nullptr);
  // Invoke hands these strings to the caller when the member raises an error. On success they are
  // still null, which SysFreeString accepts.
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrHelpFile);
  return hr;
}

// An application manifest that depends on the tevauto64 assembly beside it.
std::string WriteAppManifest() {
  const std::string path = ProgramDirectory() + "automation-app.manifest";
  // Windows versions in a manifest have four parts, so ".0" is added to the version string. The
  // name, version and architecture must match those of the tevauto64 assembly, or the context
  // cannot be created.
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
      "  <assemblyIdentity type=\"win32\" name=\"wt_automation\" version=\"1.0.0.0\" processorArchitecture=\"amd64\"/>\n"
      "  <dependency><dependentAssembly>\n"
      "    <assemblyIdentity type=\"win32\" name=\"tevauto64\" version=\"" TEV_VERSION_STRING ".0\" "
      "processorArchitecture=\"amd64\"/>\n"
      "  </dependentAssembly></dependency>\n"
      "</assembly>\n";
  // An empty path on failure makes CreateActCtxA fail in WithoutRegistration, where that is
  // checked.
  return WriteWholeFile(path, text.data(), text.size()) ? path : std::string();
}

void WithoutRegistration() {
  Group("tevauto64.manifest: the objects without registration");
  const std::string manifest = WriteAppManifest(), dir = ProgramDirectory();
  ACTCTXA context{};
  context.cbSize = sizeof context;
  // Makes the loader search lpAssemblyDirectory for the tevauto64 assembly, so the DLL and its
  // manifest must lie beside this program.
  context.dwFlags = ACTCTX_FLAG_ASSEMBLY_DIRECTORY_VALID;
  context.lpSource = manifest.c_str();
  context.lpAssemblyDirectory = dir.c_str();
  HANDLE actctx = CreateActCtxA(&context);
  if (!WT_CHECK(actctx != INVALID_HANDLE_VALUE)) return;
  ULONG_PTR cookie = 0;
  // Applies to this thread only, until the cookie is handed back. The class lookup and the
  // creation must both happen in between, since the registry no longer knows the ProgID when
  // Unregistration calls this.
  if (WT_CHECK(ActivateActCtx(actctx, &cookie))) {
    CLSID clsid{};
    IDispatch* job = nullptr;
    if (WT_CHECK_EQ(CLSIDFromProgID(L"Tevapi.FaxJob", &clsid), S_OK) &&
        WT_CHECK_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                     reinterpret_cast<void**>(&job)), S_OK)) {
      VARIANT name, open;
      VariantInit(&name);
      VariantInit(&open);
      V_VT(&name) = VT_BSTR;
      V_BSTR(&name) = SysAllocString(L"TEV Fax F1");
      WT_CHECK_EQ(Call(job, L"Open", DISPATCH_METHOD, &name, nullptr), S_OK);
      WT_CHECK_EQ(Call(job, L"IsOpen", DISPATCH_PROPERTYGET, nullptr, &open), S_OK);
      // The type is checked before the value, because V_BOOL means something only when the result
      // is a VT_BOOL.
      WT_CHECK(V_VT(&open) == VT_BOOL && V_BOOL(&open) == VARIANT_TRUE);
      VariantClear(&name);
      // Released while the context is still active; after that the context is deactivated first
      // and its handle released last.
      job->Release();
    }
    DeactivateActCtx(0, cookie);
  }
  ReleaseActCtx(actctx);
}

struct ApartmentCall {
  IStream* stream = nullptr;  // the job, marshalled for the other thread
  // Start as failures, so that a thread that never obtained the interface, or never ran, fails the
  // checks in OtherApartments.
  HRESULT open = E_FAIL, is_open = E_FAIL;
  bool opened = false;
};

// Early binding from a multithreaded apartment: the vtable of ITevFaxJob
// through a proxy, which the registered type library makes.
DWORD WINAPI CallFromTheMta(void* arg) {
  auto* call = static_cast<ApartmentCall*>(arg);
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  ITevFaxJob* job = nullptr;
  // Also releases the stream, whatever the outcome, so OtherApartments must not release it again.
  if (SUCCEEDED(CoGetInterfaceAndReleaseStream(call->stream, IID_ITevFaxJob, reinterpret_cast<void**>(&job)))) {
    VARIANT name;
    VariantInit(&name);
    V_VT(&name) = VT_BSTR;
    V_BSTR(&name) = SysAllocString(L"TEV Fax F1");
    VARIANT_BOOL open = VARIANT_FALSE;
    // Each call goes through the proxy and waits until the thread that owns the job has served it
    // in its message loop.
    call->open = job->Open(name);
    call->is_open = job->get_IsOpen(&open);
    call->opened = open == VARIANT_TRUE;
    VariantClear(&name);
    job->Release();
  }
  CoUninitialize();
  return 0;
}

void OtherApartments() {
  Group("FaxJob: calls from another apartment arrive through the type library's marshaller");
  ITevFaxJob* job = nullptr;
  if (!WT_CHECK_EQ(CoCreateInstance(CLSID_FaxJob, nullptr, CLSCTX_INPROC_SERVER, IID_ITevFaxJob,
                                    reinterpret_cast<void**>(&job)),
                   S_OK))
    return;
  ApartmentCall call;
  // An interface pointer of this apartment may not be used directly in another one, so it travels
  // to the thread packed in a stream.
  if (WT_CHECK_EQ(CoMarshalInterThreadInterfaceInStream(IID_ITevFaxJob, job, &call.stream), S_OK)) {
    HANDLE thread = CreateThread(nullptr, 0, CallFromTheMta, &call, 0, nullptr);
    // The object lives in this apartment: its calls are served here, one at a time.
    for (DWORD waited = 0; thread && waited < kScriptTimeoutMs; waited += 10) {
      // Returns when the thread has ended, when a message arrives or after 10 ms. Each turn counts
      // as 10, so 120000 allows 12000 turns; with many messages the limit is reached sooner than
      // the time it names.
      if (MsgWaitForMultipleObjects(1, &thread, FALSE, 10, QS_ALLINPUT) == WAIT_OBJECT_0) break;
      // COM delivers the other thread's calls as window messages. Without this loop its Open would
      // wait for this thread, and this thread for its end.
      for (MSG msg; PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&msg);
    }
    if (thread) CloseHandle(thread);
    WT_CHECK_EQ(call.open, S_OK);
    WT_CHECK_EQ(call.is_open, S_OK);
    WT_CHECK(call.opened);
  }
  // The worker has released only its proxy; the job itself ends here, and then the printer must be
  // free.
  job->Release();
  WT_CHECK(PrinterFree(kFaxF1));
}

void Unregistration() {
  Group("regsvr32 /u leaves no key behind");
  WT_CHECK_EQ(Regsvr32("/u"), 0);
  // Compared with the keys from before the registration, so anything regsvr32 added and did not
  // remove is listed by name.
  WT_CHECK_EQ(NewKeys(g_machine_keys_before, ClassKeys(HKEY_LOCAL_MACHINE)), std::string());
  WT_CHECK(RunScript("lock.vbs", {kFaxF1}).empty());  // CreateObject finds nothing now
  // Placed here because the registration is gone: an object that can be created now can come only
  // from the manifest.
  WithoutRegistration();

  // Wine 8 reads classes from the machine's keys only, so a per-user
  // registration is checked by its keys, not by creating objects.
  Group("regsvr32 /n /i:user registers for the user alone, and /u takes it away");
  const std::set<std::string> user_before = ClassKeys(HKEY_CURRENT_USER);
  // /n skips the normal registration and /i:user passes "user" to the DLL's install entry point,
  // so the per-user choice is the DLL's own work.
  WT_CHECK_EQ(Regsvr32("/n /i:user"), 0);
  const std::set<std::string> user_after = ClassKeys(HKEY_CURRENT_USER);
  for (const char* prog_id : kProgIds) WT_CHECK(user_after.count(std::string("\\") + prog_id) == 1);
  // A registration for one user must leave the machine's keys exactly as they were.
  WT_CHECK_EQ(NewKeys(g_machine_keys_before, ClassKeys(HKEY_LOCAL_MACHINE)), std::string());
  WT_CHECK_EQ(Regsvr32("/u /n /i:user"), 0);
  WT_CHECK_EQ(NewKeys(user_before, ClassKeys(HKEY_CURRENT_USER)), std::string());
}

}  // namespace

int main(int argc, char** argv) {
  // The child roles are settled before COM is started or any check runs, and their return value
  // becomes the exit code that the parent reads.
  if (argc == 3 && std::strcmp(argv[1], "lock-and-unload") == 0) return LockAndUnload(argv[2]);
  // Without a time the child holds the lock until WaitsForThePrinter kills it; "hold-for" below
  // passes its number on as the limit.
  if (argc == 3 && std::strcmp(argv[1], "hold") == 0) return HoldLockChild(TevOpenEx(argv[2]));
  if (argc == 2 && std::strcmp(argv[1], "hold-legacy") == 0) return HoldLockChild(TevOpen(nullptr, nullptr));
  if (argc == 4 && std::strcmp(argv[1], "hold-for") == 0)
    return HoldLockChild(TevOpenEx(argv[2]), static_cast<DWORD>(std::atoi(argv[3])));
  // Single-threaded apartment: OtherApartments needs the job to live in this thread, so that calls
  // from its worker have to be marshalled.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // The order matters: the groups up to OtherApartments need the registration made here, and
  // Examples sends the file that SendTextFile wrote.
  Registration();
  PrintersListed();
  SameTicket();
  OpensWithoutHandle();
  LockedInBothLanguages();
  WaitsForThePrinter();
  BadOptions();
  ReleasedWhileLocked();
  UnloadedWhileLocked();
  SendTextFile();
  SendDocuments();
  HostileArguments();
  DialStrings();
  SendResults();
  Examples();
  OtherApartments();
  // Has to be the last group, because after it a script can no longer create the objects.
  Unregistration();
  CoUninitialize();
  return Finish();
}
