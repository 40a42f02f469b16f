/*
 * Lets a Windows program under Wine run Linux server scripts and direct the "ftp" service lookup
 * to a chosen port. The parts fit in this order: make a work folder, start a server, read its
 * ports, point the service at one; then stop the server, restore the services file and remove the
 * folder. Server paths are kept in Linux form for the command line and turned into Z: paths for
 * file calls made here. The saved services text is shared by the whole program.
 */
#include "linux_server.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tevwine {
namespace {

constexpr char kServicesFile[] = "C:\\windows\\system32\\drivers\\etc\\services";
constexpr int kReadyWaitMs = 60000;

std::string Env(const char* name) {
  char buf[1024];
  DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
  // A buffer that is too small makes the call return the size it needs, so a value that does not
  // fit is treated like an unset one.
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

}  // namespace

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line feed still counts, while a final line feed adds no empty line:
    // "a\r\nb" and "a\r\nb\r\n" both give "a" and "b".
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

namespace {

std::string g_services_original;
bool g_services_saved = false;

}  // namespace

std::string WindowsPath(const std::string& linux_path) {
  std::string p = "Z:" + linux_path;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

std::string FtpServersDir() {
  std::string dir = Env("TEV_FTP_SERVERS");
  if (!dir.empty()) return dir;
  std::string here = __FILE__;  // .../tests/wine/common/linux_server.cpp
  // The first cut leaves .../tests/wine/common and the second .../tests/wine, from which "/../ftp"
  // leads to tests/ftp.
  for (int up = 0; up < 2; ++up) here = here.substr(0, here.find_last_of("/\\"));
  return here + "/../ftp";
}

bool ReadWholeFile(const std::string& path, std::string* text) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  text->clear();
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text->append(buf, n);
  std::fclose(f);
  return true;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  // fclose writes out what is still buffered, so its result counts as well. It stands first so
  // that the file is closed even after a short write.
  return std::fclose(f) == 0 && ok;
}

bool PointFtpServiceAt(int port) {
  // The text is saved once, and each call builds from that copy, so a second call replaces the
  // port of the first instead of adding another entry.
  if (!g_services_saved) {
    if (!ReadWholeFile(kServicesFile, &g_services_original)) g_services_original.clear();
    g_services_saved = true;
  }
  std::string text;
  for (const std::string& line : SplitLines(g_services_original)) {
    // The blank or tab after the name matters: "ftp 21/tcp" is dropped, but "ftp-data 20/tcp"
    // stays.
    bool ftp = line.rfind("ftp", 0) == 0 && line.size() > 3 && (line[3] == ' ' || line[3] == '\t');
    if (!ftp) text += line + "\r\n";
  }
  text += "ftp             " + std::to_string(port) + "/tcp\r\n";
  return WriteWholeFile(kServicesFile, text.data(), text.size());
}

void RestoreServices() {
  if (g_services_saved) WriteWholeFile(kServicesFile, g_services_original.data(), g_services_original.size());
}

RefusingPort::RefusingPort() : socket_(INVALID_SOCKET) {
  WSADATA wsa;
  started_ = WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
  if (!started_) return;
  socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // The port stays 0 here, which lets the system choose a free one at bind; getsockname then tells
  // which it was.
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof sa;
  if (socket_ != INVALID_SOCKET && bind(socket_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
      getsockname(socket_, reinterpret_cast<sockaddr*>(&sa), &size) == 0)
    port_ = ntohs(sa.sin_port);
}

RefusingPort::~RefusingPort() {
  if (socket_ != INVALID_SOCKET) closesocket(socket_);
  if (started_) WSACleanup();
}

bool LinuxServer::Start(const std::string& work, const std::string& name, const std::string& script,
                        const std::string& args) {
  ready_ = work + "/" + name + ".ready";
  stop_ = work + "/" + name + ".stop";
  std::string line = "/usr/bin/python3 " + FtpServersDir() + "/" + script + " --ready " + ready_ + " --stop-file " +
                     stop_ + " --max-seconds 300 " + args;
  STARTUPINFOA si;
  std::memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::printf("cannot start %s (error %lu)\n", line.c_str(), GetLastError());
    return false;
  }
  if (pi.hThread) CloseHandle(pi.hThread);
  if (pi.hProcess) CloseHandle(pi.hProcess);
  // Set before the wait for the ready file, so that Stop still writes the stop file when the
  // server started but Start returned false.
  started_ = true;
  std::string text;
  for (int waited = 0; waited < kReadyWaitMs; waited += 50) {
    if (ReadWholeFile(WindowsPath(ready_), &text) && text.rfind("READY", 0) == 0) {
      ports_.clear();
      const char* p = text.c_str() + 5;
      // Reads numbers until strtol finds none: "READY 2121 2122" gives ports 2121 and 2122. A bare
      // "READY" gives none, and Start fails.
      for (char* end;; p = end) {
        long v = std::strtol(p, &end, 10);
        if (end == p) break;
        ports_.push_back(static_cast<int>(v));
      }
      return !ports_.empty();
    }
    Sleep(50);
  }
  std::printf("%s did not report ready\n", script.c_str());
  return false;
}

void LinuxServer::Stop() {
  if (!started_) return;
  WriteWholeFile(WindowsPath(stop_), "", 0);
  // The server removes its ready file as it goes.
  std::string text;
  // The wait ends once the ready file can no longer be read, or after about ten seconds.
  for (int waited = 0; waited < 10000 && ReadWholeFile(WindowsPath(ready_), &text); waited += 50) Sleep(50);
  started_ = false;
}

std::string MakeWorkFolder(const char* prefix, const std::vector<std::string>& subfolders) {
  // The run's temporary folder (scripts/test gives each run its own), as a Linux path.
  char base[MAX_PATH] = "/tmp";
  const DWORD n = GetEnvironmentVariableA("TMPDIR", base, sizeof base);
  if (n == 0 || n >= sizeof base || base[0] != '/') std::strcpy(base, "/tmp");
  char dir[MAX_PATH + 96];
  std::snprintf(dir, sizeof dir, "%s/%s-%lu-%lu", base, prefix, GetCurrentProcessId(), GetTickCount());
  CreateDirectoryA(WindowsPath(dir).c_str(), nullptr);
  // The name is appended without a separator, so it has to begin with a slash, as "/in" does. One
  // call makes one level; a parent must come before its children in the list.
  for (const std::string& sub : subfolders) CreateDirectoryA(WindowsPath(dir + sub).c_str(), nullptr);
  return dir;
}

// Expects the Windows form of the path, whereas MakeWorkFolder returns the Linux form. Contents go
// first, because RemoveDirectoryA refuses a folder that is not empty.
void RemoveWorkFolder(const std::string& dir) {
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      std::string path = dir + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveWorkFolder(path);
      else DeleteFileA(path.c_str());
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

}  // namespace tevwine
