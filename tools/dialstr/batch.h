// The batch mode of the dialstr tool: one tab-separated call per input line,
// one tab-separated answer per line (docs/dialstr-batch.md).
#pragma once

#include <cstddef>
#include <string_view>

namespace tevtools::dialstr {

// Room that one answer takes at most, its line end included.
inline constexpr size_t kMaxAnswer = 1024;

// Exit statuses of the batch mode.
inline constexpr int kBatchAllWellFormed = 0;
inline constexpr int kBatchSomeMalformed = 1;
inline constexpr int kBatchStreamFailed = 3;

// Answers every line of standard input on standard output.
int RunBatch();

}  // namespace tevtools::dialstr
