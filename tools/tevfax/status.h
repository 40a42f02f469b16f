// What a printer's store (or the legacy profile's STATUS section) says, shown
// for people and for scripts, and what `unlock` may do about it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "contract/holder.h"

namespace tevtools::tevfax {

// A number as the library reads it: missing, a number, or a value that is
// there but no number ("unreadable"), with what was found instead.
struct Number {
  std::optional<uint32_t> value;
  std::string found;  // unreadable: the type and size, or the text, that was there
  std::string why;    // unreadable: why that is no number

  Number() = default;
  Number(std::nullopt_t) {}
  Number(std::optional<uint32_t> v) : value(v) {}
  Number(uint32_t v) : value(v) {}
  static Number Unreadable(std::string found, std::string why);

  bool unreadable() const { return !found.empty(); }
  bool present() const { return value || unreadable(); }
  // Set to something other than 0: a number, or a value no one can take for 0.
  bool nonzero() const { return unreadable() || value.value_or(0) != 0; }
  bool operator==(const Number& o) const { return value == o.value && found == o.found && why == o.why; }
  bool operator!=(const Number& o) const { return !(*this == o); }
};

// A store value under a number's name, as the registry answered: its type,
// its size in bytes and, when it fits in 4, its bytes as a number. Only a
// 4-byte REG_DWORD is a number.
Number StoreNumber(uint32_t type, uint32_t size, uint32_t bytes);
// A store value that could not be read at all (registry error).
Number StoreNumberError(uint32_t error);
// A profile value's text as read into the library's room for a number.
Number ProfileNumber(const std::string& text);

struct StoreSnapshot {
  std::string printer;  // empty for the legacy profile
  bool found = false;   // the key or the section exists
  std::optional<std::string> version;
  Number open_count;
  Number lock;
  Number fax_settings;                    // printer only
  std::optional<std::string> file_title;  // printer only
  std::optional<std::string> task_name;   // printer only
  Number multi_job;                       // printer only
  Number multi_job_count;
  std::optional<std::string> temp_file_name;
  Number operation;                       // legacy only: the driver has not taken the options yet
  // When lock holds a number other than 0; an unreadable lock has no holder to ask.
  tev::contract::HolderState holder = tev::contract::HolderState::Unknown;
  // While locked: the processes now running whose program has the file name
  // of the task name (the holder's command-line token), by process id; the
  // store keeps no process id, so this is as near as it can be told.
  // nullopt when they were not looked up.
  std::optional<std::vector<uint32_t>> task_processes;
  // While locked by a job that tevhost64.exe serves for another program:
  // that program and its process ("\"C:\\...\\app.exe\" (process 1234)").
  std::string hosted_caller;

  bool legacy() const { return printer.empty(); }
  // An unreadable "Lock" counts as held: the library will not lock over it.
  bool locked() const { return lock.nonzero(); }
  bool published() const { return fax_settings.nonzero(); }
  // The values whose misfit keeps the library from opening or locking.
  bool stuck_by_misfit() const { return lock.unreadable() || open_count.unreadable(); }
  // Every unreadable value with its name, in the order status shows them.
  std::vector<std::pair<const char*, const Number*>> Unreadable() const;
};

// The program's file name in a task name: "report.exe" of "C:\Apps\report.exe".
std::string TaskProgram(const std::string& task_name);

std::string FormatStatusText(const StoreSnapshot& s);
std::string FormatStatusJson(const StoreSnapshot& s);

enum class UnlockDecision {
  NothingToDo,  // not locked, no ticket published
  Recover,      // the holder is gone (or there is none): safe to reset
  NeedsForce,   // a holder that may still run, or a value that is no number: only with --force
};
UnlockDecision DecideUnlock(const StoreSnapshot& s);

// Every value that differs between two readings of one store, one line each:
// "Lock: 0x00190028 -> 0", "FileTitle: \"tev4A2.tmp\" -> \"\"",
// "Lock: unreadable (REG_SZ of 9 bytes) -> 0".
std::vector<std::string> Changes(const StoreSnapshot& before, const StoreSnapshot& after);

// What an unreadable number was, for people: "REG_SZ of 9 bytes, not a 4-byte REG_DWORD".
std::string DescribeUnreadable(const Number& n);

// "\"text\"" with JSON escapes.
std::string JsonString(const std::string& text);

}  // namespace tevtools::tevfax
