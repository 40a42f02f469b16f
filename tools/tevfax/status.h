// What a printer's store (or the legacy profile's STATUS section) says, shown
// for people and for scripts, and what `unlock` may do about it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "contract/holder.h"

namespace tevfax {

struct StoreSnapshot {
  std::string printer;  // empty for the legacy profile
  bool found = false;   // the key or the section exists
  std::optional<std::string> version;
  std::optional<uint32_t> open_count;
  std::optional<uint32_t> lock;
  std::optional<uint32_t> fax_settings;   // printer only
  std::optional<std::string> file_title;  // printer only
  std::optional<std::string> task_name;   // printer only
  std::optional<uint32_t> multi_job;      // printer only
  std::optional<uint32_t> multi_job_count;
  std::optional<std::string> temp_file_name;
  std::optional<uint32_t> operation;      // legacy only: the driver has not taken the options yet
  tev::contract::HolderState holder = tev::contract::HolderState::Unknown;  // when lock is set

  bool legacy() const { return printer.empty(); }
  bool locked() const { return lock.value_or(0) != 0; }
  bool published() const { return fax_settings.value_or(0) != 0; }
};

std::string FormatStatusText(const StoreSnapshot& s);
std::string FormatStatusJson(const StoreSnapshot& s);

enum class UnlockDecision {
  NothingToDo,  // not locked, no ticket published
  Recover,      // the holder is gone (or there is none): safe to reset
  NeedsForce,   // a holder that may still run: only with --force
};
UnlockDecision DecideUnlock(const StoreSnapshot& s);

// Every value that differs between two readings of one store, one line each:
// "Lock: 0x00190028 -> 0", "FileTitle: \"tev4A2.tmp\" -> \"\"".
std::vector<std::string> Changes(const StoreSnapshot& before, const StoreSnapshot& after);

// "\"text\"" with JSON escapes.
std::string JsonString(const std::string& text);

}  // namespace tevfax
