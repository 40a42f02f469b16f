#include "support/trace_file.h"

#include <fstream>
#include <sstream>

#include "contract/trace_setting.h"
#include "platform/sim/sim.h"
#include "trace/trace_testing.h"

namespace tevtest {

std::string TraceToFile(const std::string& name) {
  const std::string path = tev::sim::TempDir() + "/" + name;
  std::remove(path.c_str());
  tev::sim::SetEnv(tev::contract::kTraceEnvironment, path);
  tev::trace::testing::RecheckNow();
  tev::trace::testing::ForgetDropped();
  return path;
}

void TraceOff() {
  tev::sim::SetEnv(tev::contract::kTraceEnvironment, std::string(tev::contract::kTraceEnvironmentOff));
  tev::trace::testing::RecheckNow();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string AfterStamp(const std::string& line) {
  // "YYYY-MM-DDThh:mm:ss.mmm+hh:mm pid/tid #context " is three fields.
  size_t at = 0;
  for (int i = 0; i < 3 && at != std::string::npos; ++i) at = line.find(' ', at + 1);
  return at == std::string::npos ? line : line.substr(at + 1);
}

}  // namespace tevtest
