// A printer that refused a client, told in one set of words: Win32, the
// store contract and the library's exports only.
#include "client/printer_state.h"

#include "client/win.h"
#include <winspool.h>

#include <algorithm>

#include "client/hosted_caller.h"
#include "contract/holder.h"
#include "contract/store_contract.h"
#include "tevapi_text.h"

namespace tev::client {
namespace {

// How often a waiting lock tries again: soon after the holder unlocks, and
// seldom enough to cost the holder nothing.
constexpr DWORD kLockRetryMs = 250;

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The task name the holder published with its lock; empty when none.
std::string HolderTaskName(const char* printer) {
  char value[MAX_PATH + 1] = {};
  DWORD size = sizeof value - 1;
  if (RegGetValueA(HKEY_CURRENT_USER, contract::PrinterStoreKey(printer).c_str(), contract::kValueTaskName,
                   RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
    return {};
  return value;
}

// Whether the store still marks the printer held: the holder may have let it
// go between the refusal and this look.
bool StillMarked(const char* printer) {
  DWORD mark = 0, size = sizeof mark;
  return RegGetValueA(HKEY_CURRENT_USER, contract::PrinterStoreKey(printer).c_str(), contract::kValueLock,
                      RRF_RT_REG_DWORD, nullptr, &mark, &size) != ERROR_SUCCESS ||
         mark != 0;
}

bool HeldByAnother(int32_t result, uint32_t reason) {
  return result == TEV_ERR_LOCKED && reason == TEV_LOCK_HELD_BY_OTHER;
}

}  // namespace

std::vector<InstalledPrinter> InstalledPrinters() {
  std::vector<InstalledPrinter> out;
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0, count = 0;
  EnumPrintersA(flags, nullptr, 2, nullptr, 0, &needed, &count);
  if (needed == 0) return out;
  std::vector<BYTE> buf(needed);
  if (!EnumPrintersA(flags, nullptr, 2, buf.data(), needed, &needed, &count)) return out;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buf.data());
  for (DWORD i = 0; i < count; ++i)
    out.push_back({info[i].pPrinterName ? info[i].pPrinterName : "", info[i].pDriverName ? info[i].pDriverName : ""});
  return out;
}

namespace {

// Those whose driver the library supports.
std::vector<std::string> FaxPrinterNames() {
  std::vector<std::string> names;
  for (InstalledPrinter& p : InstalledPrinters())
    if (TevCheckPrinterDriver(p.name.c_str()) == 1) names.push_back(std::move(p.name));
  return names;
}

}  // namespace

std::string PrinterNameHint(const char* printer) {
  const std::vector<std::string> nearest = NearestFirst(printer ? printer : "", FaxPrinterNames());
  if (nearest.empty()) return "; no fax printer is installed (tevfax printers lists every printer)";
  std::string hint = "; fax printers here, nearest first: ";
  for (size_t i = 0; i < nearest.size(); ++i) hint += (i ? ", " : "") + Quoted(nearest[i]);
  return hint;
}

std::string OpenFailureWords(const char* printer, uint32_t reason) {
  std::string words = OpenFailureWords(reason);
  if (reason == TEV_OPEN_NO_PRINTER) words += PrinterNameHint(printer);
  return words;
}

std::string HolderWords(const char* printer, int32_t result, uint32_t reason, uint32_t waited_ms) {
  if (!printer || !HeldByAnother(result, reason)) return {};
  const std::string task = HolderTaskName(printer);
  std::string words = "; held by " + (task.empty() ? std::string("a program that gave no name") : Quoted(task));
  if (const std::string caller = HostedCallerWords(printer); !caller.empty()) words += " for " + caller;
  switch (contract::ProbeHolder(printer)) {
    case contract::HolderState::Running: words += ", which still runs"; break;
    case contract::HolderState::Gone:
      if (!StillMarked(printer)) return words + ", which has let it go since: try again";
      return words + ", which has ended: `tevfax unlock " + Quoted(printer) + "` recovers the printer";
    case contract::HolderState::Unknown: words += ", which may still run (it cannot be checked)"; break;
  }
  if (waited_ms > 0) words += "; still held after " + std::to_string((waited_ms + 500) / 1000) + " s";
  return words;
}

LockAttempt LockWaiting(TevHandle h, const char* printer, uint32_t wait_ms, const LockProgress& progress) {
  const ULONGLONG start = GetTickCount64();
  bool gone_before = false, retried = false;
  for (;;) {
    LockAttempt attempt;
    attempt.result = TevLock(h);
    attempt.reason = GetLastError();  // the library's, after a refusal
    const uint32_t elapsed = static_cast<uint32_t>(GetTickCount64() - start);
    attempt.waited_ms = retried ? std::max<uint32_t>(elapsed, 1) : 0;
    if (!HeldByAnother(attempt.result, attempt.reason) || elapsed >= wait_ms) return attempt;
    // "Gone" twice across a try: not the moment between a holder's unlock
    // and the end of its holder object.
    const bool gone = contract::ProbeHolder(printer) == contract::HolderState::Gone;
    if (gone && gone_before) return attempt;
    gone_before = gone;
    if (progress) progress(elapsed, wait_ms);
    Sleep(std::min<DWORD>(kLockRetryMs, wait_ms - elapsed));
    retried = true;
  }
}

}  // namespace tev::client
