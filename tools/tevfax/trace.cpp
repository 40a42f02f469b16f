// tevfax trace: switches the library's support trace for the current user
// and reads it. The setting is the one the library looks at about once a
// second, so programs that run already follow it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "commands.h"
#include "contract/trace_setting.h"
#include "platform/os.h"
#include "platform/owners.h"

namespace tevtools::tevfax {
namespace {

namespace os = tev::os;
namespace contract = tev::contract;
using tev::os::UniqueKey;

constexpr char kDefaultFileName[] = "tevapi64-trace.txt";

// The setting as the library reads it; empty when off or absent, and
// *why says why a set value is not used.
std::string ReadSetting(std::string* why = nullptr) {
  char buf[os::kPathRoom] = {};
  switch (os::TraceReadUserText(contract::kTraceSettingKey, contract::kTraceSettingValue, buf, sizeof buf)) {
    case os::TraceSetting::kRead: return buf;
    case os::TraceSetting::kMissing: break;
    case os::TraceSetting::kTooLong:
      if (why) *why = "the setting's path is too long for the library, which writes no trace";
      break;
    case os::TraceSetting::kNotAnsi:
      if (why) *why = "the setting's path holds a character that the ANSI code page cannot carry: the library writes no trace";
      break;
  }
  return {};
}

// Whether the library could append to the file: a folder, a missing folder
// or no access says no, with the system's words. Creates the file, empty.
bool Writable(const std::string& path, std::string* why) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return *why = "it is a folder", false;
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) return *why = std::strerror(errno), false;
  std::fclose(f);
  return true;
}

bool WriteSetting(const std::string& path) {
  UniqueKey key(os::RegCreateUserKey(contract::kTraceSettingKey, os::KeyAccess::SetValue));
  return key && os::RegSetValue(key.get(), contract::kTraceSettingValue, os::kRegSz, path.c_str(),
                                static_cast<uint32_t>(path.size() + 1)) == 0;
}

std::string DefaultFile() {
  char dir[os::kPathRoom] = {};
  const uint32_t n = os::TempPath(dir, sizeof dir);
  std::string path = n > 0 && n < sizeof dir ? dir : "";
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += std::filesystem::path::preferred_separator;
  return path + kDefaultFileName;
}

// Programs run in other folders: the setting holds a whole path.
std::string WholePath(const std::string& file) {
  std::error_code error;
  std::filesystem::path whole = std::filesystem::absolute(file, error);
  return error ? file : whole.string();
}

std::string SizeOf(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? "not there yet" : std::to_string(size) + " bytes";
}

// The environment variable of this shell overrides the setting for the
// programs started from it.
void MentionEnvironment() {
  const char* env = os::Environment(contract::kTraceEnvironment);
  if (!env || !*env) return;
  if (contract::SaysTraceOff(env))
    std::printf("note: %s=%s in this environment keeps the programs started from it silent\n",
                contract::kTraceEnvironment, env);
  else
    std::printf("note: %s=%s in this environment overrides the setting for programs started from it\n",
                contract::kTraceEnvironment, env);
}

int On(const Args& args) {
  if (args.positional.size() > 2) return Complain(kExitUsage, "trace on takes at most one FILE");
  const std::string path = WholePath(args.positional.size() == 2 ? args.positional[1] : DefaultFile());
  if (path.size() > contract::MaxTracePath(os::kPathRoom))
    return Complain(kExitUsage, "trace on: the path is too long for the library (at most " +
                                    std::to_string(contract::MaxTracePath(os::kPathRoom)) + " characters)");
  // A switch that names a file no one can write would trace nothing, quietly.
  std::string why;
  if (!Writable(path, &why)) return Complain(kExitRefused, "trace on: " + path + " cannot be written (" + why + ")");
  if (!WriteSetting(path)) return Complain(kExitRefused, "trace on: the setting could not be written");
  std::printf("trace on: %s (running programs follow within a second)\n", path.c_str());
  MentionEnvironment();
  return kExitOk;
}

int Off(const Args& args) {
  if (args.positional.size() != 1) return Complain(kExitUsage, "trace off takes no FILE");
  if (!WriteSetting("")) return Complain(kExitRefused, "trace off: the setting could not be written");
  std::printf("trace off\n");
  MentionEnvironment();
  return kExitOk;
}

int Status(const Args& args) {
  if (args.positional.size() != 1) return Complain(kExitUsage, "trace status takes no FILE");
  std::string unused;
  const std::string path = ReadSetting(&unused);
  if (path.empty()) {
    std::printf("trace off\n");
    if (!unused.empty()) std::printf("  %s\n", unused.c_str());
  } else {
    const std::string older = path + contract::kTraceOlderSuffix;
    std::printf("trace on: %s (%s)\n", path.c_str(), SizeOf(path).c_str());
    if (std::string why; !Writable(path, &why)) std::printf("  the file cannot be written (%s): nothing is traced\n", why.c_str());
    std::printf("  older file: %s (%s)\n", older.c_str(), SizeOf(older).c_str());
    std::printf("  each file grows to %llu bytes, then becomes the older one\n",
                static_cast<unsigned long long>(contract::kTraceFileLimit));
  }
  MentionEnvironment();
  return kExitOk;
}

// Copies a file from offset to standard output; the new offset.
uint64_t CopyFrom(const std::string& path, uint64_t offset) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return offset;
  std::fseek(f, static_cast<long>(offset), SEEK_SET);
  char buf[16384];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
    std::fwrite(buf, 1, n, stdout);
    offset += n;
  }
  std::fclose(f);
  std::fflush(stdout);
  return offset;
}

// The first bytes of a file: its first line's stamp tells one file from the
// next that takes its name.
std::string HeadOf(const std::string& path) {
  char buf[64] = {};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  const size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  return std::string(buf, n);
}

// Follows the file across its rotations: when another file takes its name,
// the rest of the one being read is read from its older name first.
[[noreturn]] void Follow(const std::string& path, uint64_t offset) {
  const std::string older = path + contract::kTraceOlderSuffix;
  std::string head = HeadOf(path);
  for (;;) {  // until interrupted
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const std::string now = HeadOf(path);
    const size_t n = std::min(now.size(), head.size());
    if (!head.empty() && (now.empty() || now.compare(0, n, head, 0, n) != 0)) {
      // Another file: the one being read is the older one now, or it began
      // again in place and its lines are gone.
      if (HeadOf(older).starts_with(head)) CopyFrom(older, offset);
      offset = 0;
    }
    head = now;
    offset = CopyFrom(path, offset);
  }
}

int Show(const Args& args) {
  if (args.positional.size() != 1) return Complain(kExitUsage, "trace show takes no FILE");
  std::string why;
  const std::string path = ReadSetting(&why);
  if (path.empty()) return Complain(kExitRefused, why.empty() ? "the trace is off (tevfax trace on [FILE])" : why);
  const uint64_t offset = CopyFrom(path, 0);
  if (!args.Has("--follow")) return kExitOk;
  Follow(path, offset);
}

}  // namespace

int RunTrace(const Args& args) {
  const std::string what = args.positional.empty() ? "" : args.positional[0];
  if (what == "on") return On(args);
  if (what == "off") return Off(args);
  if (what == "status") return Status(args);
  if (what == "show") return Show(args);
  return Complain(kExitUsage, "trace takes on [FILE], off, status or show [--follow]");
}

}  // namespace tevtools::tevfax
