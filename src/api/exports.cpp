// The exported shells: read the kind of the handle, hand the call on. The
// implementation runs the call in its context's frame (base/handles.h).
// Every shell runs through the support trace's one wrapper (trace/call.h),
// which costs a clock read while the trace is off.
#include "base/driver_table.h"
#include "base/handles.h"
#include "job/job.h"
#include "legacy/legacy.h"
#include "platform/os.h"
#include "ticket/setters.h"
#include "trace/call.h"

using namespace tev;
using trace::Out;
using trace::OutText;
using trace::SecretText;

namespace {

// A handle function with a legacy implementation. A value that is no live
// handle gives 1 before any argument is looked at.
template <typename Legacy, typename Printer>
int32_t Dispatch(TevHandle h, Legacy legacy, Printer printer) {
  const int32_t kind = base::KindOf(h);
  if (kind == 0) return TEV_ERR_HANDLE;
  return kind == TEV_KIND_LEGACY ? legacy() : printer();
}

// A handle function that only printer contexts serve.
template <typename Printer>
int32_t DispatchPrinter(TevHandle h, Printer printer) {
  // The stub stands in the legacy place, so a legacy handle gives -1 while a dead handle still
  // gives 1 from Dispatch. The printer code runs for neither.
  return Dispatch(h, [] { return TEV_ERR_UNAVAILABLE; }, printer);
}

TevHandle OpenForDefaultPrinter() {
  uint32_t legacy_refusal = 0;
  if (TevHandle h = legacy::Open(&legacy_refusal)) return h;
  uint32_t refusal = 0;
  TevHandle h = job::OpenDefaultPrinterContext(&refusal);
  // A legacy printer that the legacy road refused is no printer of the
  // table either: the legacy road's reason is the one that explains it.
  if (!h) os::SetLastError(legacy_refusal && base::IsDriverRefusal(refusal) ? legacy_refusal : refusal);
  return h;
}

// The header's interface version, the same that the store records.
void WriteApiStatus(int16_t* major, int16_t* minor) {
  *major = TEVAPI_VERSION_MAJOR;
  *minor = TEVAPI_VERSION_MINOR;
}

}  // namespace

// The printer context's implementation of a call lives in the layer named
// first: job (open, close, lock, dialog, tracking) or ticket (the setters).
#define TEV_BOTH(layer, call) Dispatch(h, [&] { return legacy::call; }, [&] { return layer::call; })
#define TEV_PRINTER(layer, call) DispatchPrinter(h, [&] { return layer::call; })

extern "C" {

TevHandle TEVCALL TevOpen(void* a, void* b) { return TEV_TRACED(Handle, OpenForDefaultPrinter(), a, b); }
TevHandle TEVCALL TevOpenEx(const char* p) { return TEV_TRACED(Handle, job::OpenPrinterContext(p), p); }

int32_t TEVCALL TevClose(TevHandle h) { return TEV_TRACED(CloseCode, TEV_BOTH(job, Close(h)), h); }
int32_t TEVCALL TevLock(TevHandle h) { return TEV_TRACED(LockCode, TEV_BOTH(job, Lock(h)), h); }
int32_t TEVCALL TevUnlock(TevHandle h) { return TEV_TRACED(LockCode, TEV_BOTH(job, Unlock(h)), h); }
int32_t TEVCALL TevForcedUnlock(TevHandle h) { return TEV_TRACED(Code, TEV_PRINTER(job, ForcedUnlock(h)), h); }
int32_t TEVCALL TevStartMultiJob(TevHandle h) { return TEV_TRACED(Code, TEV_PRINTER(job, StartMultiJob(h)), h); }
int32_t TEVCALL TevEndMultiJob(TevHandle h, int32_t cancel) {
  return TEV_TRACED_BLOCKING(Code, TEV_PRINTER(job, EndMultiJob(h, cancel)), h, cancel);
}
int32_t TEVCALL TevShowFAXUI(TevHandle h) { return TEV_TRACED_BLOCKING(Code, TEV_PRINTER(job, ShowFAXUI(h)), h); }

int32_t TEVCALL TevHowToSend(TevHandle h, int32_t v) { return TEV_TRACED(Code, TEV_BOTH(ticket, HowToSend(h, v)), h, v); }
int32_t TEVCALL TevCompress(TevHandle h, int32_t v) { return TEV_TRACED(Code, TEV_BOTH(ticket, Compress(h, v)), h, v); }
int32_t TEVCALL TevResolution(TevHandle h, int32_t v) { return TEV_TRACED(Code, TEV_BOTH(ticket, Resolution(h, v)), h, v); }
int32_t TEVCALL TevTTI(TevHandle h, int32_t v) { return TEV_TRACED(Code, TEV_BOTH(ticket, TTI(h, v)), h, v); }
int32_t TEVCALL TevLineType(TevHandle h, int32_t v) { return TEV_TRACED(Code, TEV_BOTH(ticket, LineType(h, v)), h, v); }
int32_t TEVCALL TevDuplicate(TevHandle h, int32_t v) { return TEV_TRACED(Code, TEV_BOTH(ticket, Duplicate(h, v)), h, v); }
int32_t TEVCALL TevStartTime(TevHandle h, int32_t mode, uint32_t hhmm) {
  return TEV_TRACED(Code, TEV_BOTH(ticket, StartTime(h, mode, hhmm)), h, mode, hhmm);
}
int32_t TEVCALL TevSender(TevHandle h, uint32_t count, const char* list) {
  // A null list sets nothing: clients ask the printer's limit with it.
  if (!list) return TEV_TRACED(ProbeCode, TEV_BOTH(ticket, Sender(h, count, list)), h, count, list);
  return TEV_TRACED(Code, TEV_BOTH(ticket, Sender(h, count, list)), h, count, list);
}
int32_t TEVCALL TevSenderIndiv(TevHandle h, TevDestination* d, const TevRecipientNames* n) {
  return TEV_TRACED(Code, TEV_PRINTER(ticket, SenderIndiv(h, d, n)), h, static_cast<const TevDestination*>(d), n);
}

int32_t TEVCALL TevCoverPage(TevHandle h, int32_t type, int32_t on) {
  return TEV_TRACED(Code, TEV_PRINTER(ticket, CoverPage(h, type, on)), h, type, on);
}
int32_t TEVCALL TevCoverPageTo(TevHandle h, const TevCoverRecipient* r) {
  return TEV_TRACED(Code, TEV_PRINTER(ticket, CoverPageTo(h, r)), h, r);
}
int32_t TEVCALL TevCoverPageFrom(TevHandle h, const TevCoverSender* s) {
  return TEV_TRACED(Code, TEV_PRINTER(ticket, CoverPageFrom(h, s)), h, s);
}
int32_t TEVCALL TevCoverPageMessage(TevHandle h, const char* m) {
  return TEV_TRACED(Code, TEV_PRINTER(ticket, CoverPageMessage(h, m)), h, m);
}
int32_t TEVCALL TevUserCode(TevHandle h, const char* c) { return TEV_TRACED(Code, TEV_PRINTER(ticket, UserCode(h, c)), h, c); }
int32_t TEVCALL TevUserID(TevHandle h, const char* id) { return TEV_TRACED(Code, TEV_PRINTER(ticket, UserID(h, id)), h, id); }
int32_t TEVCALL TevDocumentBox(TevHandle h, const TevDocumentBoxInfo* b) {
  return TEV_TRACED(Code, TEV_PRINTER(ticket, DocumentBox(h, b)), h, b);
}
int32_t TEVCALL TevSpecifyCoverPage(TevHandle h, const char* p) {
  return TEV_TRACED(Code, TEV_PRINTER(ticket, SpecifyCoverPage(h, p)), h, p);
}
int32_t TEVCALL TevSaveAsFile(TevHandle h, uint16_t mode, const char* p, uint16_t on) {
  return TEV_TRACED(Code, TEV_PRINTER(ticket, SaveAsFile(h, mode, p, on)), h, mode, p, on);
}
int32_t TEVCALL TevSetAuthInfo(TevHandle h, const char* u, const char* p) {
  return TEV_TRACED(Code, TEV_PRINTER(ticket, SetAuthInfo(h, u, p)), h, u, SecretText{p});
}
int32_t TEVCALL TevMailNotification(TevHandle h, uint32_t f, const char* a) {
  return TEV_TRACED(Code, TEV_PRINTER(ticket, MailNotification(h, f, a)), h, f, a);
}
int32_t TEVCALL TevSetSenderInfo(TevHandle h, const char* a, const char* c) {
  return TEV_TRACED(Code, TEV_PRINTER(ticket, SetSenderInfo(h, a, c)), h, a, c);
}
int32_t TEVCALL TevSetPincode(TevHandle h, const char* pin) {
  return TEV_TRACED(Code, TEV_PRINTER(ticket, SetPincode(h, pin)), h, SecretText{pin});
}
int32_t TEVCALL TevGetPincodeOption(TevHandle h, int32_t* o) {
  return TEV_TRACED(Code, TEV_PRINTER(ticket, GetPincodeOption(h, o)), h, Out<int32_t>{o});
}
int32_t TEVCALL TevGetTrackID(TevHandle h, char* b, int32_t n) {
  return TEV_TRACED(Code, TEV_PRINTER(job, GetTrackID(h, b, n)), h, OutText{b, n}, n);
}
int32_t TEVCALL TevGetPrinterAddress(TevHandle h, char* b, uint32_t n) {
  return TEV_TRACED_BLOCKING(Code, TEV_PRINTER(job, GetPrinterAddress(h, b, n)), h, OutText{b, n}, n);
}

int32_t TEVCALL TevCheckPrinterDriver(const char* p) { return TEV_TRACED(Truth, base::CheckPrinterDriver(p), p); }
int32_t TEVCALL TevGetLineType(const char* p, int32_t* t) {
  return TEV_TRACED(Code, ticket::GetLineType(p, t), p, Out<int32_t>{t});
}
int32_t TEVCALL TevCheckAuthentication(const char* p) { return TEV_TRACED(Truth, ticket::CheckAuthentication(p), p); }
int32_t TEVCALL TevCheckMailNotification(const char* p) { return TEV_TRACED(Truth, ticket::CheckMailNotification(p), p); }
int32_t TEVCALL TevCheckDirectAddress(const char* p) { return TEV_TRACED(Truth, ticket::CheckDirectAddress(p), p); }
int32_t TEVCALL TevGetSendResult(const char* host, const char* f, SendResult* r) {
  return TEV_TRACED_BLOCKING(Code, job::GetSendResult(host, f, r), host, f, static_cast<const SendResult*>(r));
}
int32_t TEVCALL TevInitialize(void) { return TEV_TRACED(Truth, legacy::Initialize()); }
int32_t TEVCALL TevCheckLockProc(const char* d) { return TEV_TRACED(Truth, legacy::CheckLockProc(d), d); }

void TEVCALL TevAPIStatus(int16_t* major, int16_t* minor) {
  TEV_TRACED(Nothing, WriteApiStatus(major, minor), Out<int16_t>{major}, Out<int16_t>{minor});
}

// LibMain and WEP (one function), and the library's entry callback. Never
// traced: the system calls it under its loader lock.
int32_t TEVCALL LibMain(void*, uint32_t, void*) { return 1; }

}  // extern "C"
