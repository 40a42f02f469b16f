// What the tool needs from the console of the platform it runs on.
#pragma once

namespace dialstr_tool {

// Prepares standard input and output for the byte-exact batch mode and makes
// the process environment visible to the library's print-out switch.
void PrepareConsole();

}  // namespace dialstr_tool
