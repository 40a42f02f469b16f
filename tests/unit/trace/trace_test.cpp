// The support trace on the simulated platform: what a job's trace holds,
// what it never holds, and that it changes no call.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "contract/objects.h"
#include "contract/store_contract.h"
#include "contract/trace_setting.h"
#include "platform/os.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"
#include "support/trace_file.h"
#include "trace/call.h"
#include "trace/trace.h"
#include "trace/trace_testing.h"
#include "unterminated_texts.h"

namespace {

using namespace tevtest;
namespace sim = tev::sim;

// The lengths 9, 4 and 4 of these three secrets are written out in the expected lines of the first
// test, so a secret of another length changes those lines too.
constexpr char kPassword[] = "s3cret-pw";
constexpr char kPin[] = "4711";
constexpr char kBoxPassword[] = "9876";

// Adds to the simulated machine of SimTest what the trace needs: the trace is switched off and its
// size limit restored after each test, and Job() gives several tests the same run of calls to
// trace, with or without a trace file.
class TraceTest : public SimTest {
 protected:
  // The file limit outlives a single call, and TheFileNeverPassesItsLimit lowers it to 1000, so it
  // is put back here. The trace goes off before the base class takes its own things down.
  void TearDown() override {
    TraceOff();
    tev::trace::testing::SetFileLimit(tev::contract::kTraceFileLimit);
    SimTest::TearDown();
  }

  // A printer that takes authentication and a PIN, and a whole job on it
  // with every secret set; the answers in order.
  std::vector<int32_t> Job(const std::string& printer = "Office Fax") {
    // The same printer name cannot stand for two runs on one machine without care: a test that
    // runs Job() twice either names a second printer or calls NewMachine() in between.
    AddFaxPrinter(5, printer);
    sim::SetPrinterDword(printer, "SecureFlag", 5);
    std::vector<int32_t> answers;
    TevHandle h = TevOpenEx(printer.c_str());
    // The handle is reduced to 0 or 1 because its value may differ between two runs, while the
    // tests compare the whole list of answers of one run with that of another.
    answers.push_back(h ? 0 : 1);
    TevDocumentBoxInfo box = {};
    std::strcpy(box.UserName, "ann");
    std::strcpy(box.DocName, "report");
    std::strcpy(box.Password, kBoxPassword);
    answers.push_back(TevResolution(h, 2));
    answers.push_back(TevSender(h, 1, "0123456789"));
    answers.push_back(TevSetAuthInfo(h, "ann", kPassword));
    answers.push_back(TevSetPincode(h, kPin));
    answers.push_back(TevDocumentBox(h, &box));
    answers.push_back(TevLock(h));
    // The second lock is meant to be refused, since this context already holds the first. It gives
    // the trace one failed call in the middle of a job that otherwise succeeds, and brings the
    // calls to ten.
    answers.push_back(TevLock(h));
    answers.push_back(TevUnlock(h));
    answers.push_back(TevClose(h));
    return answers;
  }
};

// The calls' lines, without their stamps and durations.
std::vector<std::string> CallsOf(const std::string& text) {
  // Moments start with "  | " and the process's header with "--- ", so dropping both leaves one
  // entry for each line that a call wrote.
  std::vector<std::string> calls;
  for (const std::string& line : Lines(text)) {
    std::string rest = AfterStamp(line);
    if (rest.starts_with("  | ") || rest.starts_with("--- ")) continue;
    // The duration is cut at the last " in ", not the first, because the text before it may hold
    // the same word: "the printer's mutex was not had in time" is part of a reason. A line with no
    // " in " at all, such as "TevLock(...) started", gives npos and is kept whole.
    calls.push_back(rest.substr(0, rest.rfind(" in ")));
  }
  return calls;
}

TEST_F(TraceTest, AJobsTraceHoldsEachCallWithItsAnswerAndTheMomentsUnderIt) {
  const std::string path = TraceToFile();
  Job();
  const std::string text = ReadFile(path);
  std::vector<std::string> calls = CallsOf(text);
  // An assertion and not an expectation, because the next line reads calls[0].
  ASSERT_EQ(calls.size(), 10u) << text;
  // The handle's value is not known beforehand, so its text is taken from the open's own answer,
  // the 3 characters of " = " skipped, and then looked for in the lines of the other calls.
  const std::string h = calls[0].substr(calls[0].rfind(" = ") + 3);
  const std::vector<std::string> expected = {
      "TevOpenEx(\"Office Fax\") = " + h,
      "TevResolution(" + h + ", 2) = TEV_OK (0)",
      "TevSender(" + h + ", 1, \"0123456789\") = TEV_OK (0)",
      "TevSetAuthInfo(" + h + ", \"ann\", (set, 9 characters)) = TEV_OK (0)",
      "TevSetPincode(" + h + ", (set, 4 characters)) = TEV_OK (0)",
      "TevDocumentBox(" + h + ", {user \"ann\", document \"report\", password (set, 4 characters)}) = TEV_OK (0)",
      "TevLock(" + h + ") = TEV_OK (0)",
      "! TevLock(" + h + ") = TEV_ERR_LOCKED (10), reason 1247: this context holds the lock",
      "TevUnlock(" + h + ") = TEV_OK (0)",
      "TevClose(" + h + ") = TEV_OK (0)",
  };
  EXPECT_EQ(calls, expected) << text;

  // The moments sit under the call that caused them.
  std::vector<std::string> lines = Lines(text);
  // Gives the index of the first line from "from" on that starts with the call's text, or
  // lines.size() when there is none. moments_of() then finds nothing, so a missing call fails an
  // expectation instead of reading past the end.
  auto after = [&](const std::string& call, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
      if (AfterStamp(lines[i]).starts_with(call)) return i;
    return lines.size();
  };
  // Takes the unbroken run of "  | " lines just below the call's line and stops at the next line
  // of another kind. The 4 characters of the mark are removed, so the prefixes below are compared
  // with the moment's own words.
  auto moments_of = [&](size_t call) {
    std::vector<std::string> m;
    for (size_t i = call + 1; i < lines.size() && AfterStamp(lines[i]).starts_with("  | "); ++i)
      m.push_back(AfterStamp(lines[i]).substr(4));
    return m;
  };
  // A failed call's line starts with "! ", so this search finds only a lock that succeeded. The
  // refused one is looked for below with its mark, from the line after this one.
  const size_t lock = after("TevLock(");
  std::vector<std::string> m = moments_of(lock);
  auto has = [&](const std::vector<std::string>& in, const std::string& prefix) {
    return std::any_of(in.begin(), in.end(), [&](const std::string& s) { return s.starts_with(prefix); });
  };
  EXPECT_TRUE(has(m, "ticket published: mapping \"kov")) << text;
  EXPECT_TRUE(has(m, "store \"Office Fax\" FaxSettings = ")) << text;
  EXPECT_TRUE(has(m, "store \"Office Fax\" TaskName = ")) << text;
  EXPECT_TRUE(has(m, "store \"Office Fax\" Lock = ")) << text;
  EXPECT_TRUE(has(moments_of(after("! TevLock(", lock + 1)), "lock refused: \"Lock\" names 0x")) << text;
  std::vector<std::string> unlock = moments_of(after("TevUnlock("));
  EXPECT_TRUE(has(unlock, "store \"Office Fax\" Lock = 0")) << text;
  EXPECT_TRUE(has(unlock, "store \"Office Fax\" FaxSettings = 0")) << text;
  EXPECT_TRUE(has(moments_of(after("TevClose(")), "store \"Office Fax\" OpenCount = 0")) << text;
}

TEST_F(TraceTest, SecretsNeverReachTheFile) {
  const std::string path = TraceToFile();
  Job();
  const std::string text = ReadFile(path);
  // An empty trace would hold no secret either, and the loop below would prove nothing.
  ASSERT_FALSE(text.empty());
  for (const char* secret : {kPassword, kPin, kBoxPassword})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in:\n" << text;
}

TEST_F(TraceTest, TheTraceChangesNoAnswerAndNoSystemCall) {
  TraceOff();
  // The run without a trace is the measure: its answers and its number of system calls are what
  // the later runs have to match.
  sim::ResetCallCount();
  const std::vector<int32_t> off = Job("Off");
  const int calls_off = sim::CallCount();

  // A fresh machine lets the second run add the same printer and begin from the same state, so a
  // difference in answers or calls can come only from the trace.
  NewMachine();
  const std::string path = TraceToFile();
  // The count starts after the trace has been set up, so that only what the job's calls do is
  // compared.
  sim::ResetCallCount();
  const std::vector<int32_t> on = Job("Off");
  EXPECT_EQ(on, off);
  EXPECT_EQ(sim::CallCount(), calls_off) << "the trace made failable system calls";
  EXPECT_FALSE(ReadFile(path).empty());

  // A file that cannot be written: the same answers, and the lines dropped
  // are counted on the first one that can be written again.
  NewMachine();
  // The folder does not exist yet, so the file cannot be made and the job's lines are dropped.
  // Once mkdir has made the folder, the next call can write again.
  const std::string folder = sim::TempDir() + "/no-such-folder";
  sim::SetEnv(tev::contract::kTraceEnvironment, folder + "/trace.txt");
  // Makes the trace look at the variable now, since it was changed after the trace last looked at
  // its settings.
  tev::trace::testing::RecheckNow();
  EXPECT_EQ(Job("Off"), off);
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  EXPECT_EQ(TevCheckPrinterDriver("Off"), 1);
  const std::vector<std::string> lines = Lines(ReadFile(folder + "/trace.txt"));
  // None of the job's lines turn up late: the new file begins with the header, and the number of
  // dropped lines stands at the end of the first call's line.
  ASSERT_EQ(lines.size(), 2u) << "the process's header and the call";
  EXPECT_NE(lines[1].find("TevCheckPrinterDriver(\"Off\") = 1 in "), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("lines dropped before this one]"), std::string::npos) << lines[1];
}

// Each case sets the two sources, makes one call and then looks for both files, so it shows that
// the right file was written and also that the other one was not.
TEST_F(TraceTest, SwitchedBySettingAndEnvironment) {
  enum Written { kNone, kSettingsFile, kEnvironmentsFile };
  struct Case {
    const char* shows;
    const char* setting;  // null: none
    const char* environment;
    Written written;
  } cases[] = {
      {"off by default", nullptr, nullptr, kNone},
      {"an empty setting is off", "", nullptr, kNone},
      {"the setting names the file", "by-setting.txt", nullptr, kSettingsFile},
      {"the environment overrides the setting", "by-setting.txt", "by-environment.txt", kEnvironmentsFile},
      {"the environment switches it off for the process", "by-setting.txt", "off", kNone},
  };
  for (const Case& c : cases) {
    NewMachine();
    // An empty name and "off" are words for the switch and go through unchanged. A file name is
    // put into the machine's own temporary folder, which is why the path is made anew for each
    // case, after NewMachine().
    auto path_of = [](const std::string& name) {
      return name.empty() || name == "off" ? name : sim::TempDir() + "/" + name;
    };
    // Null leaves the setting absent, while "" writes an empty one. The two are different cases
    // here, though both have to leave the trace off.
    if (c.setting) sim::SetRegString(tev::contract::kTraceSettingKey, tev::contract::kTraceSettingValue, path_of(c.setting));
    if (c.environment) sim::SetEnv(tev::contract::kTraceEnvironment, path_of(c.environment));
    tev::trace::testing::RecheckNow();
    EXPECT_EQ(TevCheckPrinterDriver("none"), 0) << c.shows;
    struct stat st;
    // Compares whether the file exists with whether it should: with kNone both files must be
    // absent, and with kSettingsFile only the first may be there.
    EXPECT_EQ(::stat(path_of("by-setting.txt").c_str(), &st) == 0, c.written == kSettingsFile) << c.shows;
    EXPECT_EQ(::stat(path_of("by-environment.txt").c_str(), &st) == 0, c.written == kEnvironmentsFile) << c.shows;
  }
}

// A name as the trace writes it: backslashes doubled.
std::string Escaped(const std::string& name) {
  std::string out;
  // Only backslashes are handled, so it fits paths and object names but not a text with quotes or
  // control characters, which the trace escapes as well.
  for (char c : name) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

// A small limit is passed several times over by short lines, once with the older file free to be
// replaced and once with it held open. In both cases the current file must stay within the limit.
TEST_F(TraceTest, TheFileNeverPassesItsLimit) {
  struct Case {
    const char* shows;
    bool older_held;  // a reader keeps the older file open: it cannot be replaced
  } cases[] = {{"a full file becomes the older one and a new one begins", false},
               {"with the older one held open, the full file begins again", true}};
  for (const Case& c : cases) {
    NewMachine();
    const std::string path = TraceToFile();
    const std::string older_path = path + tev::contract::kTraceOlderSuffix;
    sim::HoldTraceOlderFile(older_path, c.older_held);
    tev::trace::testing::SetFileLimit(1000);
    // A line holds a stamp of 29 characters for the time alone and about 35 for the call, so 40 of
    // them make more than 2500 bytes, and the limit of 1000 is reached more than once.
    for (int i = 0; i < 40; ++i) TevCheckPrinterDriver(nullptr);  // a call of one line, no moment
    // The hold covers only the calls; it ends before the files are read and before the next case
    // begins.
    sim::HoldTraceOlderFile(older_path, false);
    const std::string older = ReadFile(older_path);
    const std::string current = ReadFile(path);
    EXPECT_LE(current.size(), 1000u) << c.shows;
    if (c.older_held) {
      EXPECT_TRUE(older.empty()) << c.shows;
      // The path is compared in its escaped form, because the trace writes it as a quoted text.
      EXPECT_NE(current.find("began again: \"" + Escaped(older_path) + "\" could not be replaced"), std::string::npos)
          << c.shows << ":\n" << current;
    } else {
      // More than 800 bytes shows that the file was set aside only when the next line no longer
      // had room, not earlier; at most 1000 shows that nothing was added to an older file already
      // there.
      EXPECT_GT(older.size(), 800u) << c.shows;
      EXPECT_LE(older.size(), 1000u) << c.shows << ": the older file holds one generation only";
    }
    // A line split between two files would leave a piece that starts with none of these three
    // beginnings, so this also checks that lines are moved whole.
    for (const std::string& line : Lines(older + current)) {
      const std::string rest = AfterStamp(line);
      EXPECT_TRUE(rest.starts_with("TevCheckPrinterDriver(") || rest.starts_with("--- ") || rest.starts_with("  | "))
          << c.shows << ": " << line;
    }
  }
}


// Each case makes the lock fail in another way and then looks for two texts: the moment below the
// call, which tells what went wrong inside, and the reason at the end of the call's own line.
TEST_F(TraceTest, ARefusedOrFailedLockSaysWhy) {
  struct Case {
    const char* shows;
    std::function<void(const std::string& printer)> arrange;
    int32_t answer;
    std::string moment;  // the start of the moment under the lock
    std::string reason;  // the end of the call's line: the reason that the caller reads
  } cases[] = {
      {"no temporary file", [](const std::string&) { sim::FailNth(sim::Op::TempFileName, 1, 5); },
       TEV_ERR_LOCK_FAILED, "commit failed: the temporary file was not created (last error 5, access denied)",
       ", reason 82: the ticket's temporary file, mapping or holder object could not be made"},
      {"the store refuses the ticket's name",
       [](const std::string&) { sim::FailNth(sim::Op::RegSetValue, 1, 5); }, TEV_ERR_LOCK_FAILED,
       "store \"Office Fax\" FaxSettings = ", ", reason 1013: a value of the printer's store cannot be written"},
      // Last: the stopped holder keeps the context from closing.
      {"another process stopped while it holds the printer's mutex",
       [](const std::string& p) { sim::StopMutexHolder(tev::contract::PrinterMutexName(p.c_str())); },
       TEV_ERR_LOCK_FAILED, "wait for \"" + Escaped(tev::contract::PrinterMutexName("Office Fax")) + "\" ran out after 5000 ms",
       ", reason 258: the printer's mutex was not had in time (another process holds it)"},
  };
  for (const Case& c : cases) {
    NewMachine();
    const std::string path = TraceToFile();
    TevHandle h = OpenFax(5, "Office Fax");
    // The fault is set after the open, so that it meets the lock. It is removed again before the
    // trace is read.
    c.arrange("Office Fax");
    EXPECT_EQ(TevLock(h), c.answer) << c.shows;
    sim::ClearFaults();
    const std::string text = ReadFile(path);
    const size_t lock = text.find("TevLock(");
    ASSERT_NE(lock, std::string::npos) << c.shows;
    // The search begins at the lock's line, so a moment of the open before it cannot satisfy it.
    EXPECT_NE(text.find("  | " + c.moment, lock), std::string::npos) << c.shows << ":\n" << text;
    // With " in " added, the reason must stand directly before the duration, which means at the
    // end of the call's text.
    EXPECT_NE(text.find(c.reason + " in ", lock), std::string::npos) << c.shows << ":\n" << text;
  }
  check_leaks_ = false;
}

// A lock that has to wait for another process is seen before its answer
// comes; one that has its mutex at once writes its line only when it ends.
TEST_F(TraceTest, ALockThatWaitsForAnotherProcessSaysItStartedBeforeItWaits) {
  for (const bool held : {false, true}) {
    NewMachine();
    const std::string path = TraceToFile();
    TevHandle h = OpenFax(5, "Office Fax");
    // The holder has to be stopped before the lock is called, so that the lock finds the mutex
    // taken and waits until its time runs out.
    if (held) sim::StopMutexHolder(tev::contract::PrinterMutexName("Office Fax"));
    sim::ResetCallCount();
    EXPECT_EQ(TevLock(h), held ? TEV_ERR_LOCK_FAILED : TEV_OK);
    // The early line must not be bought with a second system call: trying the mutex first and then
    // waiting for it has to count as one acquire.
    EXPECT_EQ(sim::CallCount(sim::Op::MutexAcquire), 1) << "held " << held << ": the wait is one call still";
    std::vector<std::string> locks;
    // Searched anywhere in the line and not only at its start, because the failed lock's line
    // begins with "! ".
    for (const std::string& call : CallsOf(ReadFile(path)))
      if (call.find("TevLock(") != std::string::npos) locks.push_back(call);
    char handle[32];
    // The trace writes a handle as 0x and lower-case hex digits, and the expected text is made the
    // same way. At most 18 characters and the terminator are needed, so 32 bytes are enough.
    std::snprintf(handle, sizeof handle, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(h)));
    const std::string lock = std::string("TevLock(") + handle + ")";
    // The held case gives two lines, one written before the wait and one with the answer. The free
    // case gives only the second kind, and only there is a lock left to undo.
    if (held) {
      ASSERT_EQ(locks.size(), 2u) << locks.size();
      EXPECT_EQ(locks[0], lock + " started");
      EXPECT_TRUE(locks[1].starts_with("! " + lock + " = TEV_ERR_LOCK_FAILED")) << locks[1];
    } else {
      ASSERT_EQ(locks.size(), 1u) << locks.size();
      EXPECT_EQ(locks[0], lock + " = TEV_OK (0)");
      TevUnlock(h);
      TevClose(h);
    }
  }
  check_leaks_ = false;  // the stopped holder keeps the last context from closing
}

TEST_F(TraceTest, ARefusedOpenOrDriverCheckSaysWhy) {
  const std::string driver = tevtest::DriverNameOfRow(0);
  // The moment is a function of the table's path, because that path is known only once the case's
  // machine has been made.
  struct Case {
    const char* shows;
    std::function<void()> arrange;
    const char* printer;
    std::function<std::string(const std::string& table)> moment;
  } cases[] = {
      {"no such printer", [] {}, "Ofice Fax",
       [](const std::string&) { return "printer \"Ofice Fax\" not opened by the spooler (error 1801)"; }},
      {"a driver that no row names", [] { sim::AddPrinter("Laser", "Some Laser Driver"); }, "Laser",
       [](const std::string& table) {
         return "printer \"Laser\" is no supported fax printer: driver \"Some Laser Driver\", table \"" + table +
                "\" has no row for it";
       }},
      {"no table", [] { std::remove((sim::LibraryDir() + "/tevdrivers.txt").c_str()); }, "Office Fax",
       [&](const std::string& table) { return "driver \"" + driver + "\", table \"" + table + "\" is missing"; }},
      {"a table that cannot be read", [] { sim::FailFrom(sim::Op::FileTimeAndSize, 1, 5); }, "Office Fax",
       [&](const std::string& table) { return "driver \"" + driver + "\", table \"" + table + "\" cannot be read"; }},
  };
  for (const Case& c : cases) {
    NewMachine();
    AddFaxPrinter(1, "Office Fax");
    char dir[tev::os::kPathRoom];
    ASSERT_TRUE(tev::os::LibraryDirectory(dir, sizeof dir));
    // The directory comes with its separator at the end, so the file's name is added directly. The
    // whole path is escaped, as the trace shows it in quotes.
    const std::string moment = c.moment(Escaped(std::string(dir) + "tevdrivers.txt"));
    const std::string path = TraceToFile();
    // The arrangement has to last for two calls, the open and the driver check. That is why the
    // unreadable table uses FailFrom, which goes on failing, and not FailNth, which would spend
    // its fault on the first call.
    c.arrange();
    EXPECT_EQ(TevOpenEx(c.printer), nullptr) << c.shows;
    EXPECT_EQ(TevCheckPrinterDriver(c.printer), 0) << c.shows;
    sim::ClearFaults();
    const std::string text = ReadFile(path);
    const size_t open = text.find("TevOpenEx("), check = text.find("TevCheckPrinterDriver(");
    ASSERT_TRUE(open != std::string::npos && check != std::string::npos && open < check) << c.shows << ":\n" << text;
    // The text is split at the second call, so the same moment must be written twice, once for
    // each. A single search over the whole file would be satisfied by either one.
    EXPECT_NE(text.substr(open, check - open).find(moment), std::string::npos) << c.shows << ":\n" << text;
    EXPECT_NE(text.find(moment, check), std::string::npos) << c.shows << ":\n" << text;
  }
}

// How one argument is written.
std::string Written(const std::function<void(tev::trace::Line&)>& put) {
  // Gives the bytes by data() and size(), so no terminator is needed, and without End() there is
  // no newline to expect.
  char buf[512];
  tev::trace::Line line(buf, sizeof buf);
  put(line);
  return std::string(line.data(), line.size());
}

// Works on Line and the Put functions directly, with no simulated machine and no file, so it is a
// plain TEST and not one of the fixture's.
TEST(TraceLine, ArgumentsAreWrittenReadably) {
  using tev::trace::Line;
  const std::string long_text(300, 'x');
  // Four characters and no terminator: Field() is given the size and must stop there, where Text()
  // would read on past the array.
  char unterminated[4] = {'a', 'b', 'c', 'd'};
  TevDestination d = {3, "0123"};
  TevCoverSender sender = {"ACME", "Sales", "Ann", "030 1", "030 2"};
  struct Case {
    const char* shows;
    std::function<void(Line&)> put;
    std::string expected;
  } cases[] = {
      {"a text, quoted", [](Line& l) { l.Text("Office Fax"); }, "\"Office Fax\""},
      {"control characters and quotes escaped", [](Line& l) { l.Text("a\"b\\c\r\n\x01"); }, "\"a\\\"b\\\\c\\r\\n\\x01\""},
      {"a null text", [](Line& l) { l.Text(nullptr); }, "null"},
      {"a long text cut, with its length", [&](Line& l) { l.Text(long_text.c_str()); },
       "\"" + std::string(tev::trace::kTextShown, 'x') + "\"...(300 characters)"},
      {"a field read no further than its size", [&](Line& l) { l.Field(unterminated, sizeof unterminated); }, "\"abcd\""},
      {"a secret by its length only", [](Line& l) { l.Secret("hunter2"); }, "(set, 7 characters)"},
      {"an empty secret", [](Line& l) { l.Secret(""); }, "(empty)"},
      {"a null secret", [](Line& l) { l.Secret(nullptr); }, "null"},
      {"a handle in hex", [](Line& l) { l.Pointer(reinterpret_cast<void*>(0x1a0040)); }, "0x1a0040"},
      {"a destination by its fields", [&](Line& l) { tev::trace::Put(l, &d, true); }, "{line type 3, \"0123\"}"},
      {"a cover page's sender by its named fields", [&](Line& l) { tev::trace::Put(l, &sender, true); },
       "{company \"ACME\", department \"Sales\", name \"Ann\", phone \"030 1\", fax \"030 2\"}"},
      {"a null record", [](Line& l) { tev::trace::Put(l, static_cast<const TevCoverSender*>(nullptr), true); }, "null"},
      {"an output shown only after success", [](Line& l) {
         // The same variable is written twice, first as after a success and then as after a
         // failure. The expected "-> 7 out" shows that its value appears only the first time.
         int32_t n = 7;
         tev::trace::Put(l, tev::trace::Out<int32_t>{&n}, true);
         l.Add(" ");
         tev::trace::Put(l, tev::trace::Out<int32_t>{&n}, false);
       }, "-> 7 out"},
      {"a result code by name and number", [](Line& l) { tev::trace::PutAnswer(l, tev::trace::Code{}, TEV_ERR_LOCKED); },
       "TEV_ERR_LOCKED (10)"},
      {"an unknown code", [](Line& l) { tev::trace::PutAnswer(l, tev::trace::Code{}, 77); }, "TEV_UNKNOWN (77)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Written(c.put), c.expected) << c.shows;

  // Of 16 bytes the line gets 15 characters, "a line much lon", and End() still finds room for the
  // newline. The buffer then holds no terminator, so the text is built from size().
  char small[16];
  Line cut(small, sizeof small);
  cut.Add("a line much longer than its room");
  cut.End();
  EXPECT_EQ(std::string(cut.data(), cut.size()), "a line much lon\n") << "cut, and still one whole line";
}

TEST_F(TraceTest, HooksKeepTheCallersLastError) {
  const std::string path = TraceToFile();
  // This takes the header and the look at the setting out of the way, so that the hooks below add
  // one line each and do nothing else that could touch the last error.
  TevCheckPrinterDriver(nullptr);  // the call that looks at the setting, a line of its own
  const std::function<void()> hooks[] = {
      [] { tev::trace::Note("a moment"); },
      [] { tev::trace::StoreWritten("p", "Lock", tev::os::kRegDword, "\1\0\0\0", 4, false); },
      [] { tev::trace::LibraryLoad("C:\\x.dll", nullptr); },
      [] { tev::trace::CommitFailed("why"); },
      [] { tev::trace::FtpExchange("PASS pw\r\n", true, 230, "230 ok\r\n"); },
      [] { tev::trace::SharedWaitFailed("Local\\m", 5000, tev::os::kErrorWaitTimeout); },
      [] { tev::trace::SharedMutexAbandoned("Local\\m"); },
      [] { tev::trace::TicketPublished("kov1.tmp", 262144, 1, 0); },
      [] { tev::trace::PrinterNotOpened("p", 1801); },
      [] { tev::trace::DriverNotMatched("p", nullptr, nullptr, nullptr); },
  };
  for (const auto& hook : hooks) {
    // The value is set anew before each hook. Writing to a file may change the last error, and the
    // code around a hook may still have to read it, so the hook must put it back.
    tev::os::SetLastError(tev::os::kErrorModNotFound);
    hook();
    EXPECT_EQ(tev::os::LastError(), tev::os::kErrorModNotFound);
  }
  // A hook that did nothing would keep the last error too. The count shows that each one wrote: 2
  // lines and 10 hooks make 12.
  EXPECT_EQ(Lines(ReadFile(path)).size(), 2u + std::size(hooks)) << "the header, the call, and each hook's line";
}

}  // namespace

namespace {

// Readable memory that ends in a page that cannot be read.
class Guarded {
 public:
  // Maps the readable bytes and one page more in one piece, then takes all access from that last
  // page, so a read that goes even one byte too far faults at once. mprotect needs an address on a
  // page boundary, so kReadableBytes has to be a whole number of pages.
  Guarded() {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    size_ = tevtexts::kReadableBytes + page;
    void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
    if (base_) ::mprotect(guard(), page, PROT_NONE);
  }
  ~Guarded() {
    if (base_) ::munmap(base_, size_);
  }
  // The first byte that cannot be read. The text calls are given this address, and their texts lie
  // in front of it.
  char* guard() const { return base_ + tevtexts::kReadableBytes; }
  // Fills the readable part without a terminator, so nothing but its own limit stops a reader
  // before the guard page.
  void Fill(char c) const { std::memset(base_, c, tevtexts::kReadableBytes); }
  // False when the mapping failed; a test has to ask before it uses guard() or Fill(), which would
  // otherwise work from a null base.
  explicit operator bool() const { return base_ != nullptr; }

 private:
  char* base_ = nullptr;
  size_t size_ = 0;
};

// The public header's word on which arguments are secrets: a text
// parameter named for a password or a PIN, and every record that holds a
// Password field. Export name -> its text parameters, each with whether it
// is one.
std::map<std::string, std::vector<std::pair<std::string, bool>>> SecretsByHeader() {
  const std::string header = ReadFile(TEV_PUBLIC_HEADER);
  std::map<std::string, std::vector<std::pair<std::string, bool>>> exports;
  // Two patterns read the header: the first takes an export's name and everything up to the
  // closing parenthesis, the second picks the pointers out of that. From "const char* pin" it
  // takes the type "char" and the name "pin"; a parameter without a star is passed over.
  const std::regex prototype(R"(TEVCALL (Tev\w+)\(([^)]*)\))");
  const std::regex parameter(R"((?:const )?(\w+)\s*\*\s*(\w+))");
  for (std::sregex_iterator i(header.begin(), header.end(), prototype), end; i != end; ++i) {
    const std::string params = (*i)[2];
    // The entry is made even when the export has no text parameter, so the map's size counts the
    // exports found in the header.
    auto& texts = exports[(*i)[1]];
    for (std::sregex_iterator j(params.begin(), params.end(), parameter); j != end; ++j) {
      const std::string type = (*j)[1], name = (*j)[2];
      // Pointers to char and to the library's own records count as texts; a pointer to a number
      // does not.
      if (type == "char" || type.starts_with("Tev")) {
        // Looks for a Password array followed by the end of this very record. Because [^}]* cannot
        // cross a closing brace, a Password field in an earlier record is not taken for one of
        // this type.
        const bool record_with_password =
            type.starts_with("Tev") && std::regex_search(header, std::regex("char Password\\[\\d+\\];[^}]*\\} " + type + ";"));
        texts.push_back({name, name.find("password") != std::string::npos || name == "pin" || record_with_password});
      }
    }
  }
  return exports;
}

// Every text argument of every export, each up to a page that cannot be
// read, with the trace on: the same answers as with it off, and the text
// shown only where it is no secret. Which arguments are secrets is the
// header's word, not a list of this test, so an export that takes a new
// secret and does not mark it fails here.
TEST_F(TraceTest, EveryTextArgumentUpToAnUnreadablePageIsTracedAndNoSecretShows) {
  Guarded memory;
  ASSERT_TRUE(memory);
  const auto secrets = SecretsByHeader();
  // If the header were missing or the pattern no longer fitted it, the map would be empty or
  // short, so its size is checked before it is used.
  ASSERT_GT(secrets.size(), 40u) << "the header was not read";
  const std::string path = TraceToFile();
  TevHandle h = OpenFax(5);
  sim::SetPrinterDword("Fax 5", "SecureFlag", 1);
  sim::SetPrinterDword("Fax 5", "PinCodeOption", 3);
  for (const tevtexts::TextCall& c : tevtexts::kTextCalls) {
    memory.Fill(c.fill);
    // Remembers how long the file was, so that only what this call wrote is looked at, and not a
    // run of the same character left by an earlier entry.
    const size_t before = ReadFile(path).size();
    EXPECT_EQ(c.call(h, memory.guard()), c.refused) << c.what;
    const std::string lines = ReadFile(path).substr(before);
    // The export, and its argument: the one the entry names, or its only text.
    const std::string what = c.what;
    // An entry's text is the export's name, optionally followed by a blank and words that name the
    // argument. With no blank, "which" stays empty and the export must have exactly one text
    // parameter.
    const std::string name = what.substr(0, what.find(' '));
    const std::string which = what.find(' ') == std::string::npos ? "" : what.substr(what.find(' ') + 1);
    ASSERT_TRUE(secrets.count(name)) << name;
    const auto& texts = secrets.at(name);
    bool secret = false;
    bool found = false;
    // A parameter fits when its name occurs in the entry's words, or when it begins with the first
    // of those words. If none fits, the assertion below stops the test, so an entry cannot pass
    // without being matched to the header.
    for (const auto& [param, is_secret] : texts)
      if (which.empty() ? texts.size() == 1
                        : which.find(param) != std::string::npos || param.starts_with(which.substr(0, which.find(' ')))) {
        secret = is_secret;
        found = true;
      }
    ASSERT_TRUE(found) << c.what << ": no such text parameter in the header";
    const std::string shown(16, c.fill);
    // This record's user and document are shown as text, so a run of the fill character proves
    // nothing here. The password's own note is checked instead; its field has a fixed size, so its
    // length is given exactly.
    if (secret && name == "TevDocumentBox") {
      EXPECT_NE(lines.find("password (set, 9 characters)"), std::string::npos) << c.what << ":\n" << lines;
    } else if (secret) {
      // For a secret even 9 fill characters in a row are too many, while a plain text must show at
      // least 16. The length is given as "more than", because counting stops at a limit when no
      // terminator comes.
      EXPECT_EQ(lines.find(std::string(9, c.fill)), std::string::npos) << c.what << ":\n" << lines;
      EXPECT_NE(lines.find("(set, more than "), std::string::npos) << c.what << ":\n" << lines;
    } else {
      EXPECT_NE(lines.find(shown), std::string::npos) << c.what << ":\n" << lines;
    }
  }
}

}  // namespace

namespace {

// The lines of a file, each split into its stamp's fields.
struct Stamped {
  // The stamp has three fields parted by blanks: the time, two numbers with a slash between them,
  // and the context as "#1", or "-" when there is none.
  std::string time, process, context, rest;
};
std::vector<Stamped> Parsed(const std::string& text) {
  std::vector<Stamped> out;
  for (const std::string& line : Lines(text)) {
    Stamped w;
    std::istringstream in(line);
    in >> w.time >> w.process >> w.context;
    // Taken from the line itself and not from the stream, because >> skips blanks and a moment is
    // known by the two in front of its bar.
    w.rest = AfterStamp(line);
    out.push_back(w);
  }
  return out;
}

// Two contexts are used side by side, and one is closed and opened again, to show that a number
// belongs to one open context and is not given out twice.
TEST_F(TraceTest, EachLineSaysWhenWhoAndWhichContextAndAFailedCallIsMarked) {
  const std::string path = TraceToFile();
  TevHandle a = OpenFax(5, "Fax A");
  TevHandle b = OpenFax(3, "Fax B");
  // The small s is there to be changed: the library turns it into S in the caller's record, while
  // the trace must still show the small one. The arguments therefore have to be written down
  // before the call does its work.
  TevDestination d = {1, "0301234s11"};
  TevRecipientNames names = {};
  EXPECT_EQ(TevSenderIndiv(a, &d, &names), TEV_OK);
  EXPECT_STREQ(d.Address, "0301234S11") << "the library rewrites the caller's record";
  EXPECT_EQ(TevLock(b), TEV_OK);
  EXPECT_EQ(TevLock(b), TEV_ERR_LOCKED);
  EXPECT_EQ(TevCheckAuthentication("Fax A"), 0);
  EXPECT_EQ(TevUnlock(b), TEV_OK);
  EXPECT_EQ(TevClose(a), TEV_OK);
  TevHandle again = OpenFax(5, "Fax A");  // may have a's value: a new number all the same

  const std::vector<Stamped> lines = Parsed(ReadFile(path));
  ASSERT_GE(lines.size(), 8u);
  // The header, once: who writes, with what.
  EXPECT_TRUE(lines[0].rest.starts_with(std::string("--- tevapi64 ") + tev::contract::kInterfaceVersion + ", program \""))
      << lines[0].rest;
  EXPECT_NE(lines[0].rest.find(", ANSI code page 1252, file \"" + path + "\""), std::string::npos) << lines[0].rest;
  EXPECT_EQ(lines[0].context, "-");
  // The key is the text before the first parenthesis, so "TevLock" and "! TevLock" are kept apart.
  // The contexts are strung together in the order of the lines, which is how three opens become
  // "#1 #2 #3 ".
  std::map<std::string, std::string> context_of;  // the first words of a call -> its context
  int headers = 0;
  for (const Stamped& w : lines) {
    headers += w.rest.starts_with("--- ");
    // 2027-01-03T21:27:33.223+01:00: ISO 8601 with its offset from UTC.
    EXPECT_TRUE(std::regex_match(w.time, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)"))) << w.time;
    EXPECT_TRUE(std::regex_match(w.process, std::regex(R"(\d+/\d+)"))) << w.process;
    if (!w.rest.starts_with("  | ")) context_of[w.rest.substr(0, w.rest.find('('))] += w.context + " ";
  }
  EXPECT_EQ(headers, 1);
  // An exact text also gives the number of calls: a second line of the same call would add another
  // "#1 ". A call that is missing gives an empty text and fails.
  EXPECT_EQ(context_of["TevSenderIndiv"], "#1 ") << "a's number";
  EXPECT_EQ(context_of["TevLock"], "#2 ") << "b's number, refused or not";
  EXPECT_EQ(context_of["! TevLock"], "#2 ");
  EXPECT_EQ(context_of["TevCheckAuthentication"], "- ") << "no context, and a 'no' is no failure";
  EXPECT_EQ(context_of["TevOpenEx"], "#1 #2 #3 ") << "the open's line has its new number";
  const std::string text = ReadFile(path);
  EXPECT_NE(text.find(", {line type 1, \"0301234s11\"}, {"), std::string::npos)
      << "the destination as the caller passed it:\n" << text;
  TevClose(again);
}

// Each case is refused for its content, and the moment must point to the place, counted from 1: in
// "0123 45X6" the second address is "45X6" and its third character is the X.
TEST_F(TraceTest, ARefusalSaysWhyAndWhere) {
  struct Case {
    const char* shows;
    std::function<int32_t(TevHandle)> call;
    int32_t answer;
    std::string moment;
  } cases[] = {
      {"a character that no dial list takes", [](TevHandle h) { return TevSender(h, 2, "0123 45X6"); },
       TEV_ERR_DESTINATION, "list refused, address 2, character 3 'X': a character that no dial list takes"},
      {"more addresses than the count", [](TevHandle h) { return TevSender(h, 1, "0123 456"); }, TEV_ERR_DESTINATION,
       "list refused: it holds 2 addresses, count says 1"},
      {"a count above the printer's", [](TevHandle h) { return TevSender(h, 501, "0123"); }, TEV_ERR_PARAM,
       "count 501 refused: the printer takes at most 500 destinations"},
      {"a dial-string fault of the library, counted from 1",
       [](TevHandle h) {
         // The X is the fifth character when counted from 1, and that is the number the moment
         // must show; counted from 0 it would be 4.
         TevDestination d = {1, "0123X45"};
         TevRecipientNames n = {};
         return TevSenderIndiv(h, &d, &n);
       },
       TEV_ERR_PARAM, "destination refused: dial string FAX_INVALID_DATA at character 5: "},
  };
  for (const Case& c : cases) {
    NewMachine();
    TevHandle h = OpenFax(5);
    const std::string path = TraceToFile();  // after the open: the context is numbered when first seen
    EXPECT_EQ(c.call(h), c.answer) << c.shows;
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("  | " + c.moment), std::string::npos) << c.shows << ":\n" << text;
    // The mark stands between the context's number and the call's name, so this finds the failed
    // call's own line.
    EXPECT_TRUE(std::regex_search(text, std::regex("#\\d+ ! Tev"))) << c.shows << ": marked failed\n" << text;
  }
}

TEST_F(TraceTest, ANullListIsAProbeAndNoFailure) {
  TevHandle h = OpenFax(5);
  const std::string path = TraceToFile();
  // 600 is above the 500 destinations that the count is checked against elsewhere, and the answer
  // is TEV_ERR_PARAM as for a real refusal. With a null list, though, the line must carry no "! "
  // and must say that it was a probe.
  EXPECT_EQ(TevSender(h, 600, nullptr), TEV_ERR_PARAM);
  const std::string text = ReadFile(path);
  EXPECT_TRUE(std::regex_search(text, std::regex("#\\d+ TevSender\\("))) << "not marked failed:\n" << text;
  EXPECT_NE(text.find(", 600, null) = TEV_ERR_PARAM (2) (a probe: nothing was set) in "), std::string::npos) << text;
}

TEST_F(TraceTest, AStoppedWriterCostsAProcessOneWaitAndNoLineGoesUncounted) {
  const std::string path = TraceToFile();
  // Writes the header and a first line while the file is still free, so the lines dropped later
  // are those of the 20 calls alone.
  TevCheckPrinterDriver("first");
  char shared[64];
  // The name is derived from the file's path, so holding it stops the writers of this one file.
  tev::contract::TraceSharedName(path.c_str(), shared);
  sim::HoldTraceFile(shared, true);
  for (int i = 0; i < 20; ++i) TevCheckPrinterDriver(nullptr);  // a call of one line, no moment
  // The first of the 20 calls waits until its time runs out; the other 19 drop their lines without
  // waiting, so a stopped writer does not delay each call anew.
  EXPECT_EQ(sim::TraceWaitsRunOut(shared), 1) << "one wait, then no more while it is held";
  sim::HoldTraceFile(shared, false);
  TevCheckPrinterDriver("after");
  const std::string text = ReadFile(path);
  EXPECT_EQ(text.find("TevCheckPrinterDriver(null)"), std::string::npos);
  EXPECT_NE(text.find("TevCheckPrinterDriver(\"after\") = 0 in "), std::string::npos) << text;
  // The first line that gets through carries the count: 20 calls of one line each, none of them
  // written late.
  EXPECT_NE(text.find("  [20 lines dropped before this one]"), std::string::npos) << text;
}

// The setting names a file in each case, so a missing file shows that the word in the environment,
// or the byte that is no character, kept the trace off. The last case shows that the same setting
// works without them.
TEST_F(TraceTest, TheSwitchIsOffInAnyCaseAndRefusesWhatIsNoAnsiText) {
  struct Case {
    const char* shows;
    std::string environment;  // empty: none
    std::string setting;
    bool traced;
  } cases[] = {
      {"OFF", "OFF", "by-setting.txt", false},
      {"Off", "Off", "by-setting.txt", false},
      {"a setting with a byte that is no character of the code page", "", "by-\x81-setting.txt", false},
      {"the setting", "", "by-setting.txt", true},
  };
  for (const Case& c : cases) {
    NewMachine();
    const std::string file = sim::TempDir() + "/" + c.setting;
    sim::SetRegString(tev::contract::kTraceSettingKey, tev::contract::kTraceSettingValue, file);
    if (!c.environment.empty()) sim::SetEnv(tev::contract::kTraceEnvironment, c.environment);
    tev::trace::testing::RecheckNow();
    TevCheckPrinterDriver("x");
    struct stat st;
    EXPECT_EQ(::stat(file.c_str(), &st) == 0, c.traced) << c.shows;
    // The second half of the condition is needed for the cases without a variable: there the path
    // is the temporary folder itself, which does exist.
    EXPECT_NE(::stat((sim::TempDir() + "/" + c.environment).c_str(), &st) == 0 && !c.environment.empty(), true)
        << c.shows << ": no file named after the word";
    // The last two cases set no variable and depend on there being none, so the word of this case
    // is taken away again.
    sim::SetEnv(tev::contract::kTraceEnvironment, std::nullopt);
  }
}

}  // namespace

namespace {

TEST_F(TraceTest, AnAbsentOptionalLibraryIsSaidOncePerProcessNotPerJob) {
  const std::string path = TraceToFile();
  Job("First");
  Job("Second");
  const std::string text = ReadFile(path);
  // Counts the lines that name the library over both jobs. None at all is accepted, and then there
  // is no wording to check.
  size_t said = 0;
  for (const std::string& line : Lines(text)) said += line.find("NTFYINF.DLL") != std::string::npos;
  // Once in this process: an earlier test of the same program may have said it.
  EXPECT_LE(said, 1u) << text;
  if (said) EXPECT_NE(text.find("not found (error 126): optional, jobs go on without it"), std::string::npos) << text;
}

}  // namespace
