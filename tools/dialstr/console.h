// What the tool needs from the console of the platform it runs on.
#pragma once

#include <cstddef>

namespace tevtools::dialstr {

// Prepares standard input and output for the byte-exact batch mode and makes
// the process environment visible to the library's print-out switch.
void PrepareConsole();

// Standard input and output without the C library's buffers, for the batch
// mode, which keeps its own. ReadInput waits only while nothing at all is
// waiting and then returns what there is: 0 at the end of input, -1 on an
// error. WriteOutput writes all or reports false.
long ReadInput(char* buffer, size_t size);
bool WriteOutput(const char* data, size_t size);

}  // namespace tevtools::dialstr
