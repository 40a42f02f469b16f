// What every tool answers the same way: its help, its version and a usage
// error in one line. Header-only, so each tool stays one program.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

namespace tevtools {

// "TOOL: PROBLEM (TOOL --help tells the usage)" on standard error; gives
// `status`, the tool's exit status for a usage error.
inline int UsageError(const char* tool, const std::string& problem, int status) {
  std::fprintf(stderr, "%s: %s (%s --help tells the usage)\n", tool, problem.c_str(), tool);
  return status;
}

// Answers --help or -h anywhere, "help" as the first argument and --version
// as the first; true when it answered (the tool then exits 0).
inline bool AnsweredHelpOrVersion(int argc, char** argv, const char* tool, const char* help) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 ||
        (i == 1 && std::strcmp(argv[i], "help") == 0)) {
      std::fputs(help, stdout);
      return true;
    }
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", tool, TEV_VERSION_STRING);
    return true;
  }
  return false;
}

}  // namespace tevtools
