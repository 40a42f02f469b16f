// TevGetSendResult against real devices on loopback: pyftpdlib for the
// ordinary dialogue, the suite's scripted server for everything a real
// server will not do. Every test ends with no socket open and the socket
// layer stopped.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <optional>
#include <cstring>
#include <string>
#include <vector>

#include "../../ftp/result_file.h"
#include "../../ftp/script_text.h"
#include "contract/store_contract.h"
#include "ftp/ftp_client.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_net.h"
#include "servers.h"
#include "support/fixture.h"
#include "support/trace_file.h"

namespace {

namespace net = tev::sim::net;
using ftptest::Describe;
using ftptest::Dribble;
using ftptest::EveryReplyMultiLine;
using ftptest::Hex;
using ftptest::KnownResultFile;
using ftptest::KnownSendResult;
using ftptest::LongInnerLine;
using ftptest::LongReply;
using ftptest::MultiLine;
using ftptest::Record;
using ftptest::Transcript;

// For the cases that wait for a device that stays silent.
constexpr tev::ftp::FtpTimeouts kShortTimeouts = {2000, 1000, 1000};
using tev::contract::kSettingsKey;
constexpr char kHost[] = "127.0.0.1";

// What a caller had in its record before the call.
SendResult Untouched() {
  SendResult r;
  // Fills each byte with a pattern, so that any field the library writes stands out. Status then
  // gets a number of its own that none of the expected results uses.
  std::memset(&r, 0x5A, sizeof r);
  r.Status = 4711;
  return r;
}

// Works on a copy. Together with Untouched() it builds the record expected after a failure, where
// Status alone may differ.
SendResult WithStatus(SendResult r, int32_t status) {
  r.Status = status;
  return r;
}

// Compares whole commands including their line end, which the transcript spells out as the
// characters \r\n.
bool Saw(const Transcript& t, const std::string& command) {
  return std::find(t.commands.begin(), t.commands.end(), command) != t.commands.end();
}

// Looks at the start of the command only, for checks that a step was never reached, whatever its
// argument would have been.
bool SawVerb(const Transcript& t, const std::string& verb) {
  return std::any_of(t.commands.begin(), t.commands.end(), [&](const std::string& c) { return c.starts_with(verb); });
}

// Puts each entry on a line of its own for failure messages; an empty list gives an empty text.
std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += "\n  " + l;
  return s;
}

// Holds the two devices that all tests of the suite share and ties the simulated socket layer to
// them. A test picks a device with Script or UseRealDevice, which points the ftp service entry at
// its port, then calls ExpectFetch and may read the device's log. SetUp and TearDown put the
// socket layer and the time-outs back, since both outlast a single test.
class FetchTest : public tevtest::SimTest {
 protected:
  static void SetUpTestSuite() {
    real_ = new ftptest::RealDevice;
    scripted_ = new ftptest::ScriptedDevice;
    error_.clear();
    // The scripted device is started only if the real one came up, so error_ keeps the first
    // failure. Nothing is reported here; SetUp fails each test with that text.
    if (real_->Start("mobrilt", &error_)) scripted_->Start(&error_);
  }
  static void TearDownTestSuite() {
    delete real_;
    delete scripted_;
    real_ = nullptr;
    scripted_ = nullptr;
  }

  void SetUp() override {
    // The base class goes first because it prepares the simulated machine that the rest relies on,
    // and TearDown undoes this in the opposite order.
    SimTest::SetUp();
    net::Reset();
    tev::ftp::SetFtpTimeouts(tev::ftp::kDefaultFtpTimeouts);
    ASSERT_TRUE(error_.empty()) << error_;
  }
  void TearDown() override {
    // The counts must be read before the Reset below, which clears the socket layer for the next
    // test.
    EXPECT_EQ(net::LiveSockets(), 0) << "a socket was left open";
    EXPECT_EQ(net::LiveStarts(), 0) << "the socket layer was left started";
    net::Reset();
    tev::ftp::SetFtpTimeouts(tev::ftp::kDefaultFtpTimeouts);
    SimTest::TearDown();
  }

  // The scripted device, serving the known result file, with these script lines.
  void Script(std::vector<std::string> lines) {
    // The file line goes in front, so each script serves the known result file unless its own
    // lines change the behaviour.
    lines.insert(lines.begin(), "file " + Hex(KnownResultFile()));
    // A failed ASSERT leaves only this helper, not the test. That is why callers wrap Script in
    // ASSERT_NO_FATAL_FAILURE: otherwise they would go on with the previous script.
    ASSERT_TRUE(scripted_->SetScript(lines)) << "script refused:" << Joined(lines);
    net::SetFtpServicePort(scripted_->port());
  }
  void UseRealDevice() {
    // The real server runs for the whole suite, so its log is emptied to keep the commands of
    // earlier tests out of the counts.
    real_->ClearLog();
    net::SetFtpServicePort(real_->port());
  }

  // One fetch; checks the result code and the record: the known record on
  // success, only Status changed on failure.
  void ExpectFetch(const char* host, const char* file, int32_t status, const SendResult& on_success,
                   const std::string& shows) {
    // Starts from the filled record, so that a failure which writes more than Status is caught by
    // the comparison below.
    SendResult r = Untouched();
    int32_t rc = TevGetSendResult(host, file, &r);
    if (status == 0) {
      EXPECT_EQ(rc, TEV_OK) << shows << ": Status " << r.Status;
      // The comparison uses the described text and not the raw bytes, so a mismatch shows up
      // readably.
      EXPECT_EQ(Describe(r), Describe(on_success)) << shows;
    } else {
      EXPECT_EQ(rc, TEV_ERR_UNAVAILABLE) << shows;
      EXPECT_EQ(Describe(r), Describe(WithStatus(Untouched(), status))) << shows;
    }
  }

  static inline ftptest::RealDevice* real_ = nullptr;
  static inline ftptest::ScriptedDevice* scripted_ = nullptr;
  // Shared by the suite and filled at most once. Empty means that both devices are running.
  static inline std::string error_;
};

// ---- Arguments and the socket layer --------------------------------------------

TEST_F(FetchTest, NullArgumentsAreRefusedBeforeAnySocket) {
  SendResult r = Untouched();
  struct Case {
    const char* host;
    const char* file;
    SendResult* result;
  };
  // Each row leaves out one argument and keeps the other two valid, so a missing check cannot hide
  // behind another one.
  const Case cases[] = {{nullptr, "r.dat", &r}, {kHost, nullptr, &r}, {kHost, "r.dat", nullptr}};
  for (const Case& c : cases) EXPECT_EQ(TevGetSendResult(c.host, c.file, c.result), TEV_ERR_PARAM);
  EXPECT_EQ(Describe(r), Describe(Untouched()));
  EXPECT_EQ(net::SocketsOpened(), 0);
}

TEST_F(FetchTest, FileNamesThatCouldChangeTheDialogueNeverReachTheDevice) {
  // The device is made ready although it should hear nothing. Had the fetch tried to reach it, the
  // session would show up in its log.
  ASSERT_NO_FATAL_FAILURE(Script({}));
  // The limit comes from the whole command: "RETR " with 5 characters, a name of 92 and CR LF make
  // 99, which still fits. One character more does not, and the name is refused rather than cut.
  const std::string refused[] = {
      "r0001.dat\r\nDELE r0001.dat",  // would be a second command
      "r0001.dat\nDELE r0001.dat",
      "r0001.dat\rDELE r0001.dat",
      "r\t1.dat",
      "r\x7f" "1.dat",
      std::string(93, 'n'),  // does not fit in the command
      std::string(4000, 'n'),
  };
  for (const std::string& name : refused) {
    SendResult r = Untouched();
    EXPECT_EQ(TevGetSendResult(kHost, name.c_str(), &r), TEV_ERR_PARAM) << name.size() << " chars";
    // A bad name counts as a wrong argument, so the record stays as it was, Status included.
    EXPECT_EQ(Describe(r), Describe(Untouched()));
  }
  EXPECT_EQ(net::SocketsOpened(), 0);
  EXPECT_EQ(net::LiveStarts(), 0);
  EXPECT_EQ(scripted_->Log().sessions, 0) << "the device was contacted";

  // The longest name that fits goes out whole, in one command.
  const std::string longest(92, 'n');
  // The counterpart to the refusals: at exactly 92 characters the fetch must succeed, which shows
  // that the limit is not set too low.
  ExpectFetch(kHost, longest.c_str(), 0, KnownSendResult(), "92-character name");
  Transcript t = scripted_->Log();
  EXPECT_TRUE(Saw(t, "RETR " + longest + "\\r\\n")) << Joined(t.commands);
}

TEST_F(FetchTest, SocketLayerThatCannotStartOrGrantsAnotherVersion) {
  struct Case {
    const char* shows;
    bool fail_start;
    // The low byte is the major version and the high byte the minor one: 0x0001 is 1.0, 0x0101 is
    // 1.1 and 0x0202 is 2.2. The first case grants 1.1 so that the failing start is its sole
    // fault.
    uint16_t granted;
  };
  const Case cases[] = {
      {"the layer does not start", true, 0x0101},
      {"version 2.2 granted", false, 0x0202},
      {"version 1.0 granted", false, 0x0001},
  };
  for (const Case& c : cases) {
    // Clears the counters and the failure of the previous case; the settings of this case have to
    // follow it.
    net::Reset();
    if (c.fail_start) net::FailNth(net::NetOp::Start, 1);
    net::SetGrantedVersion(c.granted);
    SendResult r = Untouched();
    EXPECT_EQ(TevGetSendResult(kHost, "r.dat", &r), TEV_ERR_UNAVAILABLE) << c.shows;
    // Differs from every later failure: a fetch that never got a socket layer has no step to
    // report, so the record stays untouched.
    EXPECT_EQ(Describe(r), Describe(Untouched())) << c.shows << ": not even Status is written";
    EXPECT_EQ(net::SocketsOpened(), 0) << c.shows;
    EXPECT_EQ(net::LiveStarts(), 0) << c.shows << ": a started layer is stopped again";
  }
}

// ---- A real FTP server -------------------------------------------------------------

TEST_F(FetchTest, RealServerDeliversTheFileWithExactlyTheSixCommands) {
  UseRealDevice();
  real_->WriteResultFile("r0001.dat", KnownResultFile());
  ExpectFetch(kHost, "r0001.dat", 0, KnownSendResult(), "known file");

  std::vector<std::string> log = real_->Log();
  // Stops the test when a command is missing, because the lines below index into the log. The
  // exact number also shows that no QUIT is sent.
  ASSERT_EQ(log.size(), 6u) << Joined(log);
  EXPECT_EQ(log[0], "USER printctrl");
  // This server masks the password in its log. What is really sent is checked with the scripted
  // device.
  EXPECT_EQ(log[1], "PASS ****");
  EXPECT_EQ(log[2], "CWD /printer/teldoc_rslt");
  EXPECT_EQ(log[3], "TYPE I");
  // The last two numbers are left open because the system picks the port. They hold its high and
  // low byte: port 50000 would be sent as 195,80, since 195 * 256 + 80 = 50000.
  EXPECT_TRUE(log[4].starts_with("PORT 127,0,0,1,")) << log[4];
  EXPECT_EQ(log[5], "RETR r0001.dat");
}

TEST_F(FetchTest, TheTraceShowsTheDialogueButNeverThePassword) {
  UseRealDevice();
  real_->WriteResultFile("r0001.dat", KnownResultFile());
  // The trace must be switched on before the fetch, and it is switched off again before the first
  // ASSERT, so that a failing check cannot leave it running for other tests.
  const std::string path = tevtest::TraceToFile();
  ExpectFetch(kHost, "r0001.dat", 0, KnownSendResult(), "known file");
  const std::string text = tevtest::ReadFile(path);
  tevtest::TraceOff();
  std::vector<std::string> moments;
  // Picks out the ftp lines and cuts the 8 characters of "  | ftp ", so that the entries below
  // start with the command itself.
  for (const std::string& line : tevtest::Lines(text))
    if (std::string rest = tevtest::AfterStamp(line); rest.starts_with("  | ftp ")) moments.push_back(rest.substr(8));
  // The greeting and the six commands, each with its reply. RETR is therefore the entry with index
  // 6.
  ASSERT_EQ(moments.size(), 7u) << text;
  EXPECT_TRUE(moments[0].starts_with("greeting -> 220 ")) << moments[0];
  EXPECT_TRUE(moments[1].starts_with("\"USER printctrl\" -> 331 ")) << moments[1];
  // The code of the reply is kept but its words are dropped, because a device might repeat the
  // password in them.
  EXPECT_EQ(moments[2], "PASS (its argument is a secret) -> 230 (the reply's words are not written: they may repeat the secret)");
  EXPECT_TRUE(moments[6].starts_with("\"RETR r0001.dat\" -> 125 ")) << moments[6];
  // Searches the whole trace and not just the ftp lines, as the password could also slip out
  // elsewhere.
  EXPECT_EQ(text.find("mobrilt"), std::string::npos) << text;
  EXPECT_NE(text.find("TevGetSendResult(\"127.0.0.1\", \"r0001.dat\", -> {status 0,"), std::string::npos) << text;
}

// Whatever a device says back, the reply to a command that carries a
// secret shows only its code; a command the table does not know is taken to
// carry one.
TEST_F(FetchTest, AReplyThatRepeatsTheSecretIsNotWritten) {
  constexpr char kPassword[] = "Ftp$ecretPW9";
  tev::sim::SetRegString(kSettingsKey, tev::contract::kValueResultFtpPassword, kPassword);
  // Goes through the library's own command table, so a secret command added there later is covered
  // without changing this test.
  for (const tev::ftp::Command& command : tev::ftp::kCommands) {
    if (!command.carries_secret) continue;
    // The device answers the command with a refusal that contains the password, which is the text
    // that must not reach the trace.
    ASSERT_NO_FATAL_FAILURE(Script({std::string("reply ") + command.verb + " 530 login refused for " + kPassword + "\\r\\n"}));
    const std::string path = tevtest::TraceToFile();
    SendResult r = Untouched();
    // The result is ignored on purpose: the login is refused in any case, and what counts is the
    // trace.
    TevGetSendResult(kHost, "r0001.dat", &r);
    const std::string text = tevtest::ReadFile(path);
    tevtest::TraceOff();
    EXPECT_NE(text.find(std::string("ftp ") + command.verb + " (its argument is a secret) -> 530 (the reply's"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find(kPassword), std::string::npos) << command.verb << ":\n" << text;
  }
  // XPWD is a verb that the table lacks, and it is treated as secret. USER is in the table and
  // marked as harmless, so its text may be shown.
  EXPECT_TRUE(tev::ftp::CarriesSecret("XPWD secret\r\n"));
  EXPECT_FALSE(tev::ftp::CarriesSecret("USER printctrl\r\n"));
}

// A fetch that cannot reach its device says in the trace where and why it
// stopped, and the status that the caller's record got.
TEST_F(FetchTest, TheTraceNamesTheStepAndTheSystemsErrorOfAnUnreachableDevice) {
  // A port that is bound and not listening refuses every connection.
  const int held = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof sa;
  // The address has port 0, so the system chooses a free one. getsockname then reads it back for
  // the service entry and the expected message.
  ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr*>(&sa), &len), 0);
  const uint16_t port = ntohs(sa.sin_port);
  // The socket stays bound until the loop is over. If it were closed sooner, another program could
  // start listening on this port and the connection would succeed.
  net::SetFtpServicePort(port);
  struct Case {
    const char* host;
    std::string moment;
  } cases[] = {
      {"no-such-device", "fetch stopped: the device's name was not looked up (error 11001, host not found)"},
      {kHost, "fetch stopped: no connection to 127.0.0.1 port " + std::to_string(port) +
                  " (error 10061, connection refused)"},
      {"1.2.3", "fetch stopped: the host is neither a name nor a dotted IPv4 address"},
  };
  // The three hosts stop the fetch at three different points: at the lookup, at the connect, and
  // before either one because the text is not a usable address. All of them give status 100, and
  // the trace is what tells them apart.
  for (const Case& c : cases) {
    const std::string path = tevtest::TraceToFile();
    // The empty record stands for a success that is not expected; with status 100 the helper does
    // not look at it.
    ExpectFetch(c.host, "r0001.dat", 100, {}, c.host);
    const std::string text = tevtest::ReadFile(path);
    tevtest::TraceOff();
    EXPECT_NE(text.find("  | " + c.moment), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("! TevGetSendResult(\"") + c.host + "\", \"r0001.dat\", -> {status 100}) = TEV_ERR_UNAVAILABLE (-1)"),
              std::string::npos)
        << text;
  }
  ::close(held);
}

TEST_F(FetchTest, RealServerFiles) {
  std::vector<uint8_t> large = KnownResultFile();
  // The known file padded to 70000 bytes. The record must be the same as for the short version, so
  // whatever follows the mapped bytes has no influence.
  large.resize(70000, 0x33);
  const std::vector<uint8_t> known = KnownResultFile();
  // A file too short for the record is still a success and gives zeros. That differs from a data
  // connection that brings no bytes at all, which ends with 102.
  const std::vector<uint8_t> ten(known.begin(), known.begin() + 10);
  struct Case {
    const char* shows;
    const char* name;
    std::vector<uint8_t> bytes;  // empty: no such file
    int32_t status;
    SendResult expected;
  };
  const Case cases[] = {
      {"a 10-byte file gives zeros", "short.dat", ten, 0, Record(0, 0, 0, 0, 0, "")},
      {"a file larger than the data buffer", "large.dat", large, 0, KnownSendResult()},
      {"a missing file", "missing.dat", {}, 102, {}},
  };
  UseRealDevice();
  for (const Case& c : cases) {
    // An empty list means that the file is not put on the server, which then answers that it is
    // missing.
    if (!c.bytes.empty()) real_->WriteResultFile(c.name, c.bytes);
    ExpectFetch(kHost, c.name, c.status, c.expected, c.shows);
  }
}

TEST_F(FetchTest, RealServerChecksThePasswordSetting) {
  struct Case {
    const char* shows;
    const char* password;  // null: not set
    int32_t status;
  };
  const Case cases[] = {
      {"not set: the default", nullptr, 0},
      {"set to the device's password", "mobrilt", 0},
      {"set to another password", "wrong", 101},
  };
  UseRealDevice();
  real_->WriteResultFile("r0002.dat", KnownResultFile());
  for (const Case& c : cases) {
    // The cases share one machine, so the value of the case before must go first; otherwise "not
    // set" could not be tested after another case.
    tev::sim::DeleteRegValue(kSettingsKey, tev::contract::kValueResultFtpPassword);
    if (c.password) tev::sim::SetRegString(kSettingsKey, tev::contract::kValueResultFtpPassword, c.password);
    ExpectFetch(kHost, "r0002.dat", c.status, KnownSendResult(), c.shows);
  }
}

// ---- The scripted device -------------------------------------------------------------

TEST_F(FetchTest, DialogueIsTheSixCommandsAndThePortLineNamesTheListener) {
  ASSERT_NO_FATAL_FAILURE(Script({}));
  ExpectFetch(kHost, "r0001.dat", 0, KnownSendResult(), "ordinary device");
  Transcript t = scripted_->Log();
  EXPECT_EQ(t.sessions, 1);
  // The indices below need all six entries, and a seventh command would be as wrong as a missing
  // one.
  ASSERT_EQ(t.commands.size(), 6u) << Joined(t.commands);
  EXPECT_EQ(t.commands[0], "USER printctrl\\r\\n");
  EXPECT_EQ(t.commands[1], "PASS mobrilt\\r\\n");
  EXPECT_EQ(t.commands[2], "CWD /printer/teldoc_rslt\\r\\n");
  EXPECT_EQ(t.commands[3], "TYPE I\\r\\n");
  // t.port is what the device itself read from the command, so it can be compared with the line as
  // it was sent.
  EXPECT_EQ(t.commands[4], "PORT " + t.port + "\\r\\n");
  EXPECT_TRUE(t.port.starts_with("127,0,0,1,")) << t.port;
  EXPECT_EQ(t.commands[5], "RETR r0001.dat\\r\\n");
  // The device reached the library at the address and port of that line.
  EXPECT_TRUE(t.data_connected);
  EXPECT_FALSE(tev::sim::KeyExists(kSettingsKey)) << "looking for the password makes no settings key";
}

TEST_F(FetchTest, PasswordComesFromTheSetting) {
  struct Case {
    const char* shows;
    std::optional<std::string> password;
    int32_t status;
    // Compared as a whole command, so a password that was cut or changed on the way would be
    // noticed.
    std::string pass_line;  // empty: no login command is sent at all
  };
  const Case cases[] = {
      {"not set", std::nullopt, 0, "PASS mobrilt\\r\\n"},
      {"set", "s3cret", 0, "PASS s3cret\\r\\n"},
      {"set empty", "", 0, "PASS \\r\\n"},
      {"92 characters fit", std::string(92, 'p'), 0, "PASS " + std::string(92, 'p') + "\\r\\n"},
      {"93 characters do not fit", std::string(93, 'p'), 101, ""},
      {"a CR LF would add a command", "pw\r\nDELE r0001.dat", 101, ""},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Script({}));
    tev::sim::DeleteRegValue(kSettingsKey, tev::contract::kValueResultFtpPassword);
    // An empty password is a setting of its own: it is sent as "PASS " without an argument, and
    // the default does not replace it.
    if (c.password) tev::sim::SetRegString(kSettingsKey, tev::contract::kValueResultFtpPassword, *c.password);
    ExpectFetch(kHost, "r0001.dat", c.status, KnownSendResult(), c.shows);
    Transcript t = scripted_->Log();
    if (c.pass_line.empty()) {
      // Not even USER may have been sent. A password that does not fit (5 + 93 + 2 = 100
      // characters) or that holds a line break is rejected before the login begins, yet the status
      // is that of a failed login, 101.
      EXPECT_TRUE(t.commands.empty()) << c.shows << Joined(t.commands);
    } else {
      EXPECT_TRUE(Saw(t, c.pass_line)) << c.shows << Joined(t.commands);
    }
  }
}

TEST_F(FetchTest, DeviceBehaviours) {
  const std::string long_reply = "greeting 220" + std::string(2045, 'x');  // 2048 bytes, no CR LF
  struct Case {
    const char* shows;
    std::vector<std::string> script;
    // The number tells how far the fetch came: 100 up to and including the greeting, 101 for USER
    // and PASS, 102 for all that follows, and 0 for success. PASS is stricter than the other steps
    // shown: 202 fails it, while 120 as a greeting and 125 after RETR pass for being below 400.
    int32_t status;
    bool waits = false;                 // the device stays silent: short time-outs
    std::vector<std::string> seen = {};      // commands the device must have received
    std::vector<std::string> not_seen = {};  // verbs it must not have received
  };
  const Case cases[] = {
      {"greeting 421: unreachable", {"greeting 421 busy\\r\\n"}, 100, false, {}, {"USER"}},
      {"greeting 120 is below 400", {"greeting 120 ready in a moment\\r\\n"}, 0},
      {"a 2048-byte reply without CR LF ends the reading", {long_reply}, 0},
      {"greeting never comes", {"greeting-silent"}, 100, true, {}, {"USER"}},
      {"USER 530: PASS is not sent", {"reply USER 530 no such user\\r\\n"}, 101, false, {"USER printctrl\\r\\n"}, {"PASS"}},
      {"USER 230 still sends PASS", {"reply USER 230 already in\\r\\n"}, 0, false, {"PASS mobrilt\\r\\n"}},
      {"USER 230, PASS 503", {"reply USER 230 in\\r\\n", "reply PASS 503 bad sequence\\r\\n"}, 101},
      {"PASS 530", {"reply PASS 530 login incorrect\\r\\n"}, 101, false, {}, {"CWD"}},
      {"PASS 202 is not 230", {"reply PASS 202 superfluous\\r\\n"}, 101},
      {"PASS answer never comes", {"silent PASS"}, 101, true, {}, {"CWD"}},
      {"the code is the first three characters", {"reply PASS 2301 welcome\\r\\n"}, 0},
      {"CWD 550", {"reply CWD 550 no such directory\\r\\n"}, 102, false, {}, {"TYPE", "PORT"}},
      {"CWD answer never comes", {"silent CWD"}, 102, true},
      {"device hangs up at CWD", {"hangup CWD"}, 102},
      {"TYPE 504", {"reply TYPE 504 not binary\\r\\n"}, 102, false, {}, {"PORT"}},
      {"PORT 501", {"reply PORT 501 refused\\r\\n"}, 102, false, {}, {"RETR"}},
      {"RETR 550", {"reply RETR 550 no such file\\r\\n"}, 102},
      {"RETR 450", {"reply RETR 450 busy\\r\\n"}, 102},
      {"RETR 125 is below 400", {"reply RETR 125 already open\\r\\n"}, 0},
      {"RETR answer never comes", {"silent RETR"}, 102, true},
      {"data connection never comes", {"no-data"}, 102, true},
      {"data connection without data", {"data-empty"}, 102},
      {"a file in pieces is read up to the mapped bytes", {"chunks 10,20,5,5"}, 0},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Script(c.script));
    // Set for every case, because the short time-outs of a silent device would otherwise stay in
    // force for the next one.
    tev::ftp::SetFtpTimeouts(c.waits ? kShortTimeouts : tev::ftp::kDefaultFtpTimeouts);
    ExpectFetch(kHost, "r0001.dat", c.status, KnownSendResult(), c.shows);
    Transcript t = scripted_->Log();
    for (const auto& s : c.seen) EXPECT_TRUE(Saw(t, s)) << c.shows << ": " << s << " not seen" << Joined(t.commands);
    for (const auto& v : c.not_seen) EXPECT_FALSE(SawVerb(t, v)) << c.shows << ": " << v << " seen" << Joined(t.commands);
    // The client leaves by closing the connection, after a success as well as after a failure.
    EXPECT_FALSE(SawVerb(t, "QUIT")) << c.shows;
    EXPECT_EQ(net::LiveSockets(), 0) << c.shows;
  }
}

TEST_F(FetchTest, MultiLineRepliesInPiecesAreReadToTheirEnd) {
  struct Case {
    const char* shows;
    std::vector<std::string> script;
  };
  const Case cases[] = {
      {"greeting", {"greeting " + MultiLine("220", {"Welcome", "to the device", "Ready"})}},
      {"greeting cut inside its lines", {"greeting 22{pause}0-Wel{pause}come\\r{pause}\\n220 Rea{pause}dy\\r\\n"}},
      {"USER", {"reply USER " + MultiLine("331", {"Password", "required"})}},
      {"PASS", {"reply PASS " + MultiLine("230", {"Welcome", "Logged in"})}},
      {"CWD, lines that look like other codes inside",
       {"reply CWD 250-Messages\\r\\n{pause}226 not ours\\r\\n{pause} 250 indented\\r\\n{pause}250 changed\\r\\n"}},
      {"TYPE", {"reply TYPE " + MultiLine("200", {"Binary", "now"})}},
      {"PORT", {"reply PORT " + MultiLine("200", {"Port", "accepted"})}},
      {"RETR", {"reply RETR " + MultiLine("150", {"Opening", "data connection"})}},
      {"every reply multi-line", EveryReplyMultiLine()},
      {"a greeting of 10 000 bytes", {"greeting " + LongReply("220", 100)}},
      {"a CWD reply of 10 000 bytes", {"reply CWD " + LongReply("250", 100)}},
      {"an inner line longer than the buffer", {"reply CWD " + LongInnerLine("250")}},
      {"a last line longer than the buffer", {"reply PASS 230 " + std::string(3000, 'p') + "\\r\\n"}},
      {"an urgent byte before the greeting", {"urgent-first"}},
  };
  for (const Case& c : cases) {
    // The cases are const, so the script is copied before the pause line is added.
    std::vector<std::string> script = c.script;
    // Each {pause} in a reply lasts 50 milliseconds, which makes the pieces arrive separately. The
    // client then has to join lines over several receives and cannot rely on getting a reply in
    // one go.
    script.push_back("pause 50");
    ASSERT_NO_FATAL_FAILURE(Script(script));
    ExpectFetch(kHost, "r0001.dat", 0, KnownSendResult(), c.shows);
    // Each command went out once, after the whole answer to the one before.
    Transcript t = scripted_->Log();
    // A client that took an inner line for the end would read the rest as the answer to its next
    // command. In the CWD case, "226 not ours" and the indented " 250" must both be passed over
    // until "250 changed" closes the reply.
    ASSERT_EQ(t.commands.size(), 6u) << c.shows << Joined(t.commands);
    EXPECT_EQ(t.commands[2], "CWD /printer/teldoc_rslt\\r\\n") << c.shows;
    EXPECT_EQ(t.commands[5], "RETR r0001.dat\\r\\n") << c.shows;
  }
}

TEST_F(FetchTest, MultiLineRepliesThatNeverEndFailTheirStep) {
  struct Case {
    const char* shows;
    std::string script;
    int32_t status;
  };
  // A reply opened with "230-" ends only at a line with the same code and a blank after it. "530
  // Logged in" therefore closes nothing, and the client waits until its time-out.
  const Case cases[] = {
      {"greeting left open", "greeting 220-Welcome\\r\\n{pause}220-more\\r\\n", 100},
      {"PASS closed with another code", "reply PASS 230-Welcome\\r\\n{pause}530 Logged in\\r\\n", 101},
      {"CWD left open", "reply CWD 250-Messages\\r\\n{pause}250-more\\r\\n", 102},
  };
  // The device never completes these replies, so the length of the time-out decides how long each
  // case takes.
  tev::ftp::SetFtpTimeouts(kShortTimeouts);
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Script({c.script}));
    ExpectFetch(kHost, "r0001.dat", c.status, {}, c.shows);
    // Fetching the log lets the device finish its session before the next script is loaded.
    scripted_->Log();
  }
}

TEST_F(FetchTest, DeadlinesBoundTheWholeCall) {
  // Every piece comes well within the time-out of its step; only a deadline
  // can end these fetches before the device is done.
  const std::string dribble = Dribble(40);
  const std::vector<std::string> slow_lines(20, "slowly");  // 3.8 s
  // Reply and data time-outs of 20 seconds are far longer than any single pause here, so they
  // cannot be what ends a fetch. Each variant below then shortens one overall deadline.
  tev::ftp::FtpTimeouts generous;
  generous.reply_ms = 20000;
  generous.data_ms = 20000;
  tev::ftp::FtpTimeouts transfer = generous;
  transfer.transfer_ms = 1000;
  tev::ftp::FtpTimeouts fetch = generous;
  fetch.fetch_ms = 1500;
  tev::ftp::FtpTimeouts fetch_later = generous;
  fetch_later.fetch_ms = 2500;
  struct Case {
    const char* shows;
    std::vector<std::string> script;
    tev::ftp::FtpTimeouts timeouts;
    int32_t status;
  };
  // MultiLine pauses between its lines: 20 lines have 19 pauses, and at 200 ms each that makes 3.8
  // s against a fetch deadline of 1.5 s. In the last case each reply takes one pause of 1 s.
  // Greeting and USER are done after about 2 s, within the 2.5 s allowed, and the reply to PASS
  // would need until 3 s, so the status is 101.
  const Case cases[] = {
      {"data dribbled past the transfer deadline", {dribble, "pause 200"}, transfer, 102},
      {"data dribbled past the fetch deadline", {dribble, "pause 200"}, fetch, 102},
      {"greeting dribbled past the fetch deadline", {"greeting " + MultiLine("220", slow_lines), "pause 200"}, fetch,
       100},
      {"PASS reply dribbled past the fetch deadline", {"reply PASS " + MultiLine("230", slow_lines), "pause 200"},
       fetch, 101},
      {"CWD reply dribbled past the fetch deadline", {"reply CWD " + MultiLine("250", slow_lines), "pause 200"},
       fetch, 102},
      // Replies of a second each: the greeting and USER fit, PASS does not.
      {"replies in time, together too slow",
       {"greeting " + MultiLine("220", {"a", "b"}), "reply USER " + MultiLine("331", {"a", "b"}),
        "reply PASS " + MultiLine("230", {"a", "b"}), "pause 1000"},
       fetch_later, 101},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Script(c.script));
    tev::ftp::SetFtpTimeouts(c.timeouts);
    ExpectFetch(kHost, "r0001.dat", c.status, {}, c.shows);
    scripted_->Log();
  }
}

TEST_F(FetchTest, DataConnectionFromAnotherAddressIsRefused) {
  // Everything on 127/8 is this machine, so the device can pretend to be another host.
  ASSERT_NO_FATAL_FAILURE(Script({"data-from 127.0.0.2"}));
  // The transfer fails although the device did everything else right: the sender's address is not
  // that of the device on the control connection.
  ExpectFetch(kHost, "r0001.dat", 102, {}, "data from 127.0.0.2");
  EXPECT_TRUE(scripted_->Log().data_connected) << "the connection was never made, so nothing was shown";

  // The same device delivering from its own address is accepted.
  ASSERT_NO_FATAL_FAILURE(Script({"data-from 127.0.0.1"}));
  // Proves that the data-from line by itself does no harm, so the refusal above was due to the
  // address.
  ExpectFetch(kHost, "r0001.dat", 0, KnownSendResult(), "data from 127.0.0.1");
}

TEST_F(FetchTest, HostIsAnAddressOrALookedUpName) {
  struct Case {
    const char* host;
    int32_t status;
    // Says whether the name service may be asked. A host that starts with a letter is looked up,
    // and anything else has to be a complete dotted address or is refused without a lookup.
    bool looked_up;
    bool connects;
  };
  const Case cases[] = {
      {"127.0.0.1", 0, false, true},
      {"faxdevice", 0, true, true},
      {"FaxDevice", 0, true, true},
      {"localhost", 0, true, true},
      {"unknown-device", 100, true, false},
      {"3com-device", 100, false, false},  // not a letter first: read as an address
      {"127.0.0", 100, false, false},
      {"127.0.0.1.5", 100, false, false},
      {"", 100, false, false},
  };
  for (const Case& c : cases) {
    net::Reset();
    // Hosts and service port are set after the Reset, so that nothing it clears is missing from
    // the case. The entry is in small letters, and "FaxDevice" must find it too.
    net::AddHost("faxdevice", "127.0.0.1");
    ASSERT_NO_FATAL_FAILURE(Script({}));
    ExpectFetch(c.host, "r0001.dat", c.status, KnownSendResult(), std::string("host \"") + c.host + '"');
    EXPECT_EQ(!net::NameLookups().empty(), c.looked_up) << c.host;
    // A refused host must not lead to a connection attempt, not even to an address that was read
    // only in part.
    EXPECT_EQ(!net::Connects().empty(), c.connects) << c.host;
  }
}

TEST_F(FetchTest, PortComesFromTheServicesDatabase) {
  ASSERT_NO_FATAL_FAILURE(Script({}));
  ExpectFetch(kHost, "r0001.dat", 0, KnownSendResult(), "the ftp entry names the device's port");
  ASSERT_EQ(net::Connects().size(), 1u);
  EXPECT_EQ(net::Connects()[0].port, scripted_->port());
  EXPECT_EQ(net::Connects()[0].address, "127.0.0.1");

  // Without an entry the client goes to port 21. Its connect fails where it
  // starts, so whatever this machine runs on 21 is never spoken to.
  net::Reset();
  net::RemoveFtpService();
  // The failure has to be set after the Reset. The attempt is still recorded, which is how its
  // port can be checked below.
  net::FailNth(net::NetOp::Connect, 1);
  ExpectFetch(kHost, "r0001.dat", 100, {}, "no ftp entry");
  ASSERT_EQ(net::Connects().size(), 1u);
  EXPECT_EQ(net::Connects()[0].port, 21);
}

TEST_F(FetchTest, ConnectThatNeverCompletesTimesOut) {
  // A listener that never accepts, its queue full: further handshakes stall.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof sa;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  // A backlog of 0 keeps the queue as short as the system allows, so a few connections are enough
  // to fill it.
  ASSERT_EQ(listen(listener, 0), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len), 0);
  std::vector<int> fillers;
  bool stalls = false;
  for (int i = 0; i < 8 && !stalls; ++i) {
    // Non-blocking, since connect would otherwise hang in the test itself once the queue is full.
    int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    fillers.push_back(s);
    pollfd p{s, POLLOUT, 0};
    // poll returns 0 when 200 ms pass without the connection completing, which means that the
    // queue is full. After at most 8 tries the test gives up, because some systems accept more.
    stalls = poll(&p, 1, 200) == 0;
  }
  if (stalls) {
    // Long reply time-outs: only the connect time-out can end this quickly.
    tev::ftp::SetFtpTimeouts({300, 60000, 60000});
    net::SetFtpServicePort(ntohs(sa.sin_port));
    // The connect time-out is 300 ms and the others are 60 s, so a fetch that used the wrong one
    // would hold the test up for a minute.
    ExpectFetch(kHost, "r0001.dat", 100, {}, "connect never completes");
  }
  // Closed before the skip below, because GTEST_SKIP leaves the test at once and the sockets would
  // stay open.
  for (int s : fillers) close(s);
  close(listener);
  if (!stalls) GTEST_SKIP() << "this machine completes every handshake; no stalled connect to time out";
}

// A name the system never answers for ends the fetch like an unreachable
// device, within the connect time-out and never past the fetch's deadline.
TEST_F(FetchTest, LookupThatNeverAnswersEndsByTheDeadline) {
  struct Case {
    const char* shows;
    tev::ftp::FtpTimeouts timeouts;
    // The smaller of the connect time-out and the fetch deadline: 300 of 300 and 60000 in the
    // first case, 400 of 60000 and 400 in the second.
    uint32_t wait;  // what the lookup may take
  } cases[] = {
      {"the connect time-out first", {300, 1000, 1000, 30000, 60000}, 300},
      {"the fetch's deadline first", {60000, 60000, 60000, 60000, 400}, 400},
  };
  for (const Case& c : cases) {
    net::Reset();
    net::NeverAnswer("silent-device");
    tev::ftp::SetFtpTimeouts(c.timeouts);
    const auto start = std::chrono::steady_clock::now();
    ExpectFetch("silent-device", "r0001.dat", TEV_SEND_STATUS_UNREACHABLE, {}, c.shows);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(net::LookupWaits().size(), 1u) << c.shows;
    EXPECT_LE(net::LookupWaits()[0], c.wait) << c.shows;
    // A little of the deadline may be used up before the lookup starts, so up to 50 ms less is
    // accepted: for 400 the wait must lie between 350 and 400.
    EXPECT_GE(net::LookupWaits()[0], c.wait - 50) << c.shows;
    // Measures the real time as well, in case the right wait is asked for but not kept. The extra
    // 2 seconds allow for a slow machine.
    EXPECT_LT(took, std::chrono::milliseconds(c.wait + 2000)) << c.shows;
    EXPECT_TRUE(net::Connects().empty()) << c.shows;
    EXPECT_EQ(net::LiveStarts(), 0) << c.shows;
  }
}

TEST_F(FetchTest, SeamFailuresEndTheFetchWithTheStatusOfTheirStep) {
  struct Case {
    const char* shows;
    net::NetOp op;
    // Counts the calls of one kind within a fetch. Sends follow the commands: USER is 1, PASS 2,
    // CWD 3, TYPE 4, PORT 5 and RETR 6. The control socket is the first Open and the listener the
    // second. A new call of the same kind in the client would shift these numbers.
    int nth;
    int32_t status;
  };
  const Case cases[] = {
      {"name lookup", net::NetOp::Resolve, 1, 100},
      {"control socket", net::NetOp::Open, 1, 100},
      {"connect", net::NetOp::Connect, 1, 100},
      {"greeting receive", net::NetOp::Receive, 1, 100},
      {"USER send", net::NetOp::Send, 1, 101},
      {"PASS send", net::NetOp::Send, 2, 101},
      {"CWD send", net::NetOp::Send, 3, 102},
      {"listener socket", net::NetOp::Open, 2, 102},
      {"listener bind", net::NetOp::BindAnyPort, 1, 102},
      {"listener listen", net::NetOp::Listen, 1, 102},
      {"listener port", net::NetOp::LocalAddress, 1, 102},
      {"control connection's local address", net::NetOp::LocalAddress, 2, 102},
      {"TYPE send", net::NetOp::Send, 4, 102},
      {"PORT send", net::NetOp::Send, 5, 102},
      {"RETR send", net::NetOp::Send, 6, 102},
      {"accept", net::NetOp::Accept, 1, 102},
  };
  for (const Case& c : cases) {
    net::Reset();
    net::AddHost("faxdevice", "127.0.0.1");
    ASSERT_NO_FATAL_FAILURE(Script({}));
    // Set last, so that nothing done while preparing the case can use up the failure.
    net::FailNth(c.op, c.nth);
    // Uses a name instead of the address, because a dotted address is never looked up and the
    // Resolve case would then have nothing to fail.
    ExpectFetch("faxdevice", "r0001.dat", c.status, {}, c.shows);
    // Checked for each case here, so that a socket left open is reported with the step that failed
    // and not just at the end of the test.
    EXPECT_EQ(net::LiveSockets(), 0) << c.shows;
    EXPECT_EQ(net::LiveStarts(), 0) << c.shows;
    scripted_->Log();  // let the device finish before the next case
  }
}

}  // namespace
