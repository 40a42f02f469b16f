// tevfax trace: switches the library's support trace for the current user
// and reads it. The setting is the one the library looks at about once a
// second, so programs that run already follow it.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "commands.h"
#include "contract/trace_setting.h"
#include "platform/os.h"
#include "platform/owners.h"

namespace tevfax {
namespace {

namespace os = tev::os;
namespace contract = tev::contract;
using tev::os::UniqueKey;

constexpr char kDefaultFileName[] = "tevapi64-trace.txt";

// The setting as the library reads it; empty when off or absent.
std::string ReadSetting() {
  UniqueKey key(os::RegCreateUserKey(contract::kTraceSettingKey, os::KeyAccess::QueryValue));
  if (!key) return {};
  char buf[os::kPathRoom] = {};
  uint32_t size = sizeof buf - 1;
  uint32_t type = 0;
  if (os::RegQueryValue(key.get(), contract::kTraceSettingValue, os::kRegSz, buf, &size, &type) != 0 ||
      type != os::kRegSz)
    return {};
  return buf;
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
  if (const char* env = os::Environment(contract::kTraceEnvironment); env && *env)
    std::printf("note: %s=%s in this environment overrides the setting for programs started from it\n",
                contract::kTraceEnvironment, env);
}

int On(const Args& args) {
  if (args.positional.size() > 2) return Complain(kExitUsage, "trace on takes at most one FILE");
  const std::string path = WholePath(args.positional.size() == 2 ? args.positional[1] : DefaultFile());
  if (path.size() + sizeof contract::kTraceOlderSuffix > os::kPathRoom)
    return Complain(kExitUsage, "trace on: the path is too long for the library (at most " +
                                    std::to_string(os::kPathRoom - sizeof contract::kTraceOlderSuffix) +
                                    " characters)");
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
  const std::string path = ReadSetting();
  if (path.empty()) {
    std::printf("trace off\n");
  } else {
    const std::string older = path + contract::kTraceOlderSuffix;
    std::printf("trace on: %s (%s)\n", path.c_str(), SizeOf(path).c_str());
    std::printf("  older file: %s (%s)\n", older.c_str(), SizeOf(older).c_str());
    std::printf("  each file grows to %llu bytes, then becomes the older one\n",
                static_cast<unsigned long long>(contract::kTraceFileLimit));
  }
  MentionEnvironment();
  return kExitOk;
}

// Copies the file from offset to standard output; the new offset.
uint64_t CopyFrom(const std::string& path, uint64_t offset) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return offset;
  std::fseek(f, 0, SEEK_END);
  const long end = std::ftell(f);
  if (end >= 0 && static_cast<uint64_t>(end) < offset) offset = 0;  // a new file began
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

int Show(const Args& args) {
  if (args.positional.size() != 1) return Complain(kExitUsage, "trace show takes no FILE");
  const std::string path = ReadSetting();
  if (path.empty()) return Complain(kExitRefused, "the trace is off (tevfax trace on [FILE])");
  uint64_t offset = CopyFrom(path, 0);
  if (!args.Has("--follow")) return kExitOk;
  for (;;) {  // until interrupted
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    offset = CopyFrom(path, offset);
  }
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

}  // namespace tevfax
