// Loopback devices for the Wine suites: Linux server processes (the FTP test
// servers of tests/ftp) started from a Windows program, a port that refuses,
// and the prefix's services file that tells the library which port "ftp" is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tevwine {

// Z: is the Linux root in a Wine prefix.
std::string WindowsPath(const std::string& linux_path);
// The Linux folder of the FTP server scripts ($TEV_FTP_SERVERS, else tests/ftp).
std::string FtpServersDir();

bool ReadWholeFile(const std::string& path, std::string* text);
// The lines of a text, without their CR LF or LF.
std::vector<std::string> SplitLines(const std::string& text);
bool WriteWholeFile(const std::string& path, const void* data, size_t size);

// Points the prefix's "ftp" service at a port; RestoreServices puts the
// file back as it was before the first change.
bool PointFtpServiceAt(int port);
void RestoreServices();

// A loopback port that this program holds, bound but not listening: while it
// lives no other program can listen there, so every connection to it is
// refused, whatever else the machine runs (a well-known port such as 21 or 1
// may have a server on it).
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int port() const { return port_; }  // 0 when none could be had

 private:
  bool started_ = false;
  uintptr_t socket_;
  int port_ = 0;
};

// A Linux server process that reports its ports in a ready file and ends when
// its stop file appears (or after a few minutes, should this program die).
// Wine gives no usable process handle for a Linux program, so the files are
// the only link.
class LinuxServer {
 public:
  bool Start(const std::string& work, const std::string& name, const std::string& script, const std::string& args);
  void Stop();
  int port(size_t i) const { return i < ports_.size() ? ports_[i] : 0; }

 private:
  bool started_ = false;
  std::string ready_, stop_;
  std::vector<int> ports_;
};

// A fresh Linux work folder below /tmp; RemoveWorkFolder takes it away again.
std::string MakeWorkFolder(const char* prefix, const std::vector<std::string>& subfolders);
void RemoveWorkFolder(const std::string& windows_dir);

}  // namespace tevwine
