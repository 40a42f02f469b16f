// The FTP devices of the tests: child processes on loopback, started once per
// suite. RealDevice is pyftpdlib serving files the test writes; ScriptedDevice
// is the suite's own server whose every answer the test chooses.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ftptest {

// A Python server as a child process. It ends when its standard input closes,
// so it never outlives the test program.
class ServerProcess {
 public:
  ~ServerProcess() { Stop(); }
  // Starts script with args; false (and why in *error) when it did not report ready.
  bool Start(const std::string& script, const std::vector<std::string>& args, std::string* error);
  void Stop();
  // The numbers after "READY".
  const std::vector<uint16_t>& ports() const { return ports_; }

 private:
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  std::vector<uint16_t> ports_;
};

std::string ServersDir();

// pyftpdlib with the result account; files go into <root>/printer/teldoc_rslt.
class RealDevice {
 public:
  ~RealDevice() { Stop(); }
  bool Start(const std::string& password, std::string* error);
  // Ends the server and removes its folder, results and log with it.
  void Stop();
  uint16_t port() const { return process_.ports().at(0); }
  void WriteResultFile(const std::string& name, const std::vector<uint8_t>& bytes) const;
  // Commands received since the last ClearLog(), one per line, PASS argument hidden.
  std::vector<std::string> Log() const;
  void ClearLog() const;

 private:
  ServerProcess process_;
  std::string root_, log_;
};

// What the scripted device saw during the sessions since its last script.
struct Transcript {
  int sessions = -1;
  std::vector<std::string> commands;  // escaped: "USER printctrl\r\n"
  std::string port;                   // the six numbers of the last PORT
  bool data_connected = false;
};

class ScriptedDevice {
 public:
  bool Start(std::string* error);
  void Stop() { process_.Stop(); }
  uint16_t port() const { return process_.ports().at(0); }
  // Replaces the script (lines as the server documents them); false if refused.
  bool SetScript(const std::vector<std::string>& lines) const;
  Transcript Log() const;

 private:
  std::string Request(const std::string& text) const;
  ServerProcess process_;
};

}  // namespace ftptest
