// TevGetSendResult through the real DLL and Winsock under Wine, against the
// same loopback devices as the host tests: pyftpdlib, and the suite's
// scripted server. Both are Linux processes that this program starts itself
// (Wine runs a Linux program given by its Linux path). The port reaches the
// library the way the product finds it: the prefix's services file, whose
// "ftp" entry this program points at the device of each group and puts back
// at the end.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "../ftp/result_file.h"
#include "../ftp/script_text.h"
#include "linux_server.h"
#include "tevapi.h"
#include "wine_test.h"

using namespace tevwine;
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

namespace {

constexpr char kHost[] = "127.0.0.1";
constexpr char kSettingsKey[] = "Software\\KOVRA\\TELDOC";

// StartDevices sets work before it starts the servers, and the log and result-file helpers build
// their Windows paths from it. On the scripted server, port(0) speaks FTP and port(1) is the
// control port that Control uses.
struct Devices {
  std::string work;  // Linux path
  LinuxServer real, scripted;
};
Devices g_devices;

std::string RealLog() {
  std::string text;
  ReadWholeFile(WindowsPath(g_devices.work + "/commands.log"), &text);
  return text;
}

// Emptying the log first lets RealServer treat what it reads afterwards as the commands of one
// fetch, with an exact line count.
void ClearRealLog() { WriteWholeFile(WindowsPath(g_devices.work + "/commands.log"), "", 0); }

bool WriteResultFile(const char* name, const std::vector<uint8_t>& bytes) {
  return WriteWholeFile(WindowsPath(g_devices.work + "/root/printer/teldoc_rslt/" + name), bytes.data(), bytes.size());
}

// Winsock for the control port, loaded at run time: the suite's programs are
// not linked with ws2_32 (the library starts its own use of it).
struct Winsock {
  int(WSAAPI* startup)(WORD, LPWSADATA);
  int(WSAAPI* cleanup)();
  SOCKET(WSAAPI* socket)(int, int, int);
  int(WSAAPI* connect)(SOCKET, const sockaddr*, int);
  int(WSAAPI* send)(SOCKET, const char*, int, int);
  int(WSAAPI* recv)(SOCKET, char*, int, int);
  int(WSAAPI* closesocket)(SOCKET);
  bool Load() {
    HMODULE m = LoadLibraryA("ws2_32.dll");
    if (!m) return false;
    auto get = [&](auto& fn, const char* name) {
      // fn is a reference parameter, so decltype(fn) is a reference type; the reference has to be
      // stripped to get the function pointer type for the cast.
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(reinterpret_cast<void*>(GetProcAddress(m, name)));
      return fn != nullptr;
    };
    // The chain stops at the first name that is not found and leaves the later pointers null, so
    // nothing here may be called unless Load returned true.
    return get(startup, "WSAStartup") && get(cleanup, "WSACleanup") && get(socket, "socket") &&
           get(connect, "connect") && get(send, "send") && get(recv, "recv") && get(closesocket, "closesocket");
  }
};
Winsock g_ws;

// One request on the scripted device's control port.
std::string Control(const std::string& request) {
  // Each request gets a connection of its own. Failure to open, connect or send gives an empty
  // answer, which Script reports as false and DeviceLog turns into a transcript with sessions at
  // -1.
  SOCKET s = g_ws.socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return {};
  sockaddr_in sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  const int port = g_devices.scripted.port(1);
  // Swaps the two bytes by hand, since htons is not among the loaded functions. Port 5000 is
  // 0x1388: 0x88 << 8 | 0x13 gives 0x8813, which a little-endian machine stores as 13 88, the
  // order the network wants.
  sa.sin_port = static_cast<u_short>((port & 0xFF) << 8 | (port >> 8 & 0xFF));  // network order
  const uint8_t loopback[4] = {127, 0, 0, 1};
  std::memcpy(&sa.sin_addr, loopback, 4);
  std::string answer;
  if (g_ws.connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
      g_ws.send(s, request.data(), static_cast<int>(request.size()), 0) == static_cast<int>(request.size())) {
    char buf[4096];
    // An answer can arrive in several pieces, so the end is looked for in the text gathered so
    // far: exactly "OK\n", a start of "ERROR", or a last line ending in "END\n". Stopping there
    // avoids waiting for the device to close; a close or a receive error ends the loop too.
    for (int n; (n = g_ws.recv(s, buf, sizeof buf, 0)) > 0;) {
      answer.append(buf, static_cast<size_t>(n));
      if (answer == "OK\n" || answer.rfind("ERROR", 0) == 0 ||
          (answer.size() >= 4 && answer.compare(answer.size() - 4, 4, "END\n") == 0))
        break;
    }
  }
  g_ws.closesocket(s);
  return answer;
}

// The scripted device serves the known file with these script lines.
bool Script(const std::vector<std::string>& lines) {
  // The known file travels as hex, so its bytes cannot break the line-based request. The script
  // lines follow one to a line, and "END" closes the request.
  std::string text = "SCRIPT\nfile " + Hex(KnownResultFile()) + "\n";
  for (const auto& l : lines) text += l + "\n";
  return Control(text + "END\n") == "OK\n";
}

struct Transcript {
  // -1 means that no sessions line came back, which keeps a failed LOG request apart from a device
  // that was really not contacted (0).
  int sessions = -1;
  std::vector<std::string> commands;
  std::string port;
  bool data_connected = false;
};

Transcript DeviceLog() {
  Transcript t;
  for (const std::string& line : SplitLines(Control("LOG\n"))) {
    // The offsets are the lengths of the prefixes: 9 for "sessions ", 4 for "cmd " and 5 for "port
    // ". Lines that match none of them are ignored.
    if (line.rfind("sessions ", 0) == 0) t.sessions = std::atoi(line.c_str() + 9);
    else if (line.rfind("cmd ", 0) == 0) t.commands.push_back(line.substr(4));
    else if (line.rfind("port ", 0) == 0) t.port = line.substr(5);
    else if (line == "data-connected 1") t.data_connected = true;
  }
  return t;
}

bool SawVerb(const Transcript& t, const std::string& verb) {
  // Compares at the start of the command, so a verb's letters inside another command's argument do
  // not count.
  for (const auto& c : t.commands)
    if (c.rfind(verb, 0) == 0) return true;
  return false;
}

// A text value of the user's settings; null deletes it.
bool SetSetting(const char* name, const char* text) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != 0)
    return false;
  // The size of a REG_SZ value includes its terminating zero, hence the + 1.
  LONG rc = text ? RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                  static_cast<DWORD>(std::strlen(text) + 1))
                 : RegDeleteValueA(key, name);
  RegCloseKey(key);
  // Deleting a value that does not exist counts as success, because the wanted state is already
  // there.
  return rc == 0 || (!text && rc == ERROR_FILE_NOT_FOUND);
}

bool SetPassword(const char* password) { return SetSetting("ResultFtpPassword", password); }

// ---- checks ------------------------------------------------------------------------

SendResult Untouched() {
  SendResult r;
  // A recognisable pattern in every byte makes a field that the library wrote on a failed call
  // stand out. Status gets a number of its own, different from the 0, 100, 101 and 102 that the
  // groups expect.
  std::memset(&r, 0x5A, sizeof r);
  r.Status = 4711;
  return r;
}

// One fetch: the expected record on success; on failure only Status changed.
void ExpectFetch(const char* what, const char* host, const char* file, int32_t status,
                 const SendResult& on_success = KnownSendResult()) {
  SendResult r = Untouched();
  int32_t rc = TevGetSendResult(host, file, &r);
  SendResult expected = on_success;
  // For a failure on_success is not used. With status 102, for example, the wanted record is the
  // untouched pattern with Status 102, and the call itself must return TEV_ERR_UNAVAILABLE.
  if (status != 0) {
    expected = Untouched();
    expected.Status = status;
  }
  std::string got = Describe(r), want = Describe(expected);
  Report(rc == (status == 0 ? TEV_OK : TEV_ERR_UNAVAILABLE) && got == want, __FILE__, __LINE__,
         std::string(what) + ": result " + std::to_string(rc) + ", " + got + (got == want ? "" : " (want " + want + ")"));
}

// ---- the groups ----------------------------------------------------------------------

void RealServer() {
  Group("a real FTP server");
  if (!WT_CHECK(PointFtpServiceAt(g_devices.real.port(0)))) return;
  WT_CHECK(WriteResultFile("r0001.dat", KnownResultFile()));
  const std::vector<uint8_t> known = KnownResultFile();
  WT_CHECK(WriteResultFile("short.dat", std::vector<uint8_t>(known.begin(), known.begin() + 10)));

  ClearRealLog();
  ExpectFetch("known file: every field", kHost, "r0001.dat", 0);
  std::vector<std::string> log = SplitLines(RealLog());
  WT_CHECK_EQ(log.size(), 6u);
  // The count check above does not end the function, so this guard keeps the indexing below within
  // the log.
  if (log.size() == 6) {
    WT_CHECK_TEXT(log[0].c_str(), "USER printctrl");
    // The real server's log masks the argument, so the password actually sent is checked against
    // the scripted device instead.
    WT_CHECK_TEXT(log[1].c_str(), "PASS ****");
    WT_CHECK_TEXT(log[2].c_str(), "CWD /printer/teldoc_rslt");
    WT_CHECK_TEXT(log[3].c_str(), "TYPE I");
    // The last two numbers of PORT carry the data port's high and low byte, which differ from run
    // to run, so the comparison stops after the address.
    WT_CHECK(log[4].rfind("PORT 127,0,0,1,", 0) == 0);
    WT_CHECK_TEXT(log[5].c_str(), "RETR r0001.dat");
  }
  // A file too short for a record is still a successful fetch: Status 0 and empty fields, not 102.
  ExpectFetch("10-byte file: zeros", kHost, "short.dat", 0, Record(0, 0, 0, 0, 0, ""));
  ExpectFetch("missing file", kHost, "missing.dat", 102);
  ExpectFetch("host looked up by name", "localhost", "r0001.dat", 0);

  WT_CHECK(SetPassword("wrong"));
  ExpectFetch("ResultFtpPassword set to a wrong password", kHost, "r0001.dat", 101);
  WT_CHECK(SetPassword("mobrilt"));
  ExpectFetch("ResultFtpPassword set to the right one", kHost, "r0001.dat", 0);
  // Without the setting the library falls back to its default password, which the ordinary
  // dialogue in ScriptedDevice then checks.
  WT_CHECK(SetPassword(nullptr));
}

void Arguments() {
  Group("arguments");
  if (!WT_CHECK(PointFtpServiceAt(g_devices.scripted.port(0))) || !WT_CHECK(Script({}))) return;
  SendResult r = Untouched();
  WT_CHECK_EQ(TevGetSendResult(nullptr, "r.dat", &r), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevGetSendResult(kHost, nullptr, &r), TEV_ERR_PARAM);
  WT_CHECK_EQ(TevGetSendResult(kHost, "r.dat", nullptr), TEV_ERR_PARAM);
  // Three names hold control characters; a line break would end the RETR command and let the rest
  // go out as a second one. The last is one character over the longest accepted name, 92, which is
  // tried below.
  const std::string refused[] = {"r0001.dat\r\nDELE r0001.dat", "r0001.dat\nDELE x", "r\t1.dat", std::string(93, 'n')};
  for (const std::string& name : refused) WT_CHECK_EQ(TevGetSendResult(kHost, name.c_str(), &r), TEV_ERR_PARAM);
  // All the refused calls that had a record shared r, so one comparison shows that none of them
  // wrote to it. Unlike a failed fetch, a parameter error leaves even Status alone.
  WT_CHECK_TEXT(Describe(r).c_str(), Describe(Untouched()).c_str());
  // No session on the device means that the arguments were refused before any connection was made.
  WT_CHECK_EQ(DeviceLog().sessions, 0);

  const std::string longest(92, 'n');
  ExpectFetch("92-character file name", kHost, longest.c_str(), 0);
  Transcript t = DeviceLog();
  // The transcript spells CR LF as visible backslash escapes, so the expected text contains
  // backslashes and not the control characters.
  WT_CHECK(!t.commands.empty() && t.commands.back() == "RETR " + longest + "\\r\\n");
}

void ScriptedDevice() {
  Group("the scripted device");
  if (!WT_CHECK(PointFtpServiceAt(g_devices.scripted.port(0)))) return;

  if (WT_CHECK(Script({}))) {
    ExpectFetch("ordinary dialogue", kHost, "r0001.dat", 0);
    Transcript t = DeviceLog();
    WT_CHECK_EQ(t.commands.size(), 6u);
    if (t.commands.size() == 6) {
      WT_CHECK_TEXT(t.commands[1].c_str(), "PASS mobrilt\\r\\n");
      // Ties the command the library sent to the port line that the device reports for the same
      // dialogue.
      WT_CHECK_TEXT(t.commands[4].c_str(), ("PORT " + t.port + "\\r\\n").c_str());
      WT_CHECK(t.port.rfind("127,0,0,1,", 0) == 0);
    }
    WT_CHECK(t.data_connected);
  }

  struct Case {
    const char* what;
    std::vector<std::string> script;
    int32_t status;
    // A command that must not appear once the scripted step has failed, normally the next in the
    // dialogue; null where there is none to look for.
    const char* not_seen;
  };
  // The status tells how far the dialogue came: 100 for the greeting, 101 for the login, 102 for
  // everything after it. In the reply without CR LF, the 3 digits and 2045 letters make 2048
  // bytes.
  const Case cases[] = {
      {"greeting 421", {"greeting 421 busy\\r\\n"}, 100, "USER"},
      {"greeting 120", {"greeting 120 soon\\r\\n"}, 0, nullptr},
      {"2048-byte reply without CR LF", {"greeting 220" + std::string(2045, 'x')}, 0, nullptr},
      {"USER 530", {"reply USER 530 no\\r\\n"}, 101, "PASS"},
      {"USER 230 still sends PASS", {"reply USER 230 in\\r\\n"}, 0, nullptr},
      {"PASS 530", {"reply PASS 530 login incorrect\\r\\n"}, 101, "CWD"},
      {"CWD 550", {"reply CWD 550 no\\r\\n"}, 102, "TYPE"},
      {"TYPE 504", {"reply TYPE 504 no\\r\\n"}, 102, "PORT"},
      {"PORT 501", {"reply PORT 501 no\\r\\n"}, 102, "RETR"},
      {"RETR 550", {"reply RETR 550 no\\r\\n"}, 102, nullptr},
      {"data connection without data", {"data-empty"}, 102, nullptr},
      {"file in pieces", {"chunks 10,20,5,5"}, 0, nullptr},
  };
  for (const Case& c : cases) {
    if (!WT_CHECK(Script(c.script))) continue;
    ExpectFetch(c.what, kHost, "r0001.dat", c.status);
    Transcript t = DeviceLog();
    if (c.not_seen) WT_CHECK(!SawVerb(t, c.not_seen));
    // The library closes without QUIT, after a success as well as after a failure.
    WT_CHECK(!SawVerb(t, "QUIT"));
  }

  if (WT_CHECK(Script({"data-from 127.0.0.2"}))) {
    ExpectFetch("data connection from another address", kHost, "r0001.dat", 102);
    // The connection did arrive, so the 102 above comes from turning away a foreign address and
    // not from a missing connection.
    WT_CHECK(DeviceLog().data_connected);
  }
}

void MultiLineReplies() {
  Group("multi-line replies in pieces, urgent data");
  if (!WT_CHECK(PointFtpServiceAt(g_devices.scripted.port(0)))) return;
  struct Case {
    const char* what;
    std::vector<std::string> script;
  };
  // The cuts in the first greeting fall inside the code "220", inside a word, between CR and LF,
  // and inside the closing line, so the reader must join pieces before it judges a line.
  const Case cases[] = {
      {"greeting cut inside its lines", {"greeting 22{pause}0-Wel{pause}come\\r{pause}\\n220 Rea{pause}dy\\r\\n"}},
      {"every reply multi-line", EveryReplyMultiLine()},
      {"a greeting of 10 000 bytes", {"greeting " + LongReply("220", 100)}},
      {"an inner line longer than the buffer", {"reply CWD " + LongInnerLine("250")}},
      {"an urgent byte before the greeting", {"urgent-first"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> script = c.script;
    // Sets the length of the {pause} marks for each case; the cases are const, hence the copy.
    script.push_back("pause 50");
    if (!WT_CHECK(Script(script))) continue;
    ExpectFetch(c.what, kHost, "r0001.dat", 0);
    Transcript t = DeviceLog();
    // The same six commands as in the ordinary dialogue: no inner line was taken for a reply that
    // ends it early.
    WT_CHECK_EQ(t.commands.size(), 6u);
  }
}

void Deadlines() {
  Group("deadlines (the defaults)");
  if (!WT_CHECK(PointFtpServiceAt(g_devices.scripted.port(0)))) return;
  // A byte every second never meets the data time-out; the transfer's
  // deadline ends it long before the device would be done.
  if (WT_CHECK(Script({Dribble(48), "pause 1000"}))) {
    ExpectFetch("data dribbled", kHost, "r0001.dat", 102);
    DeviceLog();
  }
}

void Unreachable() {
  Group("an unreachable device");
  // Nothing listens on a port this program holds: the connect is refused at once.
  RefusingPort refusing;
  if (!WT_CHECK(refusing.port() != 0) || !WT_CHECK(PointFtpServiceAt(refusing.port()))) return;
  ExpectFetch("connection refused", kHost, "r0001.dat", 100);
  ExpectFetch("not an address", "127.0.0", "r0001.dat", 100);
}

void TimeOuts() {
  Group("time-outs (the defaults)");
  if (!WT_CHECK(PointFtpServiceAt(g_devices.scripted.port(0)))) return;
  struct Case {
    const char* what;
    const char* script;
    int32_t status;
  };
  // One silent step per phase, so that each time-out has to come back with the status of its own
  // phase.
  const Case cases[] = {
      {"greeting never comes", "greeting-silent", 100},
      {"PASS answer never comes", "silent PASS", 101},
      {"data connection never comes", "no-data", 102},
  };
  for (const Case& c : cases) {
    if (!WT_CHECK(Script({c.script}))) continue;
    ExpectFetch(c.what, kHost, "r0001.dat", c.status);
    DeviceLog();
  }
}

// A device that repeats the password in its reply to PASS, with the trace on:
// the password nowhere in the file, byte for byte, in ANSI or UTF-16.
void EchoingDevice() {
  Group("a device that repeats the password");
  if (!WT_CHECK(PointFtpServiceAt(g_devices.scripted.port(0)))) return;
  constexpr char kPassword[] = "Ftp$ecretPW9";
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  // The process id keeps the traces of two runs apart.
  const std::string path = std::string(dir) + "tev-echo-trace-" + std::to_string(GetCurrentProcessId()) + ".txt";
  DeleteFileA(path.c_str());
  WT_CHECK(SetPassword(kPassword));
  if (WT_CHECK(Script({std::string("reply PASS 530 login refused for ") + kPassword + "\\r\\n"}))) {
    WT_CHECK(SetSetting("TraceFile", path.c_str()));
    Sleep(1100);  // the library looks at the switch once a second
    ExpectFetch("login refused with the password repeated", kHost, "r0001.dat", 101);
    WT_CHECK(SetSetting("TraceFile", nullptr));
    WT_CHECK(DeviceLog().sessions == 1);
    std::string text;
    WT_CHECK(ReadWholeFile(path, &text));
    // Shows that the trace was on and recorded this reply. Without it, the two searches below
    // would also pass on an empty file.
    WT_CHECK(text.find("ftp PASS (its argument is a secret) -> 530 (the reply's words") != std::string::npos);
    std::string wide;
    // Builds the UTF-16 little-endian form by putting a zero byte after each character: "F"
    // becomes 46 00. That is enough because the password is plain ASCII.
    for (char c : std::string(kPassword)) wide += std::string(1, c) + '\0';
    WT_CHECK(text.find(kPassword) == std::string::npos);
    WT_CHECK(text.find(wide) == std::string::npos);
  }
  // Gives the library time to notice that the switch is off before the trace file is deleted.
  Sleep(1100);
  WT_CHECK(SetPassword("mobrilt"));
  DeleteFileA(path.c_str());
}

bool StartDevices() {
  // Parents come before their children in the list. The last folder is the one that the library's
  // CWD asks for, seen from the server's root.
  g_devices.work = MakeWorkFolder("tev-wine-ftp", {"/root", "/root/printer", "/root/printer/teldoc_rslt"});
  const std::string w = g_devices.work;
  return g_devices.real.Start(w, "real", "real_server.py", "--root " + w + "/root --log " + w + "/commands.log") &&
         g_devices.scripted.Start(w, "scripted", "scripted_server.py", "");
}

}  // namespace

int main() {
  Group("devices");
  WSADATA wsa;
  // Remembered so that WSACleanup below is called only after a startup that succeeded.
  bool winsock = WT_CHECK(g_ws.Load()) && WT_CHECK_EQ(g_ws.startup(MAKEWORD(2, 2), &wsa), 0);
  if (winsock && WT_CHECK(StartDevices())) {
    RealServer();
    Arguments();
    ScriptedDevice();
    EchoingDevice();
    MultiLineReplies();
    Unreachable();
    TimeOuts();
    Deadlines();
  }
  // Runs even when the devices did not start. The servers are stopped before their work folder
  // goes, since the real one keeps its log and served files there.
  RestoreServices();
  g_devices.real.Stop();
  g_devices.scripted.Stop();
  RemoveWorkFolder(WindowsPath(g_devices.work));
  if (winsock) g_ws.cleanup();
  return Finish();
}
