// Where the support trace is switched on: shared by the library, which reads
// it, and tevfax, which writes it. Header-only.
#pragma once

#include "contract/store_contract.h"

namespace tev::contract {

// HKEY_CURRENT_USER\<kTraceSettingKey>, value <kTraceSettingValue>: the path
// of the trace file, a REG_SZ; empty or absent means no trace. The key is the
// library's settings key, beside its other per-user settings.
inline constexpr const char* kTraceSettingKey = kSettingsKey;
inline constexpr char kTraceSettingValue[] = "TraceFile";
// Overrides the setting for one process: a path, or "off" (in any case).
inline constexpr char kTraceEnvironment[] = "TEVAPI_TRACE";
inline constexpr char kTraceEnvironmentOff[] = "off";

inline bool SaysTraceOff(const char* value) {
  const char* off = kTraceEnvironmentOff;
  for (; *off; ++off, ++value)
    if ((*value | 0x20) != *off) return false;
  return *value == '\0';
}

// What the writers of one file share (its mutex, its count of dropped
// lines) is named after its full path, case-folded, with either separator:
// one name for every spelling of one file.
inline void TraceSharedName(const char* full_path, char (&out)[64]) {
  unsigned long long hash = 14695981039346656037ull;  // FNV-1a
  for (const char* p = full_path; *p; ++p) {
    char c = *p;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '/') c = '\\';
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  char* o = out;
  for (const char* t = "Local\\tevapi64.trace."; *t;) *o++ = *t++;
  for (int shift = 60; shift >= 0; shift -= 4) *o++ = "0123456789abcdef"[(hash >> shift) & 0xf];
  *o = '\0';
}
// The file grows to this size, then becomes <path>.1 (replacing the one
// before) and a new file begins.
inline constexpr unsigned long long kTraceFileLimit = 8ull * 1024 * 1024;
inline constexpr char kTraceOlderSuffix[] = ".1";
// The longest trace path in a buffer of `room` bytes: the older file's name
// must fit beside it.
inline constexpr size_t MaxTracePath(size_t room) { return room - sizeof kTraceOlderSuffix; }

}  // namespace tev::contract
