// The batch mode of the dialstr tool: one tab-separated call per input line,
// one tab-separated answer per line.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace dialstr_tool {

// Answers one input line (without its line end). On a malformed line the
// answer is "ERROR\t" and the reason, and the result is false.
bool AnswerLine(std::string_view line, std::string* answer);

// Answers every line of `in` on `out`; 0 when every line was well formed, else 1.
int RunBatch(std::FILE* in, std::FILE* out);

}  // namespace dialstr_tool
