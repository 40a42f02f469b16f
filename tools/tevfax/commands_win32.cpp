// The subcommands that talk to the spooler, the store and the legacy profile.
#include "client/win.h"
#include <io.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "client/capabilities.h"
#include "client/hosted_caller.h"
#include "client/printer_state.h"
#include "client/send_road.h"
#include "commands.h"
#include "contract/driver_table.h"
#include "contract/holder.h"
#include "contract/numbers.h"
#include "contract/objects.h"
#include "contract/store_contract.h"
#include "job.h"
#include "progress.h"
#include "status.h"
#include "tevapi.h"
#include "tevapi_text.h"
#include "decoder/decoder.h"
#include "platform/owners.h"
#include "platform/unique.h"
#include "published.h"

namespace tevtools::tevfax {
namespace {

namespace contract = tev::contract;
namespace os = tev::os;
using contract::HolderState;

// How long the tool waits for one of the library's named mutexes.
constexpr uint32_t kMutexWaitMs = 10000;

// ---- owners ------------------------------------------------------------------

class Key {
 public:
  Key(const std::string& path, REGSAM access) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, access, &opened) == ERROR_SUCCESS) key_.reset(opened);
  }
  explicit operator bool() const { return static_cast<bool>(key_); }

  // A number under name, read by the library's rule: a value of any other
  // type or size is reported as unreadable, never taken for 0 or a count.
  Number ReadNumber(const char* name) const {
    DWORD type = 0, value = 0, size = sizeof value;
    const LSTATUS rc = RegQueryValueExA(key_.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (rc == ERROR_FILE_NOT_FOUND) return Number();
    // ERROR_MORE_DATA still gives the type and the size that did not fit.
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return StoreNumberError(static_cast<uint32_t>(rc));
    return StoreNumber(type, size, rc == ERROR_SUCCESS ? value : 0);
  }
  std::optional<std::string> Text(const char* name) const {
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key_.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
      return std::nullopt;
    std::string value(size, '\0');
    if (RegQueryValueExA(key_.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS)
      return std::nullopt;
    value.resize(std::min<size_t>(size, value.size()));
    while (!value.empty() && value.back() == '\0') value.pop_back();
    return value;
  }
  bool SetDword(const char* name, uint32_t v) const {
    return RegSetValueExA(key_.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) == ERROR_SUCCESS;
  }
  bool SetText(const char* name, const std::string& v) const {
    return RegSetValueExA(key_.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                          static_cast<DWORD>(v.size() + 1)) == ERROR_SUCCESS;
  }

 private:
  tev::os::UniqueOf<HKEY, RegCloseKey> key_;
};

class Context {
 public:
  explicit Context(const std::string& printer) : h_(TevOpenEx(printer.c_str())), refusal_(h_ ? 0 : GetLastError()) {}
  ~Context() {
    if (h_) TevClose(h_);
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  TevHandle get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  // Why the open failed: the library's TEV_OPEN_ reason.
  uint32_t refusal() const { return refusal_; }

 private:
  TevHandle h_;
  uint32_t refusal_;
};

// ---- printers ------------------------------------------------------------------

using tev::client::InstalledPrinter;
using tev::client::InstalledPrinters;

// The driver table the DLL reads (tevdrivers.txt beside it), by the DLL's rules.
std::vector<std::string> DriverTable() {
  const std::string file = DriverTablePath();
  if (file.empty()) return {};
  return contract::ReadDriverTable(file).value_or(std::vector<std::string>{});
}

// Line types by their bit in TevGetLineType's set.
std::string LineTypesOf(int32_t set) {
  std::string out;
  for (int32_t t = tev::client::kFirstJobLineType; t <= tev::client::kLastJobLineType; ++t) {
    if (static_cast<uint32_t>(set) & tev::contract::LineTypeBit(t))
      out += (out.empty() ? "" : " ") + std::string(tev::client::JobLineTypeName(t));
  }
  return out.empty() ? "none" : out;
}

// ---- the store ------------------------------------------------------------------

// The ids of the running processes whose program file is named `program`.
std::optional<std::vector<uint32_t>> ProcessesOf(const std::string& program) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<uint32_t> ids;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (_stricmp(entry.szExeFile, program.c_str()) == 0) ids.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return ids;
}

StoreSnapshot ReadStore(const std::string& printer) {
  StoreSnapshot s;
  s.printer = printer;
  Key key(contract::PrinterStoreKey(printer), KEY_QUERY_VALUE);
  s.found = static_cast<bool>(key);
  if (!key) return s;
  s.version = key.Text(contract::kValueVersion);
  s.open_count = key.ReadNumber(contract::kValueOpenCount);
  s.lock = key.ReadNumber(contract::kValueLock);
  s.fax_settings = key.ReadNumber(contract::kValueFaxSettings);
  s.file_title = key.Text(contract::kValueFileTitle);
  s.task_name = key.Text(contract::kValueTaskName);
  s.multi_job = key.ReadNumber(contract::kValueMultiJob);
  s.multi_job_count = key.ReadNumber(contract::kValueMultiJobCount);
  s.temp_file_name = key.Text(contract::kValueTempFileName);
  if (s.lock.value.value_or(0) != 0) {
    s.holder = contract::ProbeHolder(printer.c_str());
    if (s.task_name && !s.task_name->empty()) s.task_processes = ProcessesOf(TaskProgram(*s.task_name));
    s.hosted_caller = tev::client::HostedCallerWords(printer.c_str());
  }
  return s;
}

std::string LegacyProfilePath() {
  char dir[MAX_PATH] = {};
  GetSystemDirectoryA(dir, MAX_PATH);
  return std::string(dir) + "\\" + contract::kLegacyProfileName;
}

StoreSnapshot ReadLegacy() {
  StoreSnapshot s;
  const std::string file = LegacyProfilePath();
  // Read under the library's mutex: a profile write rewrites the whole file.
  // A holder that keeps it past the wait does not keep the tool from looking.
  const os::MutexGuard mutex(contract::kLegacyMutexName, kMutexWaitMs, os::Reach::Machine);
  auto text = [&](const char* key, uint32_t room) -> std::optional<std::string> {
    std::string buf(room, '\0');
    const DWORD n =
        GetPrivateProfileStringA(contract::kLegacyStatusSection, key, "\x01", buf.data(), room, file.c_str());
    buf.resize(std::min<DWORD>(n, room - 1));
    if (buf == "\x01") return std::nullopt;
    return buf;
  };
  // Read into the library's room for a number, so that a text it would find cut is unreadable here too.
  auto number = [&](const char* key) -> Number {
    std::optional<std::string> t = text(key, contract::kProfileNumberRoom);
    return t ? ProfileNumber(*t) : Number();
  };
  s.version = text(contract::kValueVersion, 512);
  s.open_count = number(contract::kValueOpenCount);
  s.lock = number(contract::kValueLock);
  s.operation = number(contract::kValueOperation);
  s.found = s.version || s.open_count.present() || s.lock.present();
  if (s.lock.value.value_or(0) != 0) s.holder = contract::ProbeHolder(nullptr);
  return s;
}

// A lock refused for want of a cover-page file says how to name one.
std::string CoverFileHint(int32_t rc, uint32_t reason) {
  return rc == TEV_ERR_LOCK_FAILED && reason == TEV_LOCK_NO_COVER_FILE ? "; name one with --cover-file PATH" : "";
}

// --wait SECONDS in milliseconds, 0 without it; nullopt when it is no such number.
std::optional<uint32_t> WaitOption(const Args& args) {
  const std::optional<std::string> t = args.Value("--wait");
  if (!t) return 0;
  char* end = nullptr;
  const unsigned long seconds = std::strtoul(t->c_str(), &end, 10);
  if (t->empty() || *end || seconds == 0 || seconds > tev::client::kMaxLockWaitSeconds) return std::nullopt;
  return static_cast<uint32_t>(seconds * 1000);
}

// What a person sees while send waits for the printer: on a terminal one
// line that counts the seconds, rewritten in place; elsewhere (a log) one
// line when the wait begins.
class WaitShown {
 public:
  // Quiet: the wait is kept, and nothing is said of it.
  WaitShown(const std::string& printer, uint32_t wait_ms, bool quiet)
      : printer_(printer), wait_ms_(quiet ? 0 : wait_ms), terminal_(_isatty(_fileno(stderr)) != 0) {}
  ~WaitShown() { End(); }
  WaitShown(const WaitShown&) = delete;
  WaitShown& operator=(const WaitShown&) = delete;

  tev::client::LockProgress progress() {
    if (wait_ms_ == 0) return {};
    return [this](uint32_t waited_ms, uint32_t wait_ms) {
      if (terminal_)
        std::fprintf(stderr, "\rtevfax: \"%s\" is held by another job; waiting %u s of %u s ", printer_.c_str(),
                     (waited_ms + 500) / 1000, wait_ms / 1000);
      else if (!shown_)
        std::fprintf(stderr, "tevfax: \"%s\" is held by another job; waiting up to %u s\n", printer_.c_str(),
                     wait_ms / 1000);
      std::fflush(stderr);
      shown_ = true;
    };
  }
  // Ends the counting line, so that what follows starts on a line of its own.
  void End() {
    if (terminal_ && shown_) std::fputc('\n', stderr);
    if (terminal_) shown_ = false;
  }

 private:
  std::string printer_;
  uint32_t wait_ms_;
  bool terminal_;
  bool shown_ = false;
};

// Asks before --force goes ahead; --yes answers for the user.
bool Confirmed(const Args& args, const std::string& question) {
  // Without --yes and without a terminal the answer is no, so a script is refused instead of
  // waiting for input. The prompt goes to standard error to keep standard output for results.
  if (args.Has("--yes")) return true;
  if (!_isatty(_fileno(stdin))) return false;
  std::fprintf(stderr, "%s [y/N] ", question.c_str());
  char answer[16] = {};
  if (!std::fgets(answer, sizeof answer, stdin)) return false;
  return answer[0] == 'y' || answer[0] == 'Y';
}

// Why a reset of what needs --force.
std::string WhyForceIsNeeded(const StoreSnapshot& s, const std::string& what) {
  // Call this only after DecideUnlock has returned NeedsForce: with both numbers readable, the
  // last line takes it for granted that there is a holder.
  if (s.lock.unreadable()) return what + "'s Lock is unreadable (" + DescribeUnreadable(s.lock) + ")";
  if (s.open_count.unreadable()) return what + "'s OpenCount is unreadable (" + DescribeUnreadable(s.open_count) + ")";
  return what + " is held by a process that " + (s.holder == HolderState::Running ? "still runs" : "cannot be checked");
}

// What may go ahead: 0 to proceed, else the exit code (the complaint made).
int MayRecover(const StoreSnapshot& s, const Args& args, const std::string& what) {
  // Any decision but NeedsForce passes, NothingToDo included. Otherwise --force is looked for
  // first and the question comes second, so --yes alone does not get past this point.
  if (DecideUnlock(s) != UnlockDecision::NeedsForce) return kExitOk;
  const std::string why = WhyForceIsNeeded(s, what);
  if (!args.Has("--force")) return Complain(kExitRefused, why + "; nothing changed (--force resets it anyway)");
  if (!Confirmed(args, why + ". Reset it anyway?"))
    return Complain(kExitRefused, "not confirmed; nothing changed (--yes answers for you)");
  return kExitOk;
}

// The progress of `tevfax send` on standard error: one line rewritten in
// place on a terminal, a line a page elsewhere (--progress).
struct ProgressState {
  const std::vector<std::string>* files;
  bool terminal;
  size_t width;  // of the line now on the terminal, to blank out
};

void ShowProgress(void* context, const tev::client::SendProgress& p) {
  auto* state = static_cast<ProgressState*>(context);
  const std::string text = ProgressText((*state->files)[p.file], p.file, p.files, p.page, p.pages);
  if (state->terminal) {
    // Blanks over what a longer line before left; no escape sequences, which
    // not every console reads.
    std::fprintf(stderr, "\r%s%s", text.c_str(), std::string(state->width > text.size() ? state->width - text.size() : 0, ' ').c_str());
    state->width = std::max(state->width, text.size());
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  std::fflush(stderr);
}

}  // namespace

int RunPrinters(const Args& args) {
  if (!args.positional.empty()) return Complain(kExitUsage, "printers takes no arguments");
  const std::vector<std::string> table = DriverTable();
  const std::vector<InstalledPrinter> printers = InstalledPrinters();
  if (printers.empty()) {
    std::puts("no printers installed");
    return kExitOk;
  }
  for (const InstalledPrinter& p : printers) {
    std::printf("%s\n  driver          %s\n", p.name.c_str(), p.driver.c_str());
    const int row = contract::DriverRowOf(table, p.driver);
    if (TevCheckPrinterDriver(p.name.c_str()) != 1) {
      std::printf("  supported       no: %s\n", tev::client::OpenFailureWords(GetLastError()).c_str());
      continue;
    }
    std::printf("  supported       yes, row %s of %s\n", row >= 0 ? std::to_string(row).c_str() : "?",
                contract::kDriverTableFile);
    int32_t set = 0;
    std::printf("  line types      %s\n",
                TevGetLineType(p.name.c_str(), &set) == TEV_OK ? LineTypesOf(set).c_str() : "(not readable)");
    std::printf("  authentication  %s\n", TevCheckAuthentication(p.name.c_str()) == 1 ? "yes" : "no");
    std::printf("  result mail     %s\n", TevCheckMailNotification(p.name.c_str()) == 1 ? "yes" : "no");
    std::printf("  direct address  %s\n", TevCheckDirectAddress(p.name.c_str()) == 4 ? "no (machine addresses only)"
                                                                                       : "yes");
    Context ctx(p.name);
    if (!ctx) {
      std::puts("  (no context could be opened for the rest)");
      continue;
    }
    const tev::client::PinAnswer pin = tev::client::PinOf(ctx.get());
    std::printf("  PIN             %s (PinCodeOption %d)\n", pin.takes_pin ? "yes" : "no", static_cast<int>(pin.option));
    const int max = tev::client::MaxDestinations(ctx.get());
    std::printf("  destinations    %s\n", max ? ("up to " + std::to_string(max)).c_str() : "(unknown)");
  }
  return kExitOk;
}

int RunStatus(const Args& args) {
  const bool legacy = args.Has("--legacy");
  if (legacy ? !args.positional.empty() : args.positional.size() != 1)
    return Complain(kExitUsage, legacy ? "status --legacy takes no PRINTER" : "status takes one PRINTER");
  if (!legacy && !tevtools::tevticket::PrinterExists(args.positional[0]))
    return Complain(kExitRefused, "no printer named \"" + args.positional[0] + "\"" +
                                      tev::client::PrinterNameHint(args.positional[0].c_str()));
  const StoreSnapshot s = legacy ? ReadLegacy() : ReadStore(args.positional[0]);
  std::fputs((args.Has("--json") ? FormatStatusJson(s) : FormatStatusText(s)).c_str(), stdout);
  return kExitOk;
}

int RunSend(const Args& args) {
  const bool dry_run = args.Has("--dry-run");
  if (args.positional.size() < (dry_run ? 1u : 2u)) return Complain(kExitUsage, "send takes PRINTER and FILE");
  if (args.Has("--quiet") && args.Has("--progress"))
    return Complain(kExitUsage, "--quiet and --progress exclude each other");
  if (args.Has("--as-text") && args.Has("--via-shell"))
    return Complain(kExitUsage, "--as-text and --via-shell exclude each other");
  uint32_t timeout_ms = 120000;
  if (auto t = args.Value("--timeout")) {
    char* end = nullptr;
    const unsigned long seconds = std::strtoul(t->c_str(), &end, 10);
    if (t->empty() || *end || seconds == 0 || seconds > 3600)
      return Complain(kExitUsage, "--timeout takes seconds from 1 to 3600");
    timeout_ms = static_cast<uint32_t>(seconds * 1000);
  }
  std::optional<uint32_t> wait_ms = WaitOption(args);
  if (!wait_ms) return Complain(kExitUsage, "--wait takes seconds from 1 to " + std::to_string(tev::client::kMaxLockWaitSeconds));
  std::string error;
  std::optional<JobRequest> job = ReadJobRequest(args, &error);
  if (!job) return Complain(kExitUsage, error);
  if (job->to.empty()) return Complain(kExitUsage, "send needs at least one --to");

  const std::string& printer = args.positional[0];
  Context ctx(printer);
  if (!ctx)
    return Complain(kExitRefused,
                    "\"" + printer + "\" could not be opened: " + tev::client::OpenFailureWords(printer.c_str(), ctx.refusal()));
  std::optional<Refusal> refused = ApplyJob(ctx.get(), printer.c_str(), *job);
  job->auth_password.assign(job->auth_password.size(), '\0');
  if (refused) return Complain(kExitRefused, "refused " + DescribeRefusal(*refused));

  WaitShown shown(printer, *wait_ms, args.Has("--quiet"));
  if (dry_run) {
    const tev::client::LockAttempt lock = tev::client::LockWaiting(ctx.get(), printer.c_str(), *wait_ms, shown.progress());
    shown.End();
    if (const int32_t rc = lock.result; rc != TEV_OK)
      return Complain(kExitRefused, std::string("lock: ") + TevResultName(rc) + " (" +
                                        tev::client::ResultWords(rc, lock.reason) + ")" + CoverFileHint(rc, lock.reason) +
                                        tev::client::HolderWords(printer.c_str(), rc, lock.reason, lock.waited_ms));
    std::string why;
    std::optional<tevtools::tevticket::Published> published = tevtools::tevticket::ReadPublishedTicket(printer, &why);
    std::optional<tev::decoder::DecodedTicket> decoded;
    if (published) decoded = tev::decoder::DecodeTicket(published->bytes, tev::decoder::TicketShape::kWhole, &why);
    const int32_t unlock = TevUnlock(ctx.get());
    if (!decoded) return Complain(kExitRefused, "the published ticket could not be read: " + why);
    std::printf("ticket \"%s\" (dry run: nothing printed)\n%s", published->title.c_str(),
                tev::decoder::FormatTicket(*decoded).c_str());
    if (unlock != TEV_OK)
      return Complain(kExitRefused, std::string("unlock: ") + TevResultName(unlock) + " (" + TevResultText(unlock) + ")");
    return kExitOk;
  }

  // Each FILE by the name as typed, whatever the ANSI code page can carry.
  std::vector<std::wstring> paths;
  std::vector<std::string> files;
  for (size_t i = 1; i < args.positional.size(); ++i) {
    paths.push_back(args.line->Wide(args.positional[i]));
    files.push_back(args.line->Display(args.positional[i]));
  }
  tev::client::SendOptions options;
  options.method = args.Has("--as-text")     ? tev::client::PrintMethod::Text
                   : args.Has("--via-shell") ? tev::client::PrintMethod::Shell
                                             : tev::client::PrintMethod::Auto;
  options.spool_timeout_ms = timeout_ms;
  options.lock_wait_ms = *wait_ms;
  options.lock_progress = shown.progress();
  const bool terminal = _isatty(_fileno(stderr)) != 0;
  ProgressState progress{&files, terminal, 0};
  if (ProgressShown(args.Has("--quiet"), args.Has("--progress"), terminal)) {
    options.progress = ShowProgress;
    options.progress_context = &progress;
  }
  const tev::client::SendOutcome outcome = tev::client::SendFiles(ctx.get(), printer.c_str(), paths, options);
  if (progress.width) std::fprintf(stderr, "\r%s\r", std::string(progress.width, ' ').c_str());  // the line goes
  shown.End();
  if (!outcome.ok()) {
    const std::string& file = files[std::min(outcome.file, files.size() - 1)];
    return Complain(kExitRefused, "send of " + file + " failed at " + tev::client::Describe(outcome) +
                                      (outcome.failed == tev::client::SendStep::ReadFile && files.size() > 1
                                           ? "; nothing was sent"
                                       : outcome.failed == tev::client::SendStep::Lock
                                           ? CoverFileHint(outcome.result, outcome.error) +
                                                 tev::client::HolderWords(printer.c_str(), outcome.result,
                                                                          outcome.error, outcome.lock_waited_ms)
                                           : std::string()));
  }
  std::printf("%s\n", SentText(printer, files, outcome.file_pages).c_str());
  return kExitOk;
}

int RunUnlock(const Args& args) {
  if (args.positional.size() != 1) return Complain(kExitUsage, "unlock takes one PRINTER");
  const std::string& printer = args.positional[0];
  StoreSnapshot before = ReadStore(printer);
  if (!before.found) return Complain(kExitRefused, "\"" + printer + "\" has no store: nothing to unlock");
  if (DecideUnlock(before) == UnlockDecision::NothingToDo) {
    std::printf("\"%s\" is not locked; nothing changed\n", printer.c_str());
    return kExitOk;
  }
  if (int code = MayRecover(before, args, "\"" + printer + "\""); code != kExitOk) return code;

  // Not TevForcedUnlock: it sets "OpenCount" to 1, taking its caller's
  // context for the only one open, and would drop the count of a context
  // that another running process still holds.
  bool written = true;
  {
    // Bounded: a stopped holder of the mutex must not stop the tool.
    const os::MutexGuard mutex(contract::PrinterMutexName(printer.c_str()).c_str(), kMutexWaitMs, os::Reach::User);
    if (!mutex.held() && mutex.error() == os::kErrorAccessDenied)
      return Complain(kExitRefused, "the printer's mutex belongs to another account, or keeps this one out; nothing changed");
    if (!mutex.held()) return Complain(kExitRefused, "the printer's mutex is held by a stopped process; nothing changed");
    Key key(contract::PrinterStoreKey(printer), KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (!key) return Complain(kExitRefused, "the printer's store cannot be written");
    const StoreSnapshot now = ReadStore(printer);
    // An unreadable value is replaced by the number, whatever it was.
    auto dword = [&](const char* name, const Number& value, uint32_t to) {
      if (value.unreadable() || (value.value && *value.value != to)) written = key.SetDword(name, to) && written;
    };
    auto text = [&](const char* name, const std::optional<std::string>& value) {
      if (value && !value->empty()) written = key.SetText(name, "") && written;
    };
    dword(contract::kValueLock, now.lock, 0);
    // The gone holder's context is the one open context that no close will
    // lower. An unreadable mark was no context's; an unreadable count starts
    // again from none, as in a new store.
    if (now.open_count.unreadable())
      dword(contract::kValueOpenCount, now.open_count, 0);
    else if (now.lock.value.value_or(0) != 0 && now.open_count.value.value_or(0) > 0)
      dword(contract::kValueOpenCount, now.open_count, *now.open_count.value - 1);
    dword(contract::kValueFaxSettings, now.fax_settings, 0);
    text(contract::kValueFileTitle, now.file_title);
    text(contract::kValueTempFileName, now.temp_file_name);
  }
  const std::vector<std::string> changes = Changes(before, ReadStore(printer));
  std::printf("\"%s\" %s:\n", printer.c_str(), written ? "unlocked" : "only partly unlocked");
  for (const std::string& c : changes) std::printf("  %s\n", c.c_str());
  return written ? kExitOk : Complain(kExitRefused, "the printer's store could not be written completely");
}

int RunResetLegacy(const Args& args) {
  if (!args.positional.empty()) return Complain(kExitUsage, "reset-legacy takes no arguments");
  // Read first, since the closing message quotes the Lock and OpenCount that were there before the
  // reset.
  const StoreSnapshot before = ReadLegacy();
  if (int code = MayRecover(before, args, "the legacy profile"); code != kExitOk) return code;
  if (TevInitialize() == 0) return Complain(kExitRefused, "the legacy profile could not be reset");
  auto was = [](const Number& n) {
    return n.unreadable() ? "unreadable (" + DescribeUnreadable(n) + ")" : n.value ? std::to_string(*n.value) : "unset";
  };
  std::printf("legacy profile reset: STATUS and TEVINFO sections removed (Lock was %s, OpenCount %s)\n",
              was(before.lock).c_str(), was(before.open_count).c_str());
  return kExitOk;
}

}  // namespace tevtools::tevfax
