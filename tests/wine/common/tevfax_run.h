// tevfax.exe beside the suite, run as a person or a script runs it, and the
// small readers its suites check the results with.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "wine_test.h"

namespace tevwine {

struct ToolRun {
  int exit = -1;
  std::string out;  // standard output and standard error together
};

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs tevfax.exe beside this program with args; its output in one text.
inline ToolRun Tevfax(const std::string& args) {
  ToolRun run;
  run.exit = RunCaptured("\"" + ProgramDirectory() + "tevfax.exe\" " + args, &run.out);
  return run;
}

}  // namespace tevwine
