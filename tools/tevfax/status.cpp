/*
 * Turns a snapshot of a printer's store or of the legacy profile into the text and JSON of the
 * status command, decides whether its lock may be reset, and lists what differs between two
 * snapshots. Raw registry values and profile texts first become a Number, which has a value, or is
 * unreadable with what was found and why, or has neither when absent. The formatters, DecideUnlock
 * and Changes work on the snapshot alone and do not touch the store, so what they say is as old as
 * the snapshot.
 */
#include "status.h"

#include <cstdio>

#include "contract/numbers.h"
#include "contract/store_contract.h"

namespace tevtools::tevfax {
namespace {

using tev::contract::HolderState;

struct TypeName {
  uint32_t type;
  const char* name;
};
// The registry's value types, to say what was found where a number was not.
constexpr TypeName kRegistryTypes[] = {
    {0, "REG_NONE"},  {1, "REG_SZ"},   {2, "REG_EXPAND_SZ"}, {3, "REG_BINARY"}, {4, "REG_DWORD"},
    {5, "REG_DWORD_BIG_ENDIAN"},       {6, "REG_LINK"},      {7, "REG_MULTI_SZ"}, {11, "REG_QWORD"},
};

// A type without a row in the table is still named by its number: 8 gives "type 8".
std::string RegistryTypeName(uint32_t type) {
  for (const TypeName& t : kRegistryTypes)
    if (t.type == type) return t.name;
  return "type " + std::to_string(type);
}

// Keeps three cases apart: unreadable with its reason, a value, and "(none)" for a number that is
// not there.
std::string Shown(const Number& v) {
  if (v.unreadable()) return "unreadable (" + DescribeUnreadable(v) + ")";
  return v.value ? std::to_string(*v.value) : "(none)";
}
std::string Text(const std::optional<std::string>& v) { return v ? "\"" + *v + "\"" : "(none)"; }

// The unreadable case must be settled first, since such a lock has no value to show. After that
// locked() has to imply a value, because the mark is read from *s.lock.value without another test.
std::string HolderLine(const StoreSnapshot& s) {
  if (s.lock.unreadable())
    return "unreadable (" + DescribeUnreadable(s.lock) + "): the library will not lock over it; " +
           "`tevfax " + (s.legacy() ? "reset-legacy" : "unlock") + " --force` resets it";
  if (!s.locked()) return "free";
  // "0x", eight digits and the closing NUL take 11 of the 16 bytes.
  char mark[16];
  std::snprintf(mark, sizeof mark, "0x%08X", *s.lock.value);
  std::string line = std::string("held (mark ") + mark + ")";
  if (s.task_name && !s.task_name->empty()) line += " by task " + Text(s.task_name);
  if (!s.hosted_caller.empty()) line += " for " + s.hosted_caller;
  line += ", holder ";
  switch (s.holder) {
    case HolderState::Running: line += "still running"; break;
    case HolderState::Gone: line += "gone (its process ended, or it is an older build that does not say)"; break;
    case HolderState::Unknown: line += "unknown (its object could not be looked up)"; break;
  }
  // Without a process list nothing is said about processes; an empty list is a finding of its own,
  // that no process of the program runs. The ids belong to the program's name, so one of them need
  // not be the holder.
  if (s.task_processes && s.task_name && !s.task_name->empty()) {
    const std::string program = TaskProgram(*s.task_name);
    if (s.task_processes->empty()) {
      line += "; no process of " + program + " runs";
    } else {
      line += "; processes of " + program + " now: ";
      for (size_t i = 0; i < s.task_processes->size(); ++i)
        line += (i ? ", " : "") + std::to_string((*s.task_processes)[i]);
    }
  }
  return line;
}

// An unreadable number is null here and described under "unreadable".
std::string JsonNumber(const Number& v) { return v.value ? std::to_string(*v.value) : "null"; }
std::string JsonText(const std::optional<std::string>& v) { return v ? JsonString(*v) : "null"; }

}  // namespace

// Takes what follows the last slash of either kind: "C:\Apps\memo.exe" gives "memo.exe", and a
// name without a slash is returned whole.
std::string TaskProgram(const std::string& task_name) {
  const size_t slash = task_name.find_last_of("\\/");
  return slash == std::string::npos ? task_name : task_name.substr(slash + 1);
}

// Leaves value unset, so JsonNumber writes null and the two texts carry the explanation.
Number Number::Unreadable(std::string found, std::string why) {
  Number n;
  n.found = std::move(found);
  n.why = std::move(why);
  return n;
}

// bytes is used only when both type and size fit. Otherwise the result says what was there, for
// example "REG_BINARY of 1 byte", and no number is made from it.
Number StoreNumber(uint32_t type, uint32_t size, uint32_t bytes) {
  if (tev::contract::IsStoreNumber(type, size)) return bytes;
  return Number::Unreadable(RegistryTypeName(type) + " of " + std::to_string(size) + (size == 1 ? " byte" : " bytes"),
                            "not a " + std::to_string(tev::contract::kStoreNumberSize) + "-byte " +
                                RegistryTypeName(tev::contract::kStoreNumberType));
}

Number StoreNumberError(uint32_t error) {
  return Number::Unreadable("a value that cannot be read", "error " + std::to_string(error));
}

Number ProfileNumber(const std::string& text) {
  using namespace tev::contract;
  // Tested before parsing: a text that fills the room may be incomplete, and its leading digits
  // could pass for a valid but different number. It is shown shortened, with "..." after it.
  if (!ProfileNumberTextFits(static_cast<uint32_t>(text.size())))
    return Number::Unreadable(JsonString(text.substr(0, kProfileNumberRoom - 1) + "..."),
                              "fills the " + std::to_string(kProfileNumberRoom) + "-byte room for a number");
  std::optional<uint32_t> n = ParseProfileNumber(text.c_str(), 0);
  if (!n) return Number::Unreadable(JsonString(text), "outside 32 bits");
  return *n;
}

std::string DescribeUnreadable(const Number& n) { return n.found + ", " + n.why; }

// The pointers lead into this snapshot, so the list must not be used after the snapshot is gone.
// The order is fixed, which keeps the "unreadable" object of the JSON stable.
std::vector<std::pair<const char*, const Number*>> StoreSnapshot::Unreadable() const {
  using namespace tev::contract;
  const std::pair<const char*, const Number*> all[] = {
      {kValueOpenCount, &open_count}, {kValueLock, &lock},
      {kValueFaxSettings, &fax_settings}, {kValueMultiJob, &multi_job},
      {kValueMultiJobCount, &multi_job_count}, {kValueOperation, &operation},
  };
  std::vector<std::pair<const char*, const Number*>> out;
  for (const auto& v : all)
    if (v.second->unreadable()) out.push_back(v);
  return out;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", c);
          out += esc;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string FormatStatusText(const StoreSnapshot& s) {
  std::string out = s.legacy() ? "legacy profile (STATUS section)\n" : "printer \"" + s.printer + "\"\n";
  if (!s.found) return out + "  no store yet: no program has opened it\n";
  out += "  version         " + Text(s.version) + "\n";
  out += "  open contexts   " + Shown(s.open_count) +
         (s.open_count.unreadable() ? ": the library will not open it" : "") + "\n";
  out += "  lock            " + HolderLine(s) + "\n";
  // The legacy profile ends here: ticket, task name and multi-job lines are shown for printers
  // only.
  if (s.legacy()) {
    out += "  operation       " + Shown(s.operation) +
           (s.operation.value.value_or(0) ? " (the driver has not taken the options yet)" : "") + "\n";
    return out;
  }
  const std::string ticket = s.fax_settings.unreadable() ? "FaxSettings " + Shown(s.fax_settings)
                             : s.published()                ? "published as " + Text(s.file_title)
                                                            : "none published";
  out += "  ticket          " + ticket + "\n";
  out += "  task name       " + Text(s.task_name) + "\n";
  // Only the value 1 reads as "on"; 0, any other number and a missing value read as "off".
  out += "  multi-job       " +
         (s.multi_job.unreadable() ? Shown(s.multi_job) : s.multi_job.value.value_or(0) == 1 ? "on" : "off") +
         ", count " + Shown(s.multi_job_count) + "\n";
  if (s.temp_file_name && !s.temp_file_name->empty()) out += "  multi-job file  " + Text(s.temp_file_name) + "\n";
  return out;
}

std::string FormatStatusJson(const StoreSnapshot& s) {
  std::string out = "{";
  // value must already be valid JSON, since only the name is quoted here. The comma depends on the
  // length: out holds just "{" before the first field.
  auto field = [&](const char* name, const std::string& value) {
    if (out.size() > 1) out += ",";
    out += JsonString(name) + ":" + value;
  };
  field("printer", s.legacy() ? "null" : JsonString(s.printer));
  field("legacy", s.legacy() ? "true" : "false");
  field("found", s.found ? "true" : "false");
  field("version", JsonText(s.version));
  field("openCount", JsonNumber(s.open_count));
  field("lock", JsonNumber(s.lock));
  field("holder", s.locked() ? JsonString(tev::contract::HolderStateName(s.holder)) : "null");
  // null means that nothing is locked or no process list was made; [] means that the list was made
  // and no process was found.
  std::string pids = "null";
  if (s.locked() && s.task_processes) {
    pids = "[";
    for (size_t i = 0; i < s.task_processes->size(); ++i)
      pids += (i ? "," : "") + std::to_string((*s.task_processes)[i]);
    pids += "]";
  }
  field("holderTaskProcesses", pids);
  field("holderServedFor", s.hosted_caller.empty() ? "null" : JsonString(s.hosted_caller));
  // The set of fields depends on the kind of store, so a script should look at "legacy" before it
  // expects "operation" or the ticket fields.
  if (s.legacy()) {
    field("operation", JsonNumber(s.operation));
  } else {
    field("ticketPublished", s.published() ? "true" : "false");
    field("faxSettings", JsonNumber(s.fax_settings));
    field("fileTitle", JsonText(s.file_title));
    field("taskName", JsonText(s.task_name));
    field("multiJob", JsonNumber(s.multi_job));
    field("multiJobCount", JsonNumber(s.multi_job_count));
    field("multiJobFile", JsonText(s.temp_file_name));
  }
  // {"Lock":{"found":"REG_SZ of 9 bytes","why":"not a 4-byte REG_DWORD"}}; {} when every number reads.
  std::string unreadable = "{";
  for (const auto& [name, n] : s.Unreadable())
    unreadable += std::string(unreadable.size() > 1 ? "," : "") + JsonString(name) + ":{\"found\":" +
                  JsonString(n->found) + ",\"why\":" + JsonString(n->why) + "}";
  field("unreadable", unreadable + "}");
  return out + "}\n";
}

UnlockDecision DecideUnlock(const StoreSnapshot& s) {
  // No library wrote such a value: there is no holder to ask, only --force to decide.
  if (s.stuck_by_misfit()) return UnlockDecision::NeedsForce;
  // A free lock can still leave a published ticket behind, which is worth clearing; with neither
  // there is nothing to do.
  if (!s.locked()) return s.published() ? UnlockDecision::Recover : UnlockDecision::NothingToDo;
  // An unknown holder is treated like a running one: only a holder known to be gone is recovered
  // without --force.
  return s.holder == HolderState::Gone ? UnlockDecision::Recover : UnlockDecision::NeedsForce;
}

// Returns one line for each value that differs, in a fixed order, and an empty list when both
// snapshots agree.
std::vector<std::string> Changes(const StoreSnapshot& before, const StoreSnapshot& after) {
  using namespace tev::contract;
  std::vector<std::string> out;
  auto number = [&](const char* name, const Number& a, const Number& b, bool hex) {
    if (a == b) return;
    auto show = [&](const Number& v) {
      if (!v.value) return v.unreadable() ? "unreadable (" + v.found + ")" : std::string("(none)");
      char buf[16];
      // Zero is written plainly even where hex is asked for, so a lock that was released reads
      // "Lock: 0x00001234 -> 0".
      std::snprintf(buf, sizeof buf, hex && *v.value ? "0x%08X" : "%u", *v.value);
      return std::string(buf);
    };
    out.push_back(std::string(name) + ": " + show(a) + " -> " + show(b));
  };
  auto text = [&](const char* name, const std::optional<std::string>& a, const std::optional<std::string>& b) {
    // A missing text and an empty one are different here: the change from one to the other is
    // listed as (none) -> "".
    if (a != b) out.push_back(std::string(name) + ": " + Text(a) + " -> " + Text(b));
  };
  number(kValueLock, before.lock, after.lock, true);
  number(kValueOpenCount, before.open_count, after.open_count, false);
  number(kValueFaxSettings, before.fax_settings, after.fax_settings, false);
  text(kValueFileTitle, before.file_title, after.file_title);
  text(kValueTaskName, before.task_name, after.task_name);
  number(kValueMultiJob, before.multi_job, after.multi_job, false);
  number(kValueMultiJobCount, before.multi_job_count, after.multi_job_count, false);
  text(kValueTempFileName, before.temp_file_name, after.temp_file_name);
  text(kValueVersion, before.version, after.version);
  number(kValueOperation, before.operation, after.operation, false);
  return out;
}

}  // namespace tevtools::tevfax
