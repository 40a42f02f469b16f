// What the clients tell a person of a printer that refused them, in the
// same words on every face (tevfax, the automation objects): why an open
// failed, with the fax printers there are when the name matches none; who
// holds a printer's lock and whether that program still runs; and a lock
// that waits, bounded, for another job to end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tevapi.h"

namespace tev::client {

// The names ordered by how near each is to `typed` (the fewest characters
// to insert, drop or change, A-Z folded), nearest first; ties keep their order.
std::vector<std::string> NearestFirst(std::string_view typed, std::vector<std::string> names);

// The installed printers, local and connected, in the spooler's order.
struct InstalledPrinter {
  std::string name, driver;
};
std::vector<InstalledPrinter> InstalledPrinters();

// Why an open gave null, from the reason it left as the last error: the
// library's words (TevOpenFailureText). Both builds.
std::string OpenFailureWords(uint32_t reason);

// Windows only, as the rest below. Why an open of printer gave null, from the reason it left as the last
// error (TevOpenFailureText); a name the spooler does not know also lists
// the fax printers there are, nearest first:
// "the spooler knows no printer of that name, ...; fax printers here, nearest
// first: \"TEV Development Fax\", \"Office Fax\"".
std::string OpenFailureWords(const char* printer, uint32_t reason);

// The fax printers there are, nearest to printer first, for a name that
// matches none: "; fax printers here, nearest first: ..." or "; no fax
// printer is installed (tevfax printers lists every printer)".
std::string PrinterNameHint(const char* printer);

// After TevLock refused because another context holds the printer
// (TEV_ERR_LOCKED, TEV_LOCK_HELD_BY_OTHER): the holding program as the
// printer's store names it and whether it still runs, with how to recover
// the printer when it does not (or that it let the printer go since the
// refusal); waited_ms > 0 adds how long the lock waited.
// Empty after any other answer, and for a legacy context (printer null).
std::string HolderWords(const char* printer, int32_t result, uint32_t reason, uint32_t waited_ms = 0);

// What a lock that waits shows while it waits: the time waited and the limit.
using LockProgress = std::function<void(uint32_t waited_ms, uint32_t wait_ms)>;

struct LockAttempt {
  int32_t result = TEV_OK;
  uint32_t reason = 0;     // the library's last error after a refusal
  uint32_t waited_ms = 0;  // 0 when the first try answered
};

// TevLock; while another context holds the printer, tries again until
// wait_ms have passed. A holder that has ended ends the wait at once: its
// lock never ends by itself. printer names whose holder that is (null: the
// legacy profile's, for a legacy context). progress, if any, is called
// after each try that waits.
LockAttempt LockWaiting(TevHandle h, const char* printer, uint32_t wait_ms, const LockProgress& progress = {});

// The most a lock waits: an hour.
inline constexpr uint32_t kMaxLockWaitSeconds = 3600;

}  // namespace tev::client
