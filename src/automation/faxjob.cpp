// Tevapi.FaxJob and its Destinations: one context of tevapi64.dll. Each
// property set converts its value, calls one export and keeps the value only
// when the library took it, so a refused value changes nothing on either side.
#include <array>
#include <cstring>
#include <mutex>
#include <set>

#include "automation/classes.h"
#include "automation/values.h"
#include "client/destinations.h"
#include "client/hosted_caller.h"
#include "client/line_types.h"
#include "client/option_rules.h"
#include "client/printer_state.h"
#include "client/send_road.h"
#include "tevapi.h"
#include "tevapi_text.h"

namespace tev::automation {
namespace {

// Copies a text into a fixed caller field; false when it does not fit with
// its terminator (the library would refuse it anyway).
template <size_t N>
bool PutField(char (&field)[N], const std::string& text) {
  // One place is reserved for the terminator: a field of 4 takes "abc" and refuses "abcd". The
  // memset supplies that terminator and clears the tail, since the memcpy below copies the
  // characters alone.
  if (text.size() >= N) return false;
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size());
  return true;
}

// What a job keeps of its options, for the getters; the defaults of a newly
// opened context.
struct Options {
  long resolution = TEV_RESOLUTION_DEFAULT, how_to_send = TEV_HOW_TO_SEND_DEFAULT, compression = TEV_COMPRESS_DEFAULT,
       line_type = TEV_LINE_G3;
  bool tti = false, duplex = false;
  std::string start_time;  // "HH:MM", empty: at once
  long cover_kind = -1;    // -1: no cover page
  bool cover_switch = false;
  std::string cover_recipient, cover_message, cover_file;
  // The order is fixed: the SenderXxx properties use these indexes, and SetSender pairs them with
  // the fields of the library's block.
  std::array<std::string, 5> sender;  // company, department, name, phone, fax
  std::string user_code, user_id, box_user, box_document, box_password;
  std::string save_as_file, save_as_folder;
  std::string auth_user, result_mail, sender_address;
  bool result_mail_option = false;
};

// One entry of the job's list, filled in only after the library has accepted the destination.
struct DestinationData {
  std::string number, name;
  long line_type;
};

class FaxJob;

class Destination : public Dispatch<ITevDestination> {
 public:
  explicit Destination(DestinationData d) : Dispatch(IID_ITevDestination, "Tevapi.Destination"), d_(std::move(d)) {}
  STDMETHODIMP get_Number(BSTR* out) override { return PutText(out, d_.number); }
  STDMETHODIMP get_Name(BSTR* out) override { return PutText(out, d_.name); }
  STDMETHODIMP get_LineType(long* out) override { return PutNumber(out, d_.line_type); }
  STDMETHODIMP get_LineTypeName(BSTR* out) override {
    return PutText(out, std::string(tev::client::JobLineTypeName(static_cast<int32_t>(d_.line_type))));
  }

 private:
  DestinationData d_;
};

// The jobs alive in this process, so that an unload of the DLL can give up
// what their scripts never released (ReleaseOpenJobs).
std::mutex g_jobs_lock;
std::set<FaxJob*> g_jobs;

// Set by tevhost64.exe on each caller's apartment thread: the process the
// jobs made there serve (0 in the caller's own process, or when the host
// cannot tell).
thread_local DWORD t_caller = 0;

class FaxJob : public Dispatch<ITevFaxJob> {
 public:
  FaxJob() : Dispatch(IID_ITevFaxJob, "Tevapi.FaxJob"), caller_(t_caller) {
    std::lock_guard<std::mutex> hold(g_jobs_lock);
    g_jobs.insert(this);
  }
  // A job released while it holds the printer unlocks and closes.
  ~FaxJob() override {
    {
      std::lock_guard<std::mutex> hold(g_jobs_lock);
      g_jobs.erase(this);
    }
    GiveUp();
  }
  void GiveUp() {
    if (locked_) TevUnlock(h_);
    if (h_) TevClose(h_);
    SetLocked(false);
    h_ = nullptr;
  }
  DWORD Caller() const { return caller_; }

  // ---- life cycle ------------------------------------------------------------

  STDMETHODIMP Open(VARIANT printer) override {
    if (h_) return Fail(TEV_ERR_PARAM, "the job is already open on \"" + printer_ + "\"; Close it first");
    std::wstring wide;
    if (!IsMissing(printer)) {
      auto text = TextArg(printer);
      if (!text) return Fail(TEV_ERR_PARAM, "Open takes a printer name");
      wide = *text;
    }
    if (wide.empty()) return OpenDefault();
    AnsiText name = ToAnsi(wide.c_str(), wide.size());
    if (!name.refused.empty()) return FailText(name, "the printer name");
    TevHandle h = TevOpenEx(name.text.c_str());
    if (!h) return FailOpen(name.text, GetLastError());
    Opened(h, name.text);
    return Done(TEV_OK);
  }
  STDMETHODIMP Lock() override {
    if (!h_) return NotOpen();
    const tev::client::LockAttempt lock = tev::client::LockWaiting(h_, HolderPrinter(), WaitMs());
    if (lock.result == TEV_OK) SetLocked(true);
    return lock.result == TEV_OK ? Done(TEV_OK)
                                 : Fail(lock.result, LockWords(lock.result, lock.reason) +
                                                         tev::client::HolderWords(HolderPrinter(), lock.result,
                                                                                  lock.reason, lock.waited_ms));
  }
  STDMETHODIMP Unlock() override {
    if (!h_) return NotOpen();
    const int32_t rc = TevUnlock(h_);
    const DWORD reason = GetLastError();
    if (rc == TEV_OK) SetLocked(false);
    return rc == TEV_OK ? Done(rc) : Fail(rc, LockWords(rc, reason));
  }
  // Close also gives up the lock, as the release of the object does.
  STDMETHODIMP Close() override {
    if (!h_) return Done(TEV_OK);
    if (locked_) {
      const int32_t rc = TevUnlock(h_);
      if (rc != TEV_OK) return Done(rc);
      SetLocked(false);
    }
    const int32_t rc = TevClose(h_);
    if (rc == TEV_OK) {
      h_ = nullptr;
      printer_.clear();
    }
    return Done(rc);
  }
  // The send road shared with tevfax send: check, lock, print, spooler,
  // unlock. With a path, that file; without (the type library's default is
  // ""), the files of Documents as one fax.
  STDMETHODIMP Send(BSTR file) override {
    if (!h_) return NotOpen();
    std::vector<std::wstring> paths;
    if (!file || SysStringLen(file) == 0) {
      if (documents_.empty()) return Fail(TEV_ERR_PARAM, "Send has nothing to fax: give it a path, or add files to Documents");
      paths = documents_;
    } else {
      std::wstring path(file, SysStringLen(file));
      if (const size_t zero = ZeroAt(path)) {
        last_ = TEV_ERR_PARAM;
        return RaiseZeroAt(zero, "the path");
      }
      paths.push_back(std::move(path));
    }
    if (locked_) return Fail(TEV_ERR_LOCKED, "the job is locked already; Send locks and unlocks by itself");
    tev::client::SendOptions options;
    options.lock_wait_ms = WaitMs();
    options.legacy_context = legacy_;
    options.multi_job = multi_job_;
    const tev::client::SendOutcome outcome = tev::client::SendFiles(h_, printer_.c_str(), paths, options);
    multi_job_ = multi_job_ || outcome.multi_job;
    SetLocked(outcome.failed == tev::client::SendStep::Unlock);
    const int32_t rc = SendCode(outcome);
    return rc == TEV_OK ? Done(TEV_OK) : Fail(rc, SendWords(outcome, paths));
  }
  STDMETHODIMP get_IsOpen(VARIANT_BOOL* out) override { return PutBool(out, h_ != nullptr); }
  STDMETHODIMP get_IsLocked(VARIANT_BOOL* out) override { return PutBool(out, locked_); }
  STDMETHODIMP get_LastResult(long* out) override { return PutNumber(out, last_); }
  STDMETHODIMP get_LastResultText(BSTR* out) override { return PutText(out, last_ == TEV_OK ? std::string() : Raised()); }
  STDMETHODIMP get_PrinterName(BSTR* out) override { return PutText(out, printer_); }
  STDMETHODIMP get_Destinations(ITevDestinations** out) override;
  STDMETHODIMP get_Documents(ITevDocuments** out) override;

  // ---- the basic options -----------------------------------------------------

  STDMETHODIMP get_Resolution(long* out) override { return PutNumber(out, o_.resolution); }
  STDMETHODIMP put_Resolution(long v) override { return SetNumber(TevResolution, v, &o_.resolution, "Resolution"); }
  STDMETHODIMP get_HowToSend(long* out) override { return PutNumber(out, o_.how_to_send); }
  STDMETHODIMP put_HowToSend(long v) override { return SetNumber(TevHowToSend, v, &o_.how_to_send, "HowToSend"); }
  STDMETHODIMP get_Compression(long* out) override { return PutNumber(out, o_.compression); }
  STDMETHODIMP put_Compression(long v) override { return SetNumber(TevCompress, v, &o_.compression, "Compression"); }
  STDMETHODIMP get_LineType(long* out) override { return PutNumber(out, o_.line_type); }
  STDMETHODIMP put_LineType(VARIANT v) override {
    if (!h_) return NotOpen();
    if (auto refused = RefusedText(v)) return FailText(*refused, "LineType");
    const auto type = JobLineTypeArg(v);
    if (!type) return Fail(TEV_ERR_PARAM, "LineType " + ShownValue(v) + ": " + LineTypeRule());
    return SetNumber(TevLineType, *type, &o_.line_type, "LineType", ShownValue(v));
  }
  STDMETHODIMP get_LineTypeName(BSTR* out) override {
    return PutText(out, std::string(tev::client::JobLineTypeName(static_cast<int32_t>(o_.line_type))));
  }
  // A setting of the object, not of the context: it stays across Close and Open.
  STDMETHODIMP get_WaitForPrinter(long* out) override { return PutNumber(out, wait_seconds_); }
  STDMETHODIMP put_WaitForPrinter(long seconds) override {
    const long most = static_cast<long>(tev::client::kMaxLockWaitSeconds);
    if (seconds < 0 || seconds > most)
      return Fail(TEV_ERR_PARAM, "WaitForPrinter " + std::to_string(seconds) + ": seconds from 0 to " +
                                     std::to_string(most) + " (0: Lock and Send do not wait)");
    wait_seconds_ = seconds;
    return Done(TEV_OK);
  }
  // The library's values are 1 (off) and 2 (on).
  STDMETHODIMP get_TTI(VARIANT_BOOL* out) override { return PutBool(out, o_.tti); }
  STDMETHODIMP put_TTI(VARIANT_BOOL on) override { return SetSwitch(TevTTI, on, &o_.tti); }
  STDMETHODIMP get_Duplex(VARIANT_BOOL* out) override { return PutBool(out, o_.duplex); }
  STDMETHODIMP put_Duplex(VARIANT_BOOL on) override { return SetSwitch(TevDuplicate, on, &o_.duplex); }

  STDMETHODIMP get_StartTime(BSTR* out) override { return PutText(out, o_.start_time); }
  // "HH:MM" or "HHMM" sends at that time; an empty text sends at once.
  STDMETHODIMP put_StartTime(BSTR value) override {
    std::string t;
    if (HRESULT hr = Convert(value, "StartTime", &t); FAILED(hr)) return hr;
    if (!h_) return NotOpen();
    const auto time = ParseStartTime(t);
    const std::string shown = ShownText(value);
    if (!time) return Refuse(TEV_ERR_PARAM, "StartTime", shown);
    if (time->at_once)
      return Apply(TevStartTime(h_, TEV_START_NOW, 0), [&] { o_.start_time.clear(); }, "StartTime", shown);
    return Apply(TevStartTime(h_, TEV_START_AT, time->hhmm), [&] { o_.start_time = StartTimeText(time->hhmm); },
                 "StartTime", shown);
  }

  // ---- cover page --------------------------------------------------------------

  STDMETHODIMP get_CoverPage(long* out) override { return PutNumber(out, o_.cover_kind); }
  STDMETHODIMP put_CoverPage(long kind) override {
    if (!h_) return NotOpen();
    if (kind == -1 && o_.cover_kind == -1) return Done(TEV_OK);
    if (kind == -1) return Fail(TEV_ERR_PARAM, "CoverPage -1: a cover page, once asked for, stays on for this job");
    const int32_t cover_switch = o_.cover_switch ? TEV_COVER_SWITCH_ON : TEV_COVER_SWITCH_OFF;
    return Apply(TevCoverPage(h_, kind, cover_switch), [&] { o_.cover_kind = kind; }, "CoverPage", std::to_string(kind));
  }
  STDMETHODIMP get_CoverPageSwitch(VARIANT_BOOL* out) override { return PutBool(out, o_.cover_switch); }
  // Takes effect with the cover page: at once when one is on, else with CoverPage.
  STDMETHODIMP put_CoverPageSwitch(VARIANT_BOOL on) override {
    if (!h_) return NotOpen();
    const bool value = on != VARIANT_FALSE;
    if (o_.cover_kind == -1) {
      o_.cover_switch = value;
      return Done(TEV_OK);
    }
    const int32_t cover_switch = value ? TEV_COVER_SWITCH_ON : TEV_COVER_SWITCH_OFF;
    return Apply(TevCoverPage(h_, o_.cover_kind, cover_switch), [&] { o_.cover_switch = value; }, "CoverPageSwitch",
                 value ? "True" : "False");
  }
  STDMETHODIMP get_CoverRecipient(BSTR* out) override { return PutText(out, o_.cover_recipient); }
  // Up to four lines, separated by line breaks.
  STDMETHODIMP put_CoverRecipient(BSTR value) override {
    std::string t;
    if (HRESULT hr = Convert(value, "CoverRecipient", &t); FAILED(hr)) return hr;
    if (!h_) return NotOpen();
    TevCoverRecipient block{};
    const auto lines = SplitTextLines(t, std::size(block.Rcpt));
    const std::string shown = ShownText(value);
    if (!lines) return Refuse(TEV_ERR_PARAM, "CoverRecipient", shown);
    for (size_t i = 0; i < lines->size(); ++i)
      if (!PutField(block.Rcpt[i], (*lines)[i])) return Refuse(TEV_ERR_PARAM, "CoverRecipient", shown);
    return Apply(TevCoverPageTo(h_, &block), [&] { o_.cover_recipient = t; }, "CoverRecipient", shown);
  }
  STDMETHODIMP get_CoverMessage(BSTR* out) override { return PutText(out, o_.cover_message); }
  STDMETHODIMP put_CoverMessage(BSTR value) override {
    return SetText(value, "CoverMessage", &o_.cover_message,
                   [&](const std::string& t) { return TevCoverPageMessage(h_, t.c_str()); });
  }
  STDMETHODIMP get_CoverFile(BSTR* out) override { return PutText(out, o_.cover_file); }
  STDMETHODIMP put_CoverFile(BSTR value) override {
    return SetText(value, "CoverFile", &o_.cover_file,
                   [&](const std::string& t) { return TevSpecifyCoverPage(h_, t.c_str()); });
  }
  STDMETHODIMP get_SenderCompany(BSTR* out) override { return PutText(out, o_.sender[0]); }
  STDMETHODIMP put_SenderCompany(BSTR v) override { return SetSender(0, v, "SenderCompany"); }
  STDMETHODIMP get_SenderDepartment(BSTR* out) override { return PutText(out, o_.sender[1]); }
  STDMETHODIMP put_SenderDepartment(BSTR v) override { return SetSender(1, v, "SenderDepartment"); }
  STDMETHODIMP get_SenderName(BSTR* out) override { return PutText(out, o_.sender[2]); }
  STDMETHODIMP put_SenderName(BSTR v) override { return SetSender(2, v, "SenderName"); }
  STDMETHODIMP get_SenderPhone(BSTR* out) override { return PutText(out, o_.sender[3]); }
  STDMETHODIMP put_SenderPhone(BSTR v) override { return SetSender(3, v, "SenderPhone"); }
  STDMETHODIMP get_SenderFax(BSTR* out) override { return PutText(out, o_.sender[4]); }
  STDMETHODIMP put_SenderFax(BSTR v) override { return SetSender(4, v, "SenderFax"); }

  // ---- identity and output -------------------------------------------------------

  STDMETHODIMP get_UserCode(BSTR* out) override { return PutText(out, o_.user_code); }
  STDMETHODIMP put_UserCode(BSTR value) override {
    return SetText(value, "UserCode", &o_.user_code, [&](const std::string& t) { return TevUserCode(h_, t.c_str()); });
  }
  STDMETHODIMP get_UserID(BSTR* out) override { return PutText(out, o_.user_id); }
  STDMETHODIMP put_UserID(BSTR value) override {
    return SetText(value, "UserID", &o_.user_id, [&](const std::string& t) { return TevUserID(h_, t.c_str()); });
  }
  STDMETHODIMP get_BoxUser(BSTR* out) override { return PutText(out, o_.box_user); }
  STDMETHODIMP put_BoxUser(BSTR v) override { return SetBox(&Options::box_user, v, "BoxUser"); }
  STDMETHODIMP get_BoxDocument(BSTR* out) override { return PutText(out, o_.box_document); }
  STDMETHODIMP put_BoxDocument(BSTR v) override { return SetBox(&Options::box_document, v, "BoxDocument"); }
  // The password is never read back.
  STDMETHODIMP put_BoxPassword(BSTR v) override { return SetBox(&Options::box_password, v, "BoxPassword"); }
  STDMETHODIMP get_SaveAsFile(BSTR* out) override { return PutText(out, o_.save_as_file); }
  STDMETHODIMP put_SaveAsFile(BSTR v) override { return SetOutput(TEV_SAVE_TO_FILE, v, "SaveAsFile"); }
  STDMETHODIMP get_SaveAsFolder(BSTR* out) override { return PutText(out, o_.save_as_folder); }
  STDMETHODIMP put_SaveAsFolder(BSTR v) override { return SetOutput(TEV_SAVE_TO_FOLDER, v, "SaveAsFolder"); }

  // ---- device options --------------------------------------------------------------

  STDMETHODIMP SetAuthentication(BSTR user, BSTR password) override {
    std::string u, p;
    if (HRESULT hr = Convert(user, "the user name", &u); FAILED(hr)) return hr;
    if (HRESULT hr = Convert(password, "the password", &p); FAILED(hr)) return hr;
    if (!h_) return NotOpen();
    const int32_t rc = TevSetAuthInfo(h_, u.c_str(), p.c_str());
    SecureZeroMemory(p.data(), p.size());
    return Apply(rc, [&] { o_.auth_user = u; }, "SetAuthentication", ShownText(user));
  }
  STDMETHODIMP get_AuthUser(BSTR* out) override { return PutText(out, o_.auth_user); }
  STDMETHODIMP get_ResultMail(BSTR* out) override { return PutText(out, o_.result_mail); }
  // Digits alone are a machine address (1 to TEV_MAX_MACHINE_ADDRESS), anything else an e-mail address.
  STDMETHODIMP put_ResultMail(BSTR value) override {
    std::string t;
    if (HRESULT hr = Convert(value, "ResultMail", &t); FAILED(hr)) return hr;
    if (!h_) return NotOpen();
    return Apply(Mail(t, o_.result_mail_option), [&] { o_.result_mail = t; }, "ResultMail", ShownText(value));
  }
  STDMETHODIMP get_ResultMailOption(VARIANT_BOOL* out) override { return PutBool(out, o_.result_mail_option); }
  STDMETHODIMP put_ResultMailOption(VARIANT_BOOL on) override {
    if (!h_) return NotOpen();
    const bool value = on != VARIANT_FALSE;
    if (o_.result_mail.empty()) {
      o_.result_mail_option = value;
      return Done(TEV_OK);
    }
    return Apply(Mail(o_.result_mail, value), [&] { o_.result_mail_option = value; }, "ResultMailOption",
                 value ? "True" : "False");
  }
  STDMETHODIMP SetSenderInfo(BSTR address, BSTR code) override {
    std::string a, c;
    if (HRESULT hr = Convert(address, "the machine address", &a); FAILED(hr)) return hr;
    if (HRESULT hr = Convert(code, "the sender code", &c); FAILED(hr)) return hr;
    if (!h_) return NotOpen();
    return Apply(TevSetSenderInfo(h_, a.c_str(), c.c_str()), [&] { o_.sender_address = a; }, "SetSenderInfo",
                 ShownText(address));
  }
  STDMETHODIMP get_SenderAddress(BSTR* out) override { return PutText(out, o_.sender_address); }
  // The PIN is never read back.
  STDMETHODIMP put_Pin(BSTR value) override {
    std::string t;
    if (HRESULT hr = Convert(value, "Pin", &t); FAILED(hr)) return hr;
    if (!h_) return NotOpen();
    const int32_t rc = TevSetPincode(h_, t.c_str());
    SecureZeroMemory(t.data(), t.size());
    return Refuse(rc, "Pin", {});  // never shown
  }
  STDMETHODIMP get_PinOption(long* out) override {
    if (!out) return E_POINTER;
    *out = 0;
    if (!h_) return NotOpen();
    int32_t option = 0;
    const int32_t rc = TevGetPincodeOption(h_, &option);
    if (rc == TEV_OK) *out = option;
    return Done(rc);
  }
  STDMETHODIMP get_TrackID(BSTR* out) override {
    return Query(out, [&](char* b, size_t n) { return TevGetTrackID(h_, b, static_cast<int32_t>(n)); });
  }
  STDMETHODIMP get_PrinterAddress(BSTR* out) override {
    return Query(out, [&](char* b, size_t n) { return TevGetPrinterAddress(h_, b, static_cast<uint32_t>(n)); });
  }

  // ---- for Destinations ----------------------------------------------------------

  HRESULT AddDestination(BSTR number, const VARIANT& name, const VARIANT& line_type, ITevDestination** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::string n, label;
    if (HRESULT hr = Convert(number, "the number", &n); FAILED(hr)) return hr;
    if (!IsMissing(name)) {
      auto text = TextArg(name);
      if (!text) return Fail(TEV_ERR_PARAM, "the name of a destination is a text");
      if (HRESULT hr = ConvertWide(*text, "the name", &label); FAILED(hr)) return hr;
    }
    long type = o_.line_type;
    if (!IsMissing(line_type)) {
      if (auto refused = RefusedText(line_type)) return FailText(*refused, "the line type");
      auto t = JobLineTypeArg(line_type);
      if (!t) return Fail(TEV_ERR_PARAM, "the line type " + ShownValue(line_type) + ": " + LineTypeRule());
      type = *t;
    }
    if (!h_) return NotOpen();
    const tev::client::DestinationRequest request{n, label, static_cast<int32_t>(type)};
    if (legacy_) {
      // TevSender takes dial strings only: a written number goes as the one it dials.
      const tev::dialstr::DialledNumber d = tev::client::DialledFor(n, request.line_type);
      if (d.form != tev::dialstr::DialForm::kRefused)
        return AddToList(std::string(tev::dialstr::DialStringOf(d, n)), label, type, out);
      tev::client::DestinationVerdict refused;
      refused.code = TEV_ERR_PARAM;
      refused.why = tev::client::DescribeConversionRefusal(d.conversion);
      return Fail(refused.code, "Destinations.Add " + tev::client::DescribeRefusal(request, refused));
    }
    // The road of tevfax send: what one accepts the other accepts.
    const tev::client::DestinationVerdict verdict = tev::client::AddDestination(h_, printer_.c_str(), request);
    if (!verdict.ok()) return Fail(verdict.code, "Destinations.Add " + tev::client::DescribeRefusal(request, verdict));
    // The library may have rewritten the address; it also made the type the job's.
    DestinationData added{verdict.address, label, type};
    o_.line_type = type;
    destinations_.push_back(added);
    Done(TEV_OK);
    return NewObject<Destination>(out, std::move(added));
  }
  // A legacy context takes its destinations as one list of the job's line
  // type (TevSender), and a refused list leaves it none: each Add sends the
  // whole list again, and a refusal puts the previous one back.
  HRESULT AddToList(const std::string& number, const std::string& label, long type, ITevDestination** out) {
    if (type != o_.line_type)
      return Fail(TEV_ERR_PARAM, "a legacy printer takes every destination in the job's LineType");
    std::string previous;
    for (const DestinationData& d : destinations_) previous += (previous.empty() ? "" : " ") + d.number;
    const std::string list = previous + (previous.empty() ? "" : " ") + number;
    const auto count = static_cast<uint32_t>(destinations_.size());
    const int32_t rc = TevSender(h_, count + 1, list.c_str());
    if (rc != TEV_OK) {
      TevSender(h_, count, previous.c_str());
      return Done(rc);
    }
    destinations_.push_back({number, label, type});
    Done(TEV_OK);
    return NewObject<Destination>(out, destinations_.back());
  }
  // A refusal of the type library's conversion, recorded like our own.
  void Record(int32_t rc) { last_ = rc; }
  HRESULT ClearDestinations() {
    if (!h_) return NotOpen();
    // An empty list of no addresses replaces both kinds of destinations.
    return Apply(TevSender(h_, 0, ""), [&] { destinations_.clear(); });
  }
  const std::vector<DestinationData>& destinations() const { return destinations_; }

  // ---- for Documents -------------------------------------------------------------

  // A path is only kept here; Send checks every file before it locks.
  HRESULT AddDocument(BSTR path) {
    if (!path || SysStringLen(path) == 0) return Fail(TEV_ERR_PARAM, "Documents.Add takes the path of a file");
    std::wstring wide(path, SysStringLen(path));
    if (const size_t zero = ZeroAt(wide)) {
      last_ = TEV_ERR_PARAM;
      return RaiseZeroAt(zero, "the path");
    }
    documents_.push_back(std::move(wide));
    return Done(TEV_OK);
  }
  HRESULT ClearDocuments() {
    documents_.clear();
    return Done(TEV_OK);
  }
  const std::vector<std::wstring>& documents() const { return documents_; }
  HRESULT BadDocumentIndex(long index) {
    return Fail(TEV_ERR_PARAM, "no document at index " + std::to_string(index) + " (there are " +
                                   std::to_string(documents_.size()) + ", counted from 1)");
  }
  HRESULT BadIndex(long index) {
    return Fail(TEV_ERR_PARAM, "no destination at index " + std::to_string(index) + " (there are " +
                                   std::to_string(destinations_.size()) + ", counted from 1)");
  }

 private:
  // ---- the one frame of every call -------------------------------------------

  // Records the code; raises it unless it is TEV_OK.
  HRESULT Done(int32_t rc) {
    last_ = rc;
    return rc == TEV_OK ? S_OK : Raise(rc, CodeWords(rc));
  }
  HRESULT Fail(int32_t rc, const std::string& why) {
    last_ = rc;
    return Raise(rc, why);
  }
  // A refused property or argument: its name, the value as given (nothing
  // for a secret) and the rule it broke, or the code's words where the code
  // says all there is.
  HRESULT Refuse(int32_t rc, const char* what, const std::string& shown) {
    last_ = rc;
    if (rc == TEV_OK) return S_OK;
    std::string rule = tev::client::RuleOf(what, rc);
    if (rule.empty()) rule = CodeWords(rc);
    if (rule.empty()) rule = TevResultText(rc);
    return Raise(rc, tev::client::RefusalLine(what, shown, rule));
  }
  template <typename Keep>
  HRESULT Apply(int32_t rc, Keep keep) {
    if (rc == TEV_OK) keep();
    return Done(rc);
  }
  template <typename Keep>
  HRESULT Apply(int32_t rc, Keep keep, const char* what, const std::string& shown) {
    if (rc == TEV_OK) keep();
    return Refuse(rc, what, shown);
  }
  // A refused lock or unlock in the library's words with the reason it gave;
  // a missing cover-page file also says how a script names one.
  static std::string LockWords(int32_t rc, uint32_t reason) {
    std::string words = tev::client::ResultWords(rc, reason);
    if (rc == TEV_ERR_LOCK_FAILED && reason == TEV_LOCK_NO_COVER_FILE) words += "; set CoverFile to name one";
    return words;
  }
  // What this job knows beyond the code's own words; empty when nothing.
  std::string CodeWords(int32_t rc) const {
    if (rc == TEV_ERR_LOCKED && locked_) return "this context holds the lock";
    return {};
  }
  static std::string ShownText(BSTR b) { return "\"" + Shown(std::wstring(b ? b : L"", b ? SysStringLen(b) : 0)) + "\""; }
  HRESULT NotOpen() { return Fail(TEV_ERR_HANDLE, "the job is not open (call Open first)"); }
  HRESULT FailText(const AnsiText& t, const char* what) {
    last_ = TEV_ERR_PARAM;
    return RaiseText(t, what);
  }
  HRESULT ConvertWide(const std::wstring& w, const char* what, std::string* out) {
    AnsiText t = ToAnsi(w.c_str(), w.size());
    if (!t.refused.empty()) return FailText(t, what);
    *out = std::move(t.text);
    return S_OK;
  }
  HRESULT Convert(BSTR b, const char* what, std::string* out) {
    return ConvertWide(std::wstring(b ? b : L"", b ? SysStringLen(b) : 0), what, out);
  }

  HRESULT SetNumber(int32_t(TEVCALL* setter)(TevHandle, int32_t), long v, long* field, const char* what,
                    const std::string& shown = {}) {
    if (!h_) return NotOpen();
    return Apply(setter(h_, static_cast<int32_t>(v)), [&] { *field = v; }, what, shown.empty() ? std::to_string(v) : shown);
  }
  HRESULT SetSwitch(int32_t(TEVCALL* setter)(TevHandle, int32_t), VARIANT_BOOL on, bool* field) {
    if (!h_) return NotOpen();
    const bool value = on != VARIANT_FALSE;
    return Apply(setter(h_, value ? 2 : 1), [&] { *field = value; });
  }
  template <typename Call>
  HRESULT SetText(BSTR value, const char* what, std::string* field, Call call) {
    std::string t;
    if (HRESULT hr = Convert(value, what, &t); FAILED(hr)) return hr;
    if (!h_) return NotOpen();
    return Apply(call(t), [&] { *field = t; }, what, ShownText(value));
  }
  // The five sender fields travel together; a change sends all five.
  HRESULT SetSender(size_t index, BSTR value, const char* what) {
    std::string t;
    if (HRESULT hr = Convert(value, what, &t); FAILED(hr)) return hr;
    if (!h_) return NotOpen();
    std::array<std::string, 5> next = o_.sender;
    next[index] = t;
    TevCoverSender block{};
    char* fields[] = {block.SndrCompany, block.SndrDept, block.SndrName, block.SndrTelNo, block.SndrFaxNo};
    for (size_t i = 0; i < next.size(); ++i) {
      if (next[i].size() > TEV_MAX_FIELD_TEXT) return Refuse(TEV_ERR_PARAM, what, ShownText(value));
      std::memcpy(fields[i], next[i].data(), next[i].size());
    }
    return Apply(TevCoverPageFrom(h_, &block), [&] { o_.sender = next; }, what, ShownText(value));
  }
  // User, document and password of the document box travel together.
  HRESULT SetBox(std::string Options::*member, BSTR value, const char* what) {
    std::string t;
    if (HRESULT hr = Convert(value, what, &t); FAILED(hr)) return hr;
    if (!h_) return NotOpen();
    Options next = o_;
    next.*member = t;
    TevDocumentBoxInfo box{};
    const bool fits = PutField(box.UserName, next.box_user) && PutField(box.DocName, next.box_document) &&
                      PutField(box.Password, next.box_password);
    // The password is never shown.
    const std::string shown = member == &Options::box_password ? std::string() : ShownText(value);
    if (!fits) return Refuse(TEV_ERR_PARAM, what, shown);
    const int32_t rc = TevDocumentBox(h_, &box);
    SecureZeroMemory(box.Password, sizeof box.Password);
    return Apply(rc, [&] { o_.*member = t; }, what, shown);
  }
  // mode 1: a file, 2: a folder; an empty path saves nothing.
  HRESULT SetOutput(uint16_t mode, BSTR value, const char* what) {
    std::string t;
    if (HRESULT hr = Convert(value, what, &t); FAILED(hr)) return hr;
    if (!h_) return NotOpen();
    const int32_t rc = t.empty() ? TevSaveAsFile(h_, TEV_SAVE_NONE, nullptr, TEV_SAVE_APPLY)
                               : TevSaveAsFile(h_, mode, t.c_str(), TEV_SAVE_APPLY);
    return Apply(
        rc,
        [&] {
          o_.save_as_file = mode == TEV_SAVE_TO_FILE ? t : std::string();
          o_.save_as_folder = mode == TEV_SAVE_TO_FOLDER ? t : std::string();
        },
        what, ShownText(value));
  }
  // The result code of a send: the library's own for the lock and the
  // unlock, else the one that fits the step.
  static int32_t SendCode(const tev::client::SendOutcome& o) {
    using tev::client::SendStep;
    switch (o.failed) {
      case SendStep::None: return TEV_OK;
      case SendStep::Lock: case SendStep::Unlock: return o.result;
      case SendStep::ReadFile: return TEV_ERR_PARAM;
      default: return TEV_ERR_UNAVAILABLE;
    }
  }
  // The code's own words for the lock; the road's account of any other
  // step, naming the file when there were several.
  std::string SendWords(const tev::client::SendOutcome& o, const std::vector<std::wstring>& paths) const {
    try {
      if (o.failed == tev::client::SendStep::Lock)
        return LockWords(o.result, o.error) +
               tev::client::HolderWords(HolderPrinter(), o.result, o.error, o.lock_waited_ms);
      if (paths.size() == 1 || o.file >= paths.size()) return "the file was not sent: " + tev::client::Describe(o);
      return "the files were not sent: " + ToAnsi(paths[o.file]).text + ": " + tev::client::Describe(o);
    } catch (const std::bad_alloc&) {
      return {};
    }
  }
  // A text the library writes into a caller's buffer.
  template <typename Call>
  HRESULT Query(BSTR* out, Call call) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!h_) return NotOpen();
    char buffer[256] = {};
    const int32_t rc = call(buffer, sizeof buffer);
    if (rc == TEV_OK) {
      if (HRESULT hr = PutText(out, std::string(buffer, strnlen(buffer, sizeof buffer))); FAILED(hr)) return hr;
    }
    return Done(rc);
  }
  int32_t Mail(const std::string& address, bool option) {
    return TevMailNotification(h_, MailNotificationFlags(address, option), address.c_str());
  }

  HRESULT OpenDefault() {
    DWORD size = 0;
    GetDefaultPrinterW(nullptr, &size);
    std::wstring wide(size, L'\0');
    if (size == 0 || !GetDefaultPrinterW(wide.data(), &size))
      return Fail(TEV_ERR_PARAM, "there is no default printer");
    wide.resize(wcslen(wide.c_str()));
    TevHandle h = TevOpen(nullptr, nullptr);
    const DWORD refusal = h ? 0 : GetLastError();
    AnsiText name = ToAnsi(wide.c_str(), wide.size());
    if (!h) return FailOpen(name.text, refusal);
    Opened(h, name.text);
    // A legacy context (a "(FAX)" driver) starts with its own resolution; it
    // answers -1 to the calls it does not serve, this query among them.
    int32_t ignored = 0;
    legacy_ = TevGetPincodeOption(h, &ignored) == TEV_ERR_UNAVAILABLE;
    if (legacy_) o_.resolution = TEV_RESOLUTION_LEGACY_DEFAULT;
    return Done(TEV_OK);
  }
  // An open gives no code: the reason it left says which one fits.
  HRESULT FailOpen(const std::string& name, uint32_t refusal) {
    const int32_t rc = refusal == TEV_OPEN_NO_PRINTER || refusal == TEV_OPEN_BAD_NAME ||
                               refusal == TEV_OPEN_NO_DEFAULT_PRINTER
                           ? TEV_ERR_PARAM
                       : refusal == TEV_OPEN_NO_MEMORY ? TEV_ERR_MEMORY
                                                       : TEV_ERR_UNAVAILABLE;
    return Fail(rc, "\"" + name + "\" could not be opened: " + tev::client::OpenFailureWords(name.c_str(), refusal));
  }
  // The printer whose store names the holder; none for a legacy context.
  const char* HolderPrinter() const { return h_ && !legacy_ ? printer_.c_str() : nullptr; }
  // A job served for another process names that process while it holds the lock.
  void SetLocked(bool locked) {
    locked_ = locked;
    if (locked && caller_ && HolderPrinter()) caller_record_.Publish(HolderPrinter(), caller_);
    else caller_record_.Clear();
  }
  uint32_t WaitMs() const { return static_cast<uint32_t>(wait_seconds_) * 1000; }
  void Opened(TevHandle h, const std::string& name) {
    h_ = h;
    legacy_ = false;
    printer_ = name;
    o_ = Options();
    destinations_.clear();
  }

  void ArgumentRefused(int32_t rc) override { last_ = rc; }

  TevHandle h_ = nullptr;
  bool locked_ = false;
  const DWORD caller_;
  tev::client::HostedCallerRecord caller_record_;
  bool legacy_ = false;  // a legacy context: the profile file's options only
  long wait_seconds_ = 0;  // WaitForPrinter
  int32_t last_ = TEV_OK;
  std::string printer_;
  Options o_;
  std::vector<DestinationData> destinations_;
  std::vector<std::wstring> documents_;  // kept across Open and Send, like a list a script builds
  bool multi_job_ = false;  // the context frames its jobs as a multi-job (a mode it keeps)
};

// A view of its job's destinations; it keeps the job alive, the job keeps
// no reference back.
class Destinations : public Dispatch<ITevDestinations> {
 public:
  explicit Destinations(FaxJob* job) : Dispatch(IID_ITevDestinations, "Tevapi.Destinations"), job_(job) {}

  STDMETHODIMP Add(BSTR number, VARIANT name, VARIANT line_type, ITevDestination** out) override {
    return job_->AddDestination(number, name, line_type, out);
  }
  STDMETHODIMP get_Count(long* out) override { return PutNumber(out, static_cast<long>(job_->destinations().size())); }
  STDMETHODIMP get_Item(long index, ITevDestination** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const auto& list = job_->destinations();
    if (index < 1 || static_cast<size_t>(index) > list.size()) return job_->BadIndex(index);
    return NewObject<Destination>(out, list[static_cast<size_t>(index - 1)]);
  }
  STDMETHODIMP Clear() override { return job_->ClearDestinations(); }
  void ArgumentRefused(int32_t rc) override { job_->Record(rc); }
  STDMETHODIMP get__NewEnum(IUnknown** out) override {
    std::vector<ComPtr<IDispatch>> items;
    for (const DestinationData& d : job_->destinations()) {
      ITevDestination* p = nullptr;
      if (FAILED(NewObject<Destination>(&p, d))) return E_OUTOFMEMORY;
      items.push_back(ComPtr<IDispatch>::Adopt(p));
    }
    return NewEnumerator(std::move(items), out);
  }

 private:
  ComPtr<FaxJob> job_;
};

// Defined down here because creating a Destinations needs the complete class. Each read makes a
// new view, and all views of a job share its one list.
STDMETHODIMP FaxJob::get_Destinations(ITevDestinations** out) { return NewObject<Destinations>(out, this); }

// A view of its job's files, as Destinations is of its destinations.
class Documents : public Dispatch<ITevDocuments> {
 public:
  explicit Documents(FaxJob* job) : Dispatch(IID_ITevDocuments, "Tevapi.Documents"), job_(job) {}

  STDMETHODIMP Add(BSTR path) override { return job_->AddDocument(path); }
  STDMETHODIMP get_Count(long* out) override { return PutNumber(out, static_cast<long>(job_->documents().size())); }
  STDMETHODIMP get_Item(long index, BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const auto& list = job_->documents();
    if (index < 1 || static_cast<size_t>(index) > list.size()) return job_->BadDocumentIndex(index);
    const std::wstring& path = list[static_cast<size_t>(index - 1)];
    *out = SysAllocStringLen(path.c_str(), static_cast<UINT>(path.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  STDMETHODIMP Clear() override { return job_->ClearDocuments(); }
  void ArgumentRefused(int32_t rc) override { job_->Record(rc); }

 private:
  ComPtr<FaxJob> job_;
};

STDMETHODIMP FaxJob::get_Documents(ITevDocuments** out) { return NewObject<Documents>(out, this); }

}  // namespace

void ReleaseOpenJobs() {
  std::lock_guard<std::mutex> hold(g_jobs_lock);
  for (FaxJob* job : g_jobs) job->GiveUp();
}

void ServeCaller(DWORD pid) { t_caller = pid; }

void CallerEnded(DWORD pid) {
  std::vector<ComPtr<IUnknown>> ended;
  {
    std::lock_guard<std::mutex> hold(g_jobs_lock);
    for (FaxJob* job : g_jobs) {
      if (job->Caller() != pid) continue;
      job->GiveUp();
      ended.emplace_back(static_cast<ITevFaxJob*>(job));
    }
  }
  // Nobody will release them now: COM lets go of its references, and the
  // last one here ends each job.
  for (const ComPtr<IUnknown>& job : ended) CoDisconnectObject(job.get(), 0);
}

HRESULT CreateFaxJob(REFIID riid, void** out) {
  return CreateAs<FaxJob, ITevFaxJob>(riid, out);
}

}  // namespace tev::automation
