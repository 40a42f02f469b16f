// The subcommands of tevfax. Each returns the program's exit code and writes
// its one-line complaint itself.
#pragma once

#include <string>
#include <vector>

#include "cli.h"

namespace tevtools::tevfax {

inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;  // the library, the printer or the device said no
inline constexpr int kExitUsage = 2;

// "tevfax: <what>" on standard error; returns code.
int Complain(int code, const std::string& what);

int RunPrinters(const Args& args);
int RunStatus(const Args& args);
int RunSend(const Args& args);
int RunUnlock(const Args& args);
int RunResetLegacy(const Args& args);
int RunResult(const Args& args);
int RunCheck(const Args& args);
int RunDevPrinter(const Args& args);

// The development printer's name when --name does not give one.
inline constexpr char kDevPrinterName[] = "TEV Development Fax";

// tevdrivers.txt beside the tevapi64.dll this program runs with; empty when
// that cannot be told.
std::string DriverTablePath();
int RunTrace(const Args& args);  // trace.cpp
int RunDialing(const Args& args);  // dialing.cpp
// Its options, each with the rule of its setting.
std::vector<OptionRule> DialingOptions();

}  // namespace tevtools::tevfax
