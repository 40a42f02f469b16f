// The support trace on the simulated platform: what a job's trace holds,
// what it never holds, and that it changes no call.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "contract/objects.h"
#include "contract/trace_setting.h"
#include "platform/os.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"
#include "support/trace_file.h"
#include "trace/call.h"
#include "trace/trace.h"
#include "trace/trace_testing.h"

namespace {

using namespace tevtest;
namespace sim = tev::sim;

constexpr char kPassword[] = "s3cret-pw";
constexpr char kPin[] = "4711";
constexpr char kBoxPassword[] = "9876";

class TraceTest : public SimTest {
 protected:
  void TearDown() override {
    TraceOff();
    tev::trace::testing::SetFileLimit(tev::contract::kTraceFileLimit);
    SimTest::TearDown();
  }

  // A printer that takes authentication and a PIN, and a whole job on it
  // with every secret set; the answers in order.
  std::vector<int32_t> Job(const std::string& printer = "Office Fax") {
    AddFaxPrinter(5, printer);
    sim::SetPrinterDword(printer, "SecureFlag", 5);
    std::vector<int32_t> answers;
    TevHandle h = TevOpenEx(printer.c_str());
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
    answers.push_back(TevLock(h));
    answers.push_back(TevUnlock(h));
    answers.push_back(TevClose(h));
    return answers;
  }
};

// The calls' lines, without their stamps and durations.
std::vector<std::string> CallsOf(const std::string& text) {
  std::vector<std::string> calls;
  for (const std::string& line : Lines(text)) {
    std::string rest = AfterStamp(line);
    if (rest.starts_with("  | ")) continue;
    calls.push_back(rest.substr(0, rest.rfind(" in ")));
  }
  return calls;
}

TEST_F(TraceTest, AJobsTraceHoldsEachCallWithItsAnswerAndTheMomentsUnderIt) {
  const std::string path = TraceToFile();
  Job();
  const std::string text = ReadFile(path);
  std::vector<std::string> calls = CallsOf(text);
  ASSERT_EQ(calls.size(), 10u) << text;
  const std::string h = calls[0].substr(calls[0].rfind(" = ") + 3);
  const std::vector<std::string> expected = {
      "TevOpenEx(\"Office Fax\") = " + h,
      "TevResolution(" + h + ", 2) = TEV_OK (0)",
      "TevSender(" + h + ", 1, \"0123456789\") = TEV_OK (0)",
      "TevSetAuthInfo(" + h + ", \"ann\", (set, 9 characters)) = TEV_OK (0)",
      "TevSetPincode(" + h + ", (set, 4 characters)) = TEV_OK (0)",
      "TevDocumentBox(" + h + ", {user \"ann\", document \"report\", password (set, 4 characters)}) = TEV_OK (0)",
      "TevLock(" + h + ") = TEV_OK (0)",
      "TevLock(" + h + ") = TEV_ERR_LOCKED (10), reason 1247: this context holds the lock",
      "TevUnlock(" + h + ") = TEV_OK (0)",
      "TevClose(" + h + ") = TEV_OK (0)",
  };
  EXPECT_EQ(calls, expected) << text;

  // The moments sit under the call that caused them.
  std::vector<std::string> lines = Lines(text);
  auto after = [&](const std::string& call, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
      if (AfterStamp(lines[i]).starts_with(call)) return i;
    return lines.size();
  };
  auto moments_of = [&](size_t call) {
    std::vector<std::string> m;
    for (size_t i = call + 1; i < lines.size() && AfterStamp(lines[i]).starts_with("  | "); ++i)
      m.push_back(AfterStamp(lines[i]).substr(4));
    return m;
  };
  const size_t lock = after("TevLock(");
  std::vector<std::string> m = moments_of(lock);
  auto has = [&](const std::vector<std::string>& in, const std::string& prefix) {
    return std::any_of(in.begin(), in.end(), [&](const std::string& s) { return s.starts_with(prefix); });
  };
  EXPECT_TRUE(has(m, "ticket published: mapping \"kov")) << text;
  EXPECT_TRUE(has(m, "store \"Office Fax\" FaxSettings = ")) << text;
  EXPECT_TRUE(has(m, "store \"Office Fax\" TaskName = ")) << text;
  EXPECT_TRUE(has(m, "store \"Office Fax\" Lock = ")) << text;
  EXPECT_TRUE(has(moments_of(after("TevLock(", lock + 1)), "lock refused: \"Lock\" names 0x")) << text;
  std::vector<std::string> unlock = moments_of(after("TevUnlock("));
  EXPECT_TRUE(has(unlock, "store \"Office Fax\" Lock = 0")) << text;
  EXPECT_TRUE(has(unlock, "store \"Office Fax\" FaxSettings = 0")) << text;
  EXPECT_TRUE(has(moments_of(after("TevClose(")), "store \"Office Fax\" OpenCount = 0")) << text;
}

TEST_F(TraceTest, SecretsNeverReachTheFile) {
  const std::string path = TraceToFile();
  Job();
  const std::string text = ReadFile(path);
  ASSERT_FALSE(text.empty());
  for (const char* secret : {kPassword, kPin, kBoxPassword})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in:\n" << text;
}

TEST_F(TraceTest, TheTraceChangesNoAnswerAndNoSystemCall) {
  TraceOff();
  sim::ResetCallCount();
  const std::vector<int32_t> off = Job("Off");
  const int calls_off = sim::CallCount();

  NewMachine();
  const std::string path = TraceToFile();
  sim::ResetCallCount();
  const std::vector<int32_t> on = Job("Off");
  EXPECT_EQ(on, off);
  EXPECT_EQ(sim::CallCount(), calls_off) << "the trace made failable system calls";
  EXPECT_FALSE(ReadFile(path).empty());

  // A file that cannot be written: the same answers, and the lines dropped
  // are counted on the first one that can be written again.
  NewMachine();
  const std::string folder = sim::TempDir() + "/no-such-folder";
  sim::SetEnv(tev::contract::kTraceEnvironment, folder + "/trace.txt");
  tev::trace::testing::RecheckNow();
  EXPECT_EQ(Job("Off"), off);
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  EXPECT_EQ(TevCheckPrinterDriver("Off"), 1);
  const std::vector<std::string> lines = Lines(ReadFile(folder + "/trace.txt"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("TevCheckPrinterDriver(\"Off\") = 1 in "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("lines dropped before this one]"), std::string::npos) << lines[0];
}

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
    auto path_of = [](const std::string& name) {
      return name.empty() || name == "off" ? name : sim::TempDir() + "/" + name;
    };
    if (c.setting) sim::SetRegString(tev::contract::kTraceSettingKey, tev::contract::kTraceSettingValue, path_of(c.setting));
    if (c.environment) sim::SetEnv(tev::contract::kTraceEnvironment, path_of(c.environment));
    tev::trace::testing::RecheckNow();
    EXPECT_EQ(TevCheckPrinterDriver("none"), 0) << c.shows;
    struct stat st;
    EXPECT_EQ(::stat(path_of("by-setting.txt").c_str(), &st) == 0, c.written == kSettingsFile) << c.shows;
    EXPECT_EQ(::stat(path_of("by-environment.txt").c_str(), &st) == 0, c.written == kEnvironmentsFile) << c.shows;
  }
}

TEST_F(TraceTest, AFullFileBecomesTheOlderOneAndANewOneBegins) {
  const std::string path = TraceToFile();
  tev::trace::testing::SetFileLimit(1000);
  for (int i = 0; i < 40; ++i) TevCheckPrinterDriver(nullptr);  // a call of one line, no moment
  const std::string older = ReadFile(path + tev::contract::kTraceOlderSuffix);
  const std::string current = ReadFile(path);
  EXPECT_GE(older.size(), 1000u);
  EXPECT_LT(older.size(), 1200u) << "the older file holds one generation only";
  EXPECT_LT(current.size(), 1000u);
  for (const std::string& line : Lines(older + current)) EXPECT_TRUE(line.find("TevCheckPrinterDriver(") != std::string::npos) << line;
}

// A name as the trace writes it: backslashes doubled.
std::string Escaped(const std::string& name) {
  std::string out;
  for (char c : name) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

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
    c.arrange("Office Fax");
    EXPECT_EQ(TevLock(h), c.answer) << c.shows;
    sim::ClearFaults();
    const std::string text = ReadFile(path);
    const size_t lock = text.find("TevLock(");
    ASSERT_NE(lock, std::string::npos) << c.shows;
    EXPECT_NE(text.find("  | " + c.moment, lock), std::string::npos) << c.shows << ":\n" << text;
    EXPECT_NE(text.find(c.reason + " in ", lock), std::string::npos) << c.shows << ":\n" << text;
  }
  check_leaks_ = false;
}

TEST_F(TraceTest, ARefusedOpenOrDriverCheckSaysWhy) {
  const std::string driver = tevtest::DriverNameOfRow(0);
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
    const std::string moment = c.moment(Escaped(std::string(dir) + "tevdrivers.txt"));
    const std::string path = TraceToFile();
    c.arrange();
    EXPECT_EQ(TevOpenEx(c.printer), nullptr) << c.shows;
    EXPECT_EQ(TevCheckPrinterDriver(c.printer), 0) << c.shows;
    sim::ClearFaults();
    const std::string text = ReadFile(path);
    const size_t open = text.find("TevOpenEx("), check = text.find("TevCheckPrinterDriver(");
    ASSERT_TRUE(open != std::string::npos && check != std::string::npos && open < check) << c.shows << ":\n" << text;
    EXPECT_NE(text.substr(open, check - open).find(moment), std::string::npos) << c.shows << ":\n" << text;
    EXPECT_NE(text.find(moment, check), std::string::npos) << c.shows << ":\n" << text;
  }
}

// How one argument is written.
std::string Written(const std::function<void(tev::trace::Line&)>& put) {
  char buf[512];
  tev::trace::Line line(buf, sizeof buf);
  put(line);
  return std::string(line.data(), line.size());
}

TEST(TraceLine, ArgumentsAreWrittenReadably) {
  using tev::trace::Line;
  const std::string long_text(300, 'x');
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

  char small[16];
  Line cut(small, sizeof small);
  cut.Add("a line much longer than its room");
  cut.End();
  EXPECT_EQ(std::string(cut.data(), cut.size()), "a line much lon\n") << "cut, and still one whole line";
}

TEST_F(TraceTest, HooksKeepTheCallersLastError) {
  const std::string path = TraceToFile();
  TevCheckPrinterDriver(nullptr);  // the call that looks at the setting, a line of its own
  const std::function<void()> hooks[] = {
      [] { tev::trace::Note("a moment"); },
      [] { tev::trace::StoreWritten("p", "Lock", tev::os::kRegDword, "\1\0\0\0", 4, false); },
      [] { tev::trace::LibraryLoad("C:\\x.dll", nullptr); },
      [] { tev::trace::CommitFailed("why"); },
      [] { tev::trace::FtpExchange("PASS pw\r\n", 230, "230 ok\r\n"); },
      [] { tev::trace::SharedWaitFailed("Local\\m", 5000, tev::os::kErrorWaitTimeout); },
      [] { tev::trace::SharedMutexAbandoned("Local\\m"); },
      [] { tev::trace::TicketPublished("kov1.tmp", 262144, 1, 0); },
      [] { tev::trace::PrinterNotOpened("p", 1801); },
      [] { tev::trace::DriverNotMatched("p", nullptr, nullptr, nullptr); },
  };
  for (const auto& hook : hooks) {
    tev::os::SetLastError(tev::os::kErrorModNotFound);
    hook();
    EXPECT_EQ(tev::os::LastError(), tev::os::kErrorModNotFound);
  }
  EXPECT_EQ(Lines(ReadFile(path)).size(), 1u + std::size(hooks)) << "each hook wrote its line";
}

}  // namespace
