#include "status.h"

#include <cstdio>

#include "contract/store_contract.h"

namespace tevfax {
namespace {

using tev::contract::HolderState;

std::string Number(const std::optional<uint32_t>& v) { return v ? std::to_string(*v) : "(none)"; }
std::string Text(const std::optional<std::string>& v) { return v ? "\"" + *v + "\"" : "(none)"; }

std::string HolderLine(const StoreSnapshot& s) {
  if (!s.locked()) return "free";
  char mark[16];
  std::snprintf(mark, sizeof mark, "0x%08X", *s.lock);
  std::string line = std::string("held (mark ") + mark + "), holder ";
  switch (s.holder) {
    case HolderState::Running: return line + "still running";
    case HolderState::Gone: return line + "gone (its process ended, or it is an older build that does not say)";
    case HolderState::Unknown: return line + "unknown (its object could not be looked up)";
  }
  return line;
}

std::string JsonNumber(const std::optional<uint32_t>& v) { return v ? std::to_string(*v) : "null"; }
std::string JsonText(const std::optional<std::string>& v) { return v ? JsonString(*v) : "null"; }

}  // namespace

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
  out += "  open contexts   " + Number(s.open_count) + "\n";
  out += "  lock            " + HolderLine(s) + "\n";
  if (s.legacy()) {
    out += "  operation       " + Number(s.operation) +
           (s.operation.value_or(0) ? " (the driver has not taken the options yet)" : "") + "\n";
    return out;
  }
  out += "  ticket          " + std::string(s.published() ? "published as " + Text(s.file_title) : "none published") +
         "\n";
  out += "  task name       " + Text(s.task_name) + "\n";
  out += "  multi-job       " + std::string(s.multi_job.value_or(0) == 1 ? "on" : "off") + ", count " +
         Number(s.multi_job_count) + "\n";
  if (s.temp_file_name && !s.temp_file_name->empty()) out += "  multi-job file  " + Text(s.temp_file_name) + "\n";
  return out;
}

std::string FormatStatusJson(const StoreSnapshot& s) {
  std::string out = "{";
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
  return out + "}\n";
}

UnlockDecision DecideUnlock(const StoreSnapshot& s) {
  if (!s.locked()) return s.published() ? UnlockDecision::Recover : UnlockDecision::NothingToDo;
  return s.holder == HolderState::Gone ? UnlockDecision::Recover : UnlockDecision::NeedsForce;
}

std::vector<std::string> Changes(const StoreSnapshot& before, const StoreSnapshot& after) {
  using namespace tev::contract;
  std::vector<std::string> out;
  auto number = [&](const char* name, const std::optional<uint32_t>& a, const std::optional<uint32_t>& b, bool hex) {
    if (a == b) return;
    auto show = [&](const std::optional<uint32_t>& v) {
      if (!v) return std::string("(none)");
      char buf[16];
      std::snprintf(buf, sizeof buf, hex && *v ? "0x%08X" : "%u", *v);
      return std::string(buf);
    };
    out.push_back(std::string(name) + ": " + show(a) + " -> " + show(b));
  };
  auto text = [&](const char* name, const std::optional<std::string>& a, const std::optional<std::string>& b) {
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
  number("Operation", before.operation, after.operation, false);
  return out;
}

}  // namespace tevfax
