// The loopback FTP devices of the tests: pyftpdlib and the scripted server, as child processes.
#include "servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

// Runs Python servers as child processes and talks to them over pipes, files and loopback sockets.
// ServerProcess::Start spawns a script, waits for its READY line and keeps the ports listed there;
// both devices sit on top of it. RealDevice shares a temporary folder with its server, while
// ScriptedDevice opens a new control connection for each request. The ports exist only between a
// successful Start and the next Stop, so calls that need one must fall in between.
extern char** environ;

namespace ftptest {
namespace {

constexpr int kReadyWaitMs = 30000;  // a cold Python start on a busy machine

// Must yield a path, not a bare command name: posix_spawn does not search PATH.
std::string Python() {
  const char* p = std::getenv("TEV_FTP_PYTHON");
  return p ? p : "/usr/bin/python3";
}

}  // namespace

std::string ServersDir() {
  if (const char* dir = std::getenv("TEV_FTP_SERVERS")) return dir;
  // tests/unit/ftp/servers.cpp -> tests/ftp
  return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "ftp").string();
}

bool ServerProcess::Start(const std::string& script, const std::vector<std::string>& args, std::string* error) {
  Stop();
  int in[2], out[2];
  // Close-on-exec keeps the child from inheriting the parent's ends. If it held in[1] itself,
  // closing ours would never give it end of input. The dup2 copies on 0 and 1 do not carry the
  // flag.
  if (pipe2(in, O_CLOEXEC) != 0) return *error = "pipe", false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return *error = "pipe", false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<std::string> argv_s = {Python(), ServersDir() + "/" + script};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  argv_s.push_back("--watch-stdin");
  std::vector<char*> argv;
  // These pointers reach into argv_s, which must not change until the spawn is done.
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With our copy of out[1] gone, a child that dies early shows up as end of file in the loop
  // below.
  close(in[0]);
  close(out[1]);
  stdin_fd_ = in[1];
  stdout_fd_ = out[0];
  // posix_spawn returns the error number itself and does not report it through errno.
  if (rc != 0) {
    pid_ = -1;
    *error = "cannot start " + argv_s[0] + ": " + std::strerror(rc);
    Stop();
    return false;
  }
  std::string line;
  // The line may arrive in pieces. The time limit applies to each wait, not to the whole loop.
  while (line.find('\n') == std::string::npos) {
    pollfd p{stdout_fd_, POLLIN, 0};
    if (poll(&p, 1, kReadyWaitMs) <= 0) break;
    char buf[256];
    ssize_t n = read(stdout_fd_, buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  std::istringstream words(line);
  std::string word;
  words >> word;
  if (word != "READY") {
    *error = script + " did not report ready (got \"" + line + "\")";
    Stop();
    return false;
  }
  // "READY 2121 2122" gives ports_ = {2121, 2122}; the order matters, as callers pick by index.
  unsigned port;
  while (words >> port) ports_.push_back(static_cast<uint16_t>(port));
  return true;
}

void ServerProcess::Stop() {
  if (stdin_fd_ >= 0) close(stdin_fd_);
  if (stdout_fd_ >= 0) close(stdout_fd_);
  stdin_fd_ = stdout_fd_ = -1;
  if (pid_ > 0) {
    // Closing its input ends the server; insist if it does not go.
    for (int i = 0; i < 100; ++i) {
      // WNOHANG returns 0 while the child still runs, so 100 tries 20 ms apart give it about two
      // seconds.
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      usleep(20000);
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      // SIGKILL cannot be ignored, so this blocking wait ends and reaps the child.
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_ = -1;
  ports_.clear();
}

bool RealDevice::Start(const std::string& password, std::string* error) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string dir = (base / "tev-ftp-real-XXXXXX").string();
  // mkdtemp replaces the X's in place, hence the writable buffer.
  if (!mkdtemp(dir.data())) return *error = "mkdtemp", false;
  root_ = dir;
  log_ = root_ + "/commands.log";
  std::filesystem::create_directories(root_ + "/printer/teldoc_rslt");
  return process_.Start("real_server.py", {"--root", root_, "--password", password, "--log", log_}, error);
}

void RealDevice::Stop() {
  // The server goes first, so it is not still using the folder during removal.
  process_.Stop();
  if (root_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
  root_.clear();
}

void RealDevice::WriteResultFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::ofstream f(root_ + "/printer/teldoc_rslt/" + name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> RealDevice::Log() const {
  std::vector<std::string> lines;
  std::ifstream f(log_);
  for (std::string line; std::getline(f, line);) lines.push_back(line);
  return lines;
}

void RealDevice::ClearLog() const { std::ofstream(log_, std::ios::trunc); }

bool ScriptedDevice::Start(std::string* error) { return process_.Start("scripted_server.py", {}, error); }

// Returns an empty string if the connection or the send fails.
std::string ScriptedDevice::Request(const std::string& text) const {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  // The second port takes control requests; the first is the FTP port handed out by port().
  sa.sin_port = htons(process_.ports().at(1));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
      send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size())) {
    char buf[4096];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) {
      answer.append(buf, static_cast<size_t>(n));
      // Checked on the whole answer so far, since a reply can be split: "O" keeps reading until
      // "K\n" arrives.
      if (answer == "OK\n" || answer.starts_with("ERROR") || answer.ends_with("END\n")) break;
    }
  }
  close(fd);
  return answer;
}

bool ScriptedDevice::SetScript(const std::vector<std::string>& lines) const {
  std::string text = "SCRIPT\n";
  for (const auto& l : lines) text += l + "\n";
  text += "END\n";
  return Request(text) == "OK\n";
}

// If the request fails, sessions stays -1, which differs from a reported 0.
Transcript ScriptedDevice::Log() const {
  Transcript t;
  std::istringstream in(Request("LOG\n"));
  for (std::string line; std::getline(in, line);) {
    // n is the length of the matched prefix: "sessions 2" with 9 leaves "2".
    auto rest = [&](size_t n) { return line.substr(n); };
    if (line.starts_with("sessions ")) t.sessions = std::stoi(rest(9));
    else if (line.starts_with("cmd ")) t.commands.push_back(rest(4));
    else if (line.starts_with("port ")) t.port = rest(5);
    else if (line.starts_with("data-connected ")) t.data_connected = rest(15) == "1";
  }
  return t;
}

}  // namespace ftptest
