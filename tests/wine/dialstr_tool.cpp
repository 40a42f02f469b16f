// dialstr.exe under Windows: the batch mode as a co-process through pipes
// (each answer comes before the next line is sent, bytes pass unchanged,
// Ctrl-Z included), and its help and version.
#include <windows.h>

#include <string>

#include "wine_test.h"

using namespace tevwine;

namespace {

std::string Dialstr() {
  for (const char* candidate : {"dialstr.exe", "..\\..\\tools\\dialstr\\dialstr.exe"}) {
    const std::string path = ProgramDirectory() + candidate;
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return path;
  }
  return {};
}

// dialstr.exe with both standard streams on pipes of ours.
class CoProcess {
 public:
  explicit CoProcess(const std::string& args) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE child_in = nullptr, child_out = nullptr;
    if (!CreatePipe(&child_in, &to_, &inherit, 0) || !CreatePipe(&from_, &child_out, &inherit, 0)) return;
    // Our ends stay ours: the child must see the end of input when we close.
    SetHandleInformation(to_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(from_, HANDLE_FLAG_INHERIT, 0);
    const std::string exe = Dialstr();
    if (WT_CHECK(!exe.empty())) child_ = StartProgram("\"" + exe + "\" " + args, child_out, nullptr, child_in);
    CloseHandle(child_in);
    CloseHandle(child_out);
  }
  ~CoProcess() {
    CloseInput();
    if (child_.process) {
      TerminateProcess(child_.process, 1);
      WaitChild(child_);
    }
    if (from_) CloseHandle(from_);
  }
  bool started() const { return child_.process != nullptr; }
  bool Send(const std::string& text) {
    DWORD n = 0;
    return WriteFile(to_, text.data(), static_cast<DWORD>(text.size()), &n, nullptr) && n == text.size();
  }
  void CloseInput() {
    if (to_) CloseHandle(to_);
    to_ = nullptr;
  }
  // The next answer line, or "(none)" when none comes within the time-out.
  std::string Answer() {
    for (int waited = 0; waited < 20000;) {
      const size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      DWORD waiting = 0;
      if (!PeekNamedPipe(from_, nullptr, 0, nullptr, &waiting, nullptr)) return "(none)";
      if (waiting == 0) {
        Sleep(10);
        waited += 10;
        continue;
      }
      char buffer[4096];
      DWORD n = 0;
      if (!ReadFile(from_, buffer, sizeof buffer, &n, nullptr) || n == 0) return "(none)";
      pending_.append(buffer, n);
    }
    return "(none)";
  }
  int Exit() { return WaitChild(child_); }

 private:
  HANDLE to_ = nullptr, from_ = nullptr;
  Child child_;
  std::string pending_;
};

void BatchAsCoProcess() {
  Group("dialstr --batch answers a co-process line by line, byte for byte");
  CoProcess tool("--batch");
  if (!WT_CHECK(tool.started())) return;
  WT_CHECK(tool.Send("2\t0\t254\t0\t555S12\n"));
  WT_CHECK_EQ(tool.Answer().substr(0, 20), std::string("0x00000000\t0\t555S12\t"));
  // A carriage return and a Ctrl-Z are bytes of the field, not a line end or the end of input.
  WT_CHECK(tool.Send("2\t0\t254\t0\t555\r\n"));
  WT_CHECK_EQ(tool.Answer().substr(0, 18), std::string("0x00000800\t3\t555\r\t"));
  WT_CHECK(tool.Send(std::string("2\t0\t254\t0\t5\x1A") + "5\n"));
  WT_CHECK_EQ(tool.Answer().substr(0, 17), std::string("0x00000800\t1\t5\x1A" "5\t"));
  WT_CHECK(tool.Send("check\tsip\t254\t0\tsip:fax@example.com\n"));
  WT_CHECK_EQ(tool.Answer().substr(0, 13), std::string("0x00000000\t0\t"));
  tool.CloseInput();
  WT_CHECK_EQ(tool.Answer(), std::string("(none)"));
  WT_CHECK_EQ(tool.Exit(), 0);
}

void ListFromStandardInput() {
  Group("dialstr check - takes an address book from Windows, CR LF line ends and all");
  CoProcess tool("check --line g3 -");
  if (!WT_CHECK(tool.started())) return;
  WT_CHECK(tool.Send("0301234567\r\n555S\r\n"));
  tool.CloseInput();
  WT_CHECK_EQ(tool.Answer(), std::string("1: 0301234567: OK"));
  const std::string second = tool.Answer();
  WT_CHECK_EQ(second.substr(0, 45), std::string("2: 555S: fault at character 4: FAX_INVALID_DA"));
  WT_CHECK_EQ(tool.Exit(), 1);
}

void ZeroInAListLine() {
  Group("dialstr check --list refuses a line with a zero character at its position, never checks up to it");
  const std::string list = ProgramDirectory() + "wt-dialstr-zero.txt";
  const std::string text = std::string("0301\0x99\r\n0301234\r\n", 17);
  HANDLE f = CreateFileA(list.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WT_CHECK(f != INVALID_HANDLE_VALUE && WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr));
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  CoProcess tool("check --line g3 --list \"" + list + "\"");
  if (!WT_CHECK(tool.started())) return;
  tool.CloseInput();
  WT_CHECK_EQ(tool.Answer(), std::string("1: 0301<U+0000>x99: a zero character at position 5"));
  WT_CHECK_EQ(tool.Answer(), std::string("2: 0301234: OK"));
  WT_CHECK_EQ(tool.Exit(), 1);
  DeleteFileA(list.c_str());
}

void HelpAndVersion() {
  Group("dialstr --help and --version succeed");
  CoProcess help("--help");
  if (WT_CHECK(help.started())) {
    help.CloseInput();
    WT_CHECK(help.Answer().rfind("dialstr " TEV_VERSION_STRING ": ", 0) == 0);
    WT_CHECK_EQ(help.Exit(), 0);
  }
  CoProcess version("--version");
  if (WT_CHECK(version.started())) {
    version.CloseInput();
    WT_CHECK_EQ(version.Answer(), std::string("dialstr " TEV_VERSION_STRING));
    WT_CHECK_EQ(version.Exit(), 0);
  }
}

}  // namespace

int main() {
  ZeroInAListLine();
  BatchAsCoProcess();
  ListFromStandardInput();
  HelpAndVersion();
  return Finish();
}
