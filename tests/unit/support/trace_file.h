// The support trace in host tests: switched on for the simulated process,
// and its file read back.
#pragma once

#include <string>
#include <vector>

namespace tevtest {

// Switches the trace on into a new file in the temporary folder (through
// the environment variable of the simulated process); its path.
std::string TraceToFile(const std::string& name = "trace.txt");
// Switches it off again (the environment variable "off").
void TraceOff();
std::string ReadFile(const std::string& path);
std::vector<std::string> Lines(const std::string& text);
// A line's text after its stamp (time, process/thread, context), for
// comparisons: a failed call's begins with "! ".
std::string AfterStamp(const std::string& line);

}  // namespace tevtest
