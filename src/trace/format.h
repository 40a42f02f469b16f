// The printf check for the trace's own formatting functions. MinGW's C++
// stdio is its own ANSI one, which knows %zu; plain "printf" would check
// against the system's older rules there.
#pragma once

#include <cstdio>

#ifdef __MINGW_PRINTF_FORMAT
#define TEV_PRINTF_FORMAT(format_index, first_argument) \
  __attribute__((format(__MINGW_PRINTF_FORMAT, format_index, first_argument)))
#else
#define TEV_PRINTF_FORMAT(format_index, first_argument) __attribute__((format(printf, format_index, first_argument)))
#endif
