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
// Overrides the setting for one process: a path, or "off".
inline constexpr char kTraceEnvironment[] = "TEVAPI_TRACE";
inline constexpr char kTraceEnvironmentOff[] = "off";
// The file grows to this size, then becomes <path>.1 (replacing the one
// before) and a new file begins.
inline constexpr unsigned long long kTraceFileLimit = 8ull * 1024 * 1024;
inline constexpr char kTraceOlderSuffix[] = ".1";

}  // namespace tev::contract
