// Applications as they live: child processes stay up for the whole run and,
// on several printers at once, keep one context open, open and close a
// second, ask what the printers offer, lock, hold a moment and unlock; some
// frame multi-jobs, two use the legacy profile. Two holders are killed while
// they hold: one printer is recovered as an administrator does it
// (`tevfax unlock`), the other by the restarted application
// (TevForcedUnlock). The tallies live in memory shared by all: never two
// holders of one printer, every answer one its function documents, no call
// over 1 s, every process its rounds, every printer free and uncounted at
// the end.
//
//   wt_processes.exe                                the suite
//   wt_processes.exe app <slot> <printer> <plan>    child: one application
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>

#include "contract/holder.h"
#include "contract/store_contract.h"
#include "legacy_profile.h"
#include "printers.h"
#include "tevapi.h"
#include "wine_test.h"

namespace {

using namespace tevwine;
using tev::contract::HolderState;
using tev::contract::ProbeHolder;

// ---- what the children share -------------------------------------------------------

// How a child uses its printer.
enum class Plan : LONG {
  Single,   // one job per lock
  Multi,    // a multi-job per lock, ended inside it
  Legacy,   // the default printer's legacy context
  Recover,  // a restarted application: frees the printer its killed instance left locked, then as Single
};
constexpr const char* kPlanNames[] = {"single", "multi", "legacy", "recover"};

// What made a child note a call.
enum class Flaw : LONG {
  Slow,          // answered after more than kCallBoundMs
  Undocumented,  // an answer its function does not document
  Refused,       // a documented refusal this run gives no reason for
  Overlap,       // found another holder of its printer beside it
  WrongStore,    // while it held, the store did not show its job
  kCount,
};
constexpr const char* kFlawNames[] = {"slow", "undocumented", "refused", "overlap", "wrong store"};

// No holder is ever stopped in this run, so no call has a reason to wait
// for another process: one that takes this long waited out someone's mutex.
constexpr double kCallBoundMs = 1000;

constexpr int kSlots = 12;
constexpr int kRemarks = 48;
// The legacy profile's tally sits after the printers'.
constexpr int kLegacyTally = static_cast<int>(std::size(kTestPrinters));

struct PrinterTally {
  LONG holders;  // contexts that hold it right now
  LONG locks;
};

struct ChildTally {
  LONG rounds;
  LONG locks;
  LONG busy;        // TevLock found the printer held
  LONG multi_jobs;  // TevEndMultiJob called inside a lock
  LONG forced;      // TevForcedUnlock freed the printer
  LONG hold;        // set by the parent: keep the next lock until killed
  DWORD held_mark;  // the mark of that lock
  LONG closed;      // its context closed at the stop
  double slowest_ms;  // its slowest call, and which one
  char slowest_call[28];
};

struct Remark {
  LONG slot;
  LONG flaw;
  LONG result;
  DWORD error;
  double ms;
  char call[28];
};

struct RunArea {
  LONG stop;
  PrinterTally printers[kLegacyTally + 1];
  ChildTally children[kSlots];
  LONG flaws[static_cast<int>(Flaw::kCount)];
  LONG remarks;
  Remark remark[kRemarks];
};

constexpr char kAreaName[] = "Local\\wt_processes.area";
std::string HeldEventName(int slot) { return "Local\\wt_processes.held." + std::to_string(slot); }

// ---- what each function documents (docs/api/) ----------------------------------------

struct Call {
  const char* name;
  std::span<const int32_t> documented;
};
constexpr int32_t kCloseAnswers[] = {TEV_OK, TEV_ERR_HANDLE, TEV_ERR_LOCKED};
constexpr int32_t kLockAnswers[] = {TEV_OK, TEV_ERR_HANDLE, TEV_ERR_LOCKED, TEV_ERR_LOCK_FAILED};
constexpr int32_t kUnlockAnswers[] = {TEV_OK, TEV_ERR_HANDLE, TEV_ERR_NOT_LOCKED, TEV_ERR_LOCK_FAILED,
                                      TEV_ERR_LOCKED};
constexpr int32_t kForcedUnlockAnswers[] = {TEV_OK, TEV_ERR_HANDLE, TEV_ERR_UNAVAILABLE};
constexpr int32_t kStartMultiJobAnswers[] = {TEV_OK, TEV_ERR_HANDLE, TEV_ERR_LOCKED, TEV_ERR_UNAVAILABLE};
constexpr int32_t kEndMultiJobAnswers[] = {TEV_OK, TEV_ERR_HANDLE, TEV_ERR_NOT_LOCKED, TEV_ERR_UNAVAILABLE};
constexpr int32_t kSetterAnswers[] = {TEV_OK, TEV_ERR_HANDLE, TEV_ERR_PARAM, TEV_ERR_LOCKED};
constexpr int32_t kSenderAnswers[] = {TEV_OK, TEV_ERR_HANDLE, TEV_ERR_DESTINATION, TEV_ERR_LOCKED, TEV_ERR_MEMORY};
constexpr int32_t kPincodeOptionAnswers[] = {TEV_OK, TEV_ERR_HANDLE, TEV_ERR_PARAM, TEV_ERR_UNAVAILABLE};
constexpr int32_t kLineTypeAnswers[] = {TEV_OK, TEV_ERR_PARAM};
constexpr int32_t kYesOrNo[] = {1, 0};
constexpr int32_t kDirectAddressAnswers[] = {TEV_DIRECT_ADDRESS_RESTRICTED, 0};

constexpr Call kClose{"TevClose", kCloseAnswers};
constexpr Call kLock{"TevLock", kLockAnswers};
constexpr Call kUnlock{"TevUnlock", kUnlockAnswers};
constexpr Call kForcedUnlock{"TevForcedUnlock", kForcedUnlockAnswers};
constexpr Call kStartMultiJob{"TevStartMultiJob", kStartMultiJobAnswers};
constexpr Call kEndMultiJob{"TevEndMultiJob", kEndMultiJobAnswers};
constexpr Call kTTI{"TevTTI", kSetterAnswers};
constexpr Call kSender{"TevSender", kSenderAnswers};
constexpr Call kGetPincodeOption{"TevGetPincodeOption", kPincodeOptionAnswers};
constexpr Call kGetLineType{"TevGetLineType", kLineTypeAnswers};
constexpr Call kCheckPrinterDriver{"TevCheckPrinterDriver", kYesOrNo};
constexpr Call kCheckAuthentication{"TevCheckAuthentication", kYesOrNo};
constexpr Call kCheckMailNotification{"TevCheckMailNotification", kYesOrNo};
constexpr Call kCheckDirectAddress{"TevCheckDirectAddress", kDirectAddressAnswers};
constexpr Call kCheckLockProc{"TevCheckLockProc", kYesOrNo};

bool Contains(std::span<const int32_t> codes, int32_t rc) {
  for (int32_t c : codes)
    if (c == rc) return true;
  return false;
}

double NowMs() {
  static const double per_ms = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart) / 1000.0;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / per_ms;
}

int IndexOf(const char* printer) {
  for (size_t i = 0; i < std::size(kTestPrinters); ++i)
    if (std::strcmp(kTestPrinters[i].name, printer) == 0) return static_cast<int>(i);
  return -1;
}

// ---- a child: one application --------------------------------------------------------

class App {
 public:
  App(RunArea* area, int slot, int printer, Plan plan)
      : area_(area), slot_(slot), plan_(plan), printer_(plan == Plan::Legacy ? nullptr : kTestPrinters[printer].name),
        tally_(area->children[slot]), printer_tally_(area->printers[plan == Plan::Legacy ? kLegacyTally : printer]) {}

  int Run() {
    // An application whose open is refused tries again, as long as it runs.
    while (!(context_ = Open()) && !area_->stop) Sleep(100);
    if (!context_) return 1;
    if (plan_ == Plan::Recover) RecoverStuckPrinter();
    while (!area_->stop) {
      Round();
      InterlockedIncrement(&tally_.rounds);
    }
    if (Close(context_)) InterlockedExchange(&tally_.closed, 1);
    return 0;
  }

 private:
  // Runs one export that answers a code, timed; notes a slow or an undocumented answer.
  template <class F>
  int32_t Ask(const Call& call, F&& f) {
    const double start = NowMs();
    const int32_t rc = f();
    error_ = GetLastError();
    const double ms = NowMs() - start;
    Timed(call.name, rc, ms);
    if (!Contains(call.documented, rc)) Note(Flaw::Undocumented, call.name, rc, ms);
    return rc;
  }

  void Timed(const char* call, int32_t rc, double ms) {
    last_ms_ = ms;
    if (ms > kCallBoundMs) Note(Flaw::Slow, call, rc, ms);
    if (ms > tally_.slowest_ms) {
      tally_.slowest_ms = ms;
      std::snprintf(tally_.slowest_call, sizeof tally_.slowest_call, "%s", call);
    }
  }

  // A documented answer that is wrong here: nobody is stopped, every store value is a number.
  bool Expect(const Call& call, int32_t rc, std::initializer_list<int32_t> here) {
    for (int32_t c : here)
      if (c == rc) return true;
    Note(Flaw::Refused, call.name, rc, last_ms_);
    return false;
  }

  void Note(Flaw flaw, const char* call, int32_t rc, double ms) {
    InterlockedIncrement(&area_->flaws[static_cast<int>(flaw)]);
    const LONG n = InterlockedIncrement(&area_->remarks) - 1;
    if (n >= kRemarks) return;
    Remark& r = area_->remark[n];
    r.slot = slot_;
    r.flaw = static_cast<LONG>(flaw);
    r.result = rc;
    r.error = error_;
    r.ms = ms;
    std::snprintf(r.call, sizeof r.call, "%s", call);
  }

  TevHandle Open() {
    const double start = NowMs();
    TevHandle h = printer_ ? TevOpenEx(printer_) : TevOpen(nullptr, nullptr);
    error_ = GetLastError();
    const double ms = NowMs() - start;
    const char* name = printer_ ? "TevOpenEx" : "TevOpen";
    Timed(name, h ? 1 : 0, ms);
    if (!h) Note(Flaw::Refused, name, 0, ms);
    if (!h && !printer_) {
      // What a refused legacy open found, for the log: the default printer
      // and the profile's bookkeeping.
      char device[300] = {};
      GetProfileStringA("windows", "device", ",,,", device, sizeof device);
      ProfileMutex mutex;
      std::printf("   child %d: TevOpen null with the default printer \"%s\", OpenCount %s, Lock %s\n", slot_, device,
                  ProfileValue("STATUS", "OpenCount").c_str(), ProfileValue("STATUS", "Lock").c_str());
    }
    return h;
  }

  // Closes h; false when it stays open.
  bool Close(TevHandle h) { return Expect(kClose, Ask(kClose, [&] { return TevClose(h); }), {TEV_OK}); }

  // What an application asks before it offers a printer: the answers are
  // the printer's, whoever else is busy with it.
  void AskAbout(const TestPrinter& p) {
    const bool fax = p.row >= 0;
    Expect(kCheckPrinterDriver, Ask(kCheckPrinterDriver, [&] { return TevCheckPrinterDriver(p.name); }), {fax ? 1 : 0});
    int32_t set = 0;
    Expect(kGetLineType, Ask(kGetLineType, [&] { return TevGetLineType(p.name, &set); }),
           {fax ? TEV_OK : TEV_ERR_PARAM});
    Ask(kCheckAuthentication, [&] { return TevCheckAuthentication(p.name); });
    Ask(kCheckMailNotification, [&] { return TevCheckMailNotification(p.name); });
    Ask(kCheckDirectAddress, [&] { return TevCheckDirectAddress(p.name); });
  }

  void Round() {
    AskAbout(kTestPrinters[static_cast<size_t>(tally_.rounds) % std::size(kTestPrinters)]);
    if (plan_ != Plan::Legacy) {
      int32_t option = 0;
      Expect(kGetPincodeOption, Ask(kGetPincodeOption, [&] { return TevGetPincodeOption(context_, &option); }),
             {TEV_OK});
    }
    // A second context of the same application comes and goes: a window,
    // a job of its own, a look at the printer.
    if (TevHandle second = Open()) {
      Expect(kTTI, Ask(kTTI, [&] { return TevTTI(second, TEV_TTI_ON); }), {TEV_OK});
      Close(second);
    }
    Expect(kSender, Ask(kSender, [&] { return TevSender(context_, 1, "0123456"); }), {TEV_OK});
    if (plan_ == Plan::Multi && !multi_job_) {
      // The mode is chosen before the first lock, and the context keeps it
      // for its later jobs; a held printer refuses it, and an application
      // that wants a series waits rather than send a single job.
      const int32_t started = Ask(kStartMultiJob, [&] { return TevStartMultiJob(context_); });
      if (!Expect(kStartMultiJob, started, {TEV_OK, TEV_ERR_LOCKED})) return;
      if (started != TEV_OK) {
        InterlockedIncrement(&tally_.busy);
        Sleep(1 + slot_ % 3);
        return;
      }
      multi_job_ = true;
    }
    const int32_t rc = Ask(kLock, [&] { return TevLock(context_); });
    if (rc == TEV_OK) {
      Hold();
    } else if (Expect(kLock, rc, {TEV_ERR_LOCKED})) {
      InterlockedIncrement(&tally_.busy);
      Sleep(1 + slot_ % 3);
    }
  }

  // Between the lock and the unlock: what the driver and the application do meanwhile.
  void Hold() {
    if (InterlockedIncrement(&printer_tally_.holders) > 1) Note(Flaw::Overlap, "TevLock", TEV_OK, last_ms_);
    InterlockedIncrement(&tally_.locks);
    InterlockedIncrement(&printer_tally_.locks);
    if (!StoreShowsThisJob()) Note(Flaw::WrongStore, "TevLock", TEV_OK, last_ms_);
    if (tally_.hold) {
      // Killed here by the parent, with this context the only one open; a
      // parent that gave up waiting lets it go on at the stop.
      InterlockedExchange(reinterpret_cast<LONG*>(&tally_.held_mark), static_cast<LONG>(Mark(context_)));
      HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, HeldEventName(slot_).c_str());
      if (held) SetEvent(held);
      while (!area_->stop) Sleep(20);
    }
    if (plan_ == Plan::Legacy) {
      // The driver, printing: the job must be this process's.
      if (Expect(kCheckLockProc, Ask(kCheckLockProc, [] { return TevCheckLockProc(kLegacyDriver); }), {1}))
        TakeLegacyOptions();
    }
    if (multi_job_) {
      const std::string pages = StoreString(printer_, tev::contract::kValueTempFileName).value_or("");
      // Wine's PostScript driver refuses the pass-through escape a fax driver takes.
      Expect(kEndMultiJob, Ask(kEndMultiJob, [&] { return TevEndMultiJob(context_, TEV_MULTIJOB_FINISH); }),
             {TEV_OK, TEV_ERR_UNAVAILABLE});
      InterlockedIncrement(&tally_.multi_jobs);
      if (!pages.empty()) DeleteFileA(pages.c_str());  // the driver's file, sent
    }
    Sleep(2);
    InterlockedDecrement(&printer_tally_.holders);
    Expect(kUnlock, Ask(kUnlock, [&] { return TevUnlock(context_); }), {TEV_OK});
  }

  bool StoreShowsThisJob() const {
    if (plan_ == Plan::Legacy) {
      ProfileMutex mutex;  // another process's profile write rewrites the whole file
      if (!mutex.held()) return false;
      return ProfileValue("STATUS", "Lock") == std::to_string(static_cast<int32_t>(Mark(context_)));
    }
    if (StoreDword(printer_, tev::contract::kValueLock) != std::optional<uint32_t>(Mark(context_))) return false;
    if (StoreDword(printer_, tev::contract::kValueFaxSettings).value_or(0) == 0) return false;
    return StoreDword(printer_, tev::contract::kValueMultiJob) == std::optional<uint32_t>(multi_job_ ? 1 : 2);
  }

  // The restarted application finds its printer held by a holder that is
  // gone and frees it; it is the printer's only application, so the open
  // count of one that TevForcedUnlock leaves is right.
  void RecoverStuckPrinter() {
    const int32_t rc = Ask(kLock, [&] { return TevLock(context_); });
    if (rc == TEV_OK) {  // it was not stuck: the parent sees forced 0
      Hold();
      return;
    }
    if (!Expect(kLock, rc, {TEV_ERR_LOCKED}) || ProbeHolder(printer_) != HolderState::Gone) return;
    if (Expect(kForcedUnlock, Ask(kForcedUnlock, [&] { return TevForcedUnlock(context_); }), {TEV_OK}) &&
        StoreDword(printer_, tev::contract::kValueOpenCount) == std::optional<uint32_t>(1))
      InterlockedIncrement(&tally_.forced);
  }

  RunArea* area_;
  int slot_;
  Plan plan_;
  bool multi_job_ = false;  // this context's series was started
  const char* printer_;  // null for the legacy context
  ChildTally& tally_;
  PrinterTally& printer_tally_;
  TevHandle context_ = nullptr;
  DWORD error_ = 0;
  double last_ms_ = 0;
};

int AppChild(int slot, int printer, int plan) {
  if (slot < 0 || slot >= kSlots || printer < 0 || printer >= kLegacyTally || plan < 0 ||
      plan >= static_cast<int>(std::size(kPlanNames)))
    return 2;
  HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, kAreaName);
  if (!mapping) return 3;
  auto* area = static_cast<RunArea*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(RunArea)));
  if (!area) return 3;
  return App(area, slot, printer, static_cast<Plan>(plan)).Run();
}

// ---- the parent ----------------------------------------------------------------------------

struct Role {
  const char* printer;  // the legacy printer for Plan::Legacy (the default printer then)
  Plan plan;
};

// Three applications on F1, one of them killed while it holds; two on F3;
// F8192's only application, killed and restarted; two legacy ones share the profile.
constexpr Role kStartingRoles[] = {
    {kFaxF1, Plan::Single}, {kFaxF1, Plan::Multi},         {kFaxF1, Plan::Single},
    {kFaxF3, Plan::Single}, {kFaxF3, Plan::Multi},         {kFaxF8192, Plan::Single},
    {kLegacyPrinter, Plan::Legacy}, {kLegacyPrinter, Plan::Legacy},
};
constexpr int kAdminVictim = 2;  // on F1, recovered by `tevfax unlock`
constexpr int kAppVictim = 5;    // on F8192, recovered by its restarted application
constexpr const char* kUsedPrinters[] = {kFaxF1, kFaxF3, kFaxF8192};

// Each process completes at least this many locks; a run that shares its
// printers fairly gives every one a hundred times as many.
constexpr LONG kMinLocks = 10;
constexpr DWORD kPhaseMs = 8000;
constexpr DWORD kHeldWaitMs = 8000;
constexpr DWORD kRecoverWaitMs = 5000;
constexpr DWORD kEndWaitMs = 20000;

class Run {
 public:
  Run() {
    mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(RunArea), kAreaName);
    if (mapping_) area_ = static_cast<RunArea*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(RunArea)));
    if (area_) std::memset(area_, 0, sizeof *area_);
  }
  ~Run() {
    for (int slot = 0; slot < slots_; ++slot) {
      if (children_[slot].process) {
        TerminateProcess(children_[slot].process, 1);
        WaitChild(children_[slot]);
      }
      if (held_[slot]) CloseHandle(held_[slot]);
    }
    if (area_) UnmapViewOfFile(area_);
    if (mapping_) CloseHandle(mapping_);
  }
  explicit operator bool() const { return area_ != nullptr; }
  RunArea& area() { return *area_; }

  int Start(const Role& role) {
    const int slot = slots_++;
    roles_[slot] = role;
    held_[slot] = CreateEventA(nullptr, TRUE, FALSE, HeldEventName(slot).c_str());
    const int printer = role.plan == Plan::Legacy ? 0 : IndexOf(role.printer);
    children_[slot] = StartChild("app " + std::to_string(slot) + " " + std::to_string(printer) + " " +
                                 std::to_string(static_cast<int>(role.plan)));
    WT_CHECK(children_[slot].process != nullptr);
    return slot;
  }

  // Asks the child to keep its next lock, waits until it holds, and kills it there.
  bool KillWhileHolding(int slot) {
    const char* printer = roles_[slot].printer;
    InterlockedExchange(&area_->children[slot].hold, 1);
    if (!WT_CHECK_EQ(WaitForSingleObject(held_[slot], kHeldWaitMs), static_cast<DWORD>(WAIT_OBJECT_0))) {
      InterlockedExchange(&area_->children[slot].hold, 0);
      return false;
    }
    WT_CHECK_EQ(StoreDword(printer, tev::contract::kValueLock),
                std::optional<uint32_t>(area_->children[slot].held_mark));
    WT_CHECK_EQ(static_cast<int>(ProbeHolder(printer)), static_cast<int>(HolderState::Running));
    TerminateProcess(children_[slot].process, 9);
    WT_CHECK_EQ(WaitChild(children_[slot]), 9);
    killed_[slot] = true;
    InterlockedDecrement(&area_->printers[IndexOf(printer)].holders);  // it cannot say so itself
    WT_CHECK_EQ(static_cast<int>(ProbeHolder(printer)), static_cast<int>(HolderState::Gone));
    WT_CHECK_EQ(StoreDword(printer, tev::contract::kValueLock),
                std::optional<uint32_t>(area_->children[slot].held_mark));  // stuck
    return true;
  }

  // True once someone locks the printer again after what its tally shows now.
  bool LockedAgain(const char* printer, DWORD within_ms) {
    const LONG before = area_->printers[IndexOf(printer)].locks;
    for (DWORD waited = 0; waited < within_ms; waited += 20) {
      if (area_->printers[IndexOf(printer)].locks > before) return true;
      Sleep(20);
    }
    return false;
  }

  void Stop() {
    InterlockedExchange(&area_->stop, 1);
    const ULONGLONG deadline = GetTickCount64() + kEndWaitMs;
    for (int slot = 0; slot < slots_; ++slot) {
      if (killed_[slot]) continue;
      const ULONGLONG now = GetTickCount64();
      exit_[slot] = WaitChild(children_[slot], static_cast<unsigned long>(deadline > now ? deadline - now : 0));
    }
  }

  void CheckChildren() {
    for (int slot = 0; slot < slots_; ++slot) {
      if (killed_[slot]) continue;
      const ChildTally& t = area_->children[slot];
      const std::string who = "child " + std::to_string(slot) + " (" + roles_[slot].printer + ", " +
                              kPlanNames[static_cast<int>(roles_[slot].plan)] + ")";
      std::printf("   %s: %ld rounds, %ld locks, %ld times busy, %ld multi-jobs, slowest call %s %.1f ms\n",
                  who.c_str(), t.rounds, t.locks, t.busy, t.multi_jobs, t.slowest_call, t.slowest_ms);
      Report(exit_[slot] == 0, __FILE__, __LINE__, who + " ended by itself (exit " + std::to_string(exit_[slot]) + ")");
      Report(t.closed == 1, __FILE__, __LINE__, who + " closed its context at the end");
      Report(t.locks >= kMinLocks, __FILE__, __LINE__,
             who + " locked at least " + std::to_string(kMinLocks) + " times (got " + std::to_string(t.locks) + ")");
      if (roles_[slot].plan == Plan::Multi)
        Report(t.multi_jobs == t.locks, __FILE__, __LINE__, who + " ended a multi-job in every lock");
    }
  }

  void CheckFlaws() {
    const LONG noted = area_->remarks;
    for (LONG i = 0; i < noted && i < kRemarks; ++i) {
      const Remark& r = area_->remark[i];
      // The opens answer a handle, noted as 1, or null.
      const std::string answer = std::strncmp(r.call, "TevOpen", 7) == 0 ? (r.result ? "a handle" : "null")
                                                                          : std::to_string(r.result);
      std::printf("   %s: child %ld (%s, %s): %s answered %s (last error %lu) after %.1f ms\n", kFlawNames[r.flaw],
                  r.slot, roles_[r.slot].printer, kPlanNames[static_cast<int>(roles_[r.slot].plan)], r.call,
                  answer.c_str(), r.error, r.ms);
    }
    if (noted > kRemarks) std::printf("   ... and %ld more\n", noted - kRemarks);
    const struct {
      Flaw flaw;
      const char* what;
    } checks[] = {
        {Flaw::Overlap, "never two holders of one printer at once"},
        {Flaw::WrongStore, "the store shows each holder's own job while it holds"},
        {Flaw::Undocumented, "every answer is one its function documents"},
        {Flaw::Slow, "no call takes over 1 s while no holder is stopped"},
        {Flaw::Refused, "no call is refused for a reason this run does not have"},
    };
    for (const auto& c : checks) {
      const LONG n = area_->flaws[static_cast<int>(c.flaw)];
      Report(n == 0, __FILE__, __LINE__, std::string(c.what) + (n ? " (" + std::to_string(n) + " calls)" : ""));
    }
  }

 private:
  HANDLE mapping_ = nullptr;
  RunArea* area_ = nullptr;
  int slots_ = 0;
  Role roles_[kSlots] = {};
  Child children_[kSlots];
  HANDLE held_[kSlots] = {};
  bool killed_[kSlots] = {};
  int exit_[kSlots] = {};
};

// Runs tevfax beside this program, as an administrator does.
int Tevfax(const std::string& args, std::string* out) {
  return RunCaptured("\"" + ProgramDirectory() + "tevfax.exe\" " + args, out);
}

void ApplicationsLiveTogether() {
  Group("applications on several printers at once");
  for (const char* printer : kUsedPrinters)
    if (!WT_CHECK(!PrinterDriver(printer).empty())) return;
  Run run;
  if (!WT_CHECK(static_cast<bool>(run))) return;
  for (const Role& role : kStartingRoles) run.Start(role);
  Sleep(kPhaseMs);

  Group("a holder killed while it holds; the administrator unlocks its printer");
  if (run.KillWhileHolding(kAdminVictim)) {
    const std::string printer = std::string("\"") + kFaxF1 + "\"";
    std::string out;
    WT_CHECK_EQ(Tevfax("status " + printer, &out), 0);
    if (!WT_CHECK(out.find("holder gone") != std::string::npos)) std::printf("# tevfax said: %s\n", out.c_str());
    WT_CHECK_EQ(Tevfax("unlock " + printer, &out), 0);
    if (!WT_CHECK(out.find("unlocked:") != std::string::npos)) std::printf("# tevfax said: %s\n", out.c_str());
    WT_CHECK(run.LockedAgain(kFaxF1, kRecoverWaitMs));
    run.Start({kFaxF1, Plan::Single});  // the user starts the application again
  }
  Sleep(kPhaseMs);

  Group("a holder killed while it holds; its restarted application frees the printer");
  if (run.KillWhileHolding(kAppVictim)) {
    const int slot = run.Start({kFaxF8192, Plan::Recover});
    WT_CHECK(run.LockedAgain(kFaxF8192, kRecoverWaitMs));
    WT_CHECK_EQ(run.area().children[slot].forced, 1L);
  }
  Sleep(kPhaseMs);

  Group("every process ends with its rounds, no call waits, nothing overlaps");
  run.Stop();
  run.CheckChildren();
  run.CheckFlaws();

  Group("every printer is free and uncounted at the end");
  for (const char* printer : kUsedPrinters) {
    const std::string p = std::string(printer) + ": ";
    Report(StoreDword(printer, tev::contract::kValueLock) == std::optional<uint32_t>(0), __FILE__, __LINE__,
           p + "Lock == 0 (got " + Show(StoreDword(printer, tev::contract::kValueLock)) + ")");
    Report(StoreDword(printer, tev::contract::kValueOpenCount) == std::optional<uint32_t>(0), __FILE__, __LINE__,
           p + "OpenCount == 0 (got " + Show(StoreDword(printer, tev::contract::kValueOpenCount)) + ")");
    Report(StoreDword(printer, tev::contract::kValueFaxSettings) == std::optional<uint32_t>(0), __FILE__, __LINE__,
           p + "FaxSettings == 0 (got " + Show(StoreDword(printer, tev::contract::kValueFaxSettings)) + ")");
  }
  WT_CHECK_EQ(ProfileValue("STATUS", "Lock"), std::string("0"));
  WT_CHECK_EQ(ProfileValue("STATUS", "OpenCount"), std::string("0"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "app") == 0)
    return AppChild(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  if (GetFileAttributesA((ProgramDirectory() + "tevfax.exe").c_str()) == INVALID_FILE_ATTRIBUTES) {
    WT_CHECK(!"tevfax.exe beside the suite");
    return Finish();
  }

  // The run starts from printers nobody counts and a legacy profile nobody holds.
  for (const char* printer : kUsedPrinters) DeleteStore(printer);
  char device[520] = {};
  GetProfileStringA("windows", "device", "", device, sizeof device);
  const std::string previous(device, std::strcspn(device, ","));
  if (WT_CHECK(tevwine::SetDefaultPrinter(kLegacyPrinter)) && WT_CHECK(TevInitialize() != 0))
    ApplicationsLiveTogether();
  TevInitialize();
  for (const char* printer : kUsedPrinters) DeleteStore(printer);
  if (!previous.empty()) tevwine::SetDefaultPrinter(previous.c_str());
  return Finish();
}
