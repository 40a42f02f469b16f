// The send road on Win32: the check of every file, the road's own print job
// (text and images, page_render), the shell's "printto" verb, the wait for
// the spooler, and the lock (and multi-job frame) around them.
#include "client/send_road.h"

#include "client/win.h"
#include <objbase.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "client/document_types.h"
#include "client/page_render.h"
#include "client/text_layout.h"
#include "platform/unique.h"
#include "tevapi_text.h"

namespace tev::client {
namespace {

// WaitForNewJob sleeps this long between two looks at the queue, so it can overrun its deadline by
// about one interval.
constexpr DWORD kSpoolPollMs = 100;

struct Failure {
  Failure(SendStep s = SendStep::None, uint32_t e = 0, std::string d = {}) : step(s), error(e), detail(std::move(d)) {}
  SendStep step;
  uint32_t error;
  std::string detail;
};

// ---- owners ---------------------------------------------------------------------

using UniqueHandle = os::UniqueOf<HANDLE, CloseHandle>;
using UniqueDc = os::UniqueOf<HDC, DeleteDC>;
using UniquePrinter = os::UniqueOf<HANDLE, ClosePrinter>;

// COM for the imaging component's and ShellExecuteEx's sake; a caller that has its own apartment keeps it.
class ComScope {
 public:
  // On a thread that already lives in a multithreaded apartment this fails with
  // RPC_E_CHANGED_MODE, and the destructor then leaves COM alone. S_FALSE, for an apartment of the
  // same kind, counts as success and must be balanced by CoUninitialize.
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT hr_;
};

// ---- the file -------------------------------------------------------------------

// Text is read and printed in pieces of this, whatever the file's size.
constexpr DWORD kTextPieceBytes = 1u << 20;

const wchar_t* BaseName(const wchar_t* path) {
  // Moves past each separator found, so the last one wins: "C:\in\a.txt" and "C:a.txt" both give
  // "a.txt". The result points into path and is empty when path ends in a separator.
  const wchar_t* base = path;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/' || *p == L':') base = p + 1;
  return base;
}

std::string Narrow(std::wstring_view wide) {
  const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Whether path names something the road can send: a regular file that can
// be opened for reading, of some bytes (an empty text file is pages of
// nothing, any other empty file a program would fail on). Folders and
// devices are refused here, before the printer is held, so that no program
// is ever started for them.
bool OpenSendableFile(const wchar_t* path, UniqueHandle& file, Failure& failure) {
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    failure = {SendStep::ReadFile, GetLastError()};
    return false;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    failure = {SendStep::ReadFile, 0, "it is a folder, not a file"};
    return false;
  }
  const HANDLE opened = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    failure = {SendStep::ReadFile, GetLastError()};
    return false;
  }
  file.reset(opened);
  LARGE_INTEGER size{};
  if (GetFileType(file.get()) != FILE_TYPE_DISK) {
    failure = {SendStep::ReadFile, 0, "it is a device, not a file"};
    return false;
  }
  if (!GetFileSizeEx(file.get(), &size)) {
    failure = {SendStep::ReadFile, GetLastError()};
    return false;
  }
  if (size.QuadPart == 0) {
    failure = {SendStep::ReadFile, 0, "the file is empty"};
    return false;
  }
  return true;
}

// The next piece of a file; false on a read error.
bool ReadPiece(HANDLE file, std::string& piece, Failure& failure) {
  piece.resize(kTextPieceBytes);
  DWORD got = 0;
  if (!::ReadFile(file, piece.data(), kTextPieceBytes, &got, nullptr)) {
    failure = {SendStep::ReadFile, GetLastError()};
    return false;
  }
  piece.resize(got);
  return true;
}

// What the check found out about one file, for the print.
struct Planned {
  std::wstring path;
  DocumentKind kind = DocumentKind::Program;
  TextEncoding encoding = TextEncoding::CodePage;
  size_t mark = 0;  // byte-order mark bytes to skip
  std::unique_ptr<ImageFile> image;  // an image the check keeps open for the print, where that is cheap
};

// Whether a program is registered to print files of the type.
bool HasPrintProgram(const std::wstring& extension) {
  if (extension.empty()) return false;
  DWORD size = 0;
  const HRESULT hr = AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN | ASSOCF_NOTRUNCATE, ASSOCSTR_COMMAND,
                                       extension.c_str(), L"printto", nullptr, &size);
  return (hr == S_OK || hr == S_FALSE) && size > 1;
}

// Everything that can be known before the printer is held: the file is
// there and readable, its kind is one that can be sent, a text's encoding
// (one pass over all of it), an image's headers and pages (ImageFile::Verify),
// a program registered for any other type.
bool Check(const wchar_t* path, PrintMethod method, Planned& planned, Failure& failure) {
  UniqueHandle file;
  if (!OpenSendableFile(path, file, failure)) return false;
  planned.path = path;
  planned.kind = method == PrintMethod::Text    ? DocumentKind::Text
                 : method == PrintMethod::Shell ? DocumentKind::Program
                                                : KindOfName(path);
  switch (planned.kind) {
    case DocumentKind::Text: {
      EncodingSniffer sniffer;
      std::string piece;
      do {
        if (!ReadPiece(file.get(), piece, failure)) return false;
        sniffer.Feed(piece);
      } while (!piece.empty());
      planned.encoding = sniffer.Result();
      planned.mark = sniffer.MarkBytes();
      return true;
    }
    case DocumentKind::Image: {
      file.reset();
      auto image = std::make_unique<ImageFile>();
      std::string why;
      if (!image->Open(path, &why) || !image->Verify(&why)) {
        failure = {SendStep::ReadFile, 0, why};
        return false;
      }
      if (image->HoldsLittle()) planned.image = std::move(image);
      return true;
    }
    case DocumentKind::Program: {
      const std::wstring extension = ExtensionOf(path);
      if (!HasPrintProgram(extension)) {
        failure = {SendStep::ReadFile, 0, NoProgramWords(Narrow(extension))};
        return false;
      }
      return true;
    }
  }
  return true;
}

// ---- the road's own printing ----------------------------------------------------------

class Progress {
 public:
  Progress(const SendOptions& options, size_t files) : options_(options), files_(files) {}
  void Page(size_t file, const wchar_t* path, int page, int pages) const {
    if (!options_.progress) return;
    SendProgress p;
    p.file = file;
    p.files = files_;
    p.path = path;
    p.page = page;
    p.pages = pages;
    options_.progress(options_.progress_context, p);
  }

 private:
  const SendOptions& options_;
  size_t files_;
};

// One print job of several documents, page after page.
class RenderedJob {
 public:
  RenderedJob(const char* printer, Failure& failure) : failure_(failure) {
    dc_.reset(CreateDCA(nullptr, printer, nullptr, nullptr));
    if (!dc_) failure_ = {SendStep::Print, GetLastError()};
    else area_ = DeviceArea(dc_.get());
  }
  ~RenderedJob() {
    if (started_) AbortDoc(dc_.get());
  }
  bool Start(const wchar_t* name) {
    if (!dc_) return false;
    DOCINFOW doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = name;
    if (StartDocW(dc_.get(), &doc) <= 0) return Failed();
    started_ = true;
    return true;
  }
  // EndDoc returns once the whole job is in the spooler.
  bool End() {
    started_ = false;
    return EndDoc(dc_.get()) > 0 || Failed();
  }

  bool Text(const Planned& doc, int& pages, const Progress& progress, size_t index) {
    if (!text_ready_) {
      if (!text_.Prepare(dc_.get(), area_)) return Failed();
      text_ready_ = true;
    }
    UniqueHandle file(CreateFileW(doc.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
      failure_ = {SendStep::Print, GetLastError()};
      return false;
    }
    TextPager pager(text_.columns(), text_.rows());
    std::string piece, carried;
    bool first = true, more = true;
    while (more) {
      if (!ReadPiece(file.get(), piece, failure_)) {
        failure_.step = SendStep::Print;
        return false;
      }
      more = !piece.empty();
      carried += piece;
      std::string_view bytes(carried);
      if (first) bytes.remove_prefix(std::min(doc.mark, bytes.size()));
      first = false;
      const size_t n = DecodableBytes(doc.encoding, bytes, more);
      pager.Feed(Decode(doc.encoding, bytes.substr(0, n)));
      carried.erase(0, carried.size() - (bytes.size() - n));
      if (!more) pager.Finish();
      while (pager.HasPage()) {
        const TextPage page = pager.TakePage();
        if (!StartPage()) return false;
        text_.Draw(dc_.get(), page);
        if (!EndPage()) return false;
        progress.Page(index, doc.path.c_str(), ++pages, 0);
      }
    }
    return true;
  }

  bool Image(Planned& doc, int& pages, const Progress& progress, size_t index) {
    std::string why;
    std::unique_ptr<ImageFile> opened = std::move(doc.image);
    if (!opened) {
      opened = std::make_unique<ImageFile>();
      if (!opened->Open(doc.path.c_str(), &why)) {
        failure_ = {SendStep::Print, 0, why};
        return false;
      }
    }
    ImageFile& image = *opened;
    const int total = static_cast<int>(image.Pages());
    for (size_t i = 0; i < image.Pages(); ++i) {
      if (!StartPage()) return false;
      if (!image.Draw(dc_.get(), area_, i, &why)) {
        failure_ = {SendStep::Print, 0, why};
        return false;
      }
      if (!EndPage()) return false;
      progress.Page(index, doc.path.c_str(), ++pages, total);
    }
    return true;
  }

 private:
  static std::u16string Decode(TextEncoding encoding, std::string_view bytes) {
    if (encoding == TextEncoding::Utf16Le) return DecodeUtf16Le(bytes);
    const UINT code_page = encoding == TextEncoding::Utf8 ? CP_UTF8 : CP_ACP;
    const int n = MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string text(static_cast<size_t>(std::max(n, 0)), u'\0');
    if (n > 0)
      MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()),
                          reinterpret_cast<wchar_t*>(text.data()), n);
    return text;
  }
  bool StartPage() { return ::StartPage(dc_.get()) > 0 || Failed(); }
  bool EndPage() { return ::EndPage(dc_.get()) > 0 || Failed(); }
  bool Failed() {
    failure_ = {SendStep::Print, GetLastError()};
    return false;
  }

  Failure& failure_;
  UniqueDc dc_;
  PageArea area_;
  TextPrinter text_;
  bool text_ready_ = false, started_ = false;
};

// ---- the shell and the spooler --------------------------------------------------

// Ids of the printer's jobs now; false when the queue cannot be read.
bool JobIds(HANDLE printer, std::vector<std::pair<DWORD, DWORD>>& jobs) {
  jobs.clear();
  DWORD needed = 0, count = 0;
  // An empty queue answers the size question with success and nothing needed.
  if (EnumJobsW(printer, 0, 0xFFFFFFFF, 1, nullptr, 0, &needed, &count)) return true;
  // ERROR_INSUFFICIENT_BUFFER is the normal answer to the size question when jobs exist; any other
  // error means the queue cannot be read.
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return false;
  std::vector<BYTE> buf(needed);
  // A job that arrives between the two calls can make the buffer too small and this call fail.
  // WaitForNewJob then simply asks again at its next poll.
  if (!EnumJobsW(printer, 0, 0xFFFFFFFF, 1, buf.data(), needed, &needed, &count)) return false;
  const auto* info = reinterpret_cast<const JOB_INFO_1W*>(buf.data());
  // Each pair is the job's id, then its status bits.
  for (DWORD i = 0; i < count; ++i) jobs.emplace_back(info[i].JobId, info[i].Status);
  return true;
}

// Waits until a job that was not in the queue before is there and no longer
// spooling.
bool WaitForNewJob(HANDLE queue, const std::set<DWORD>& before, ULONGLONG deadline, Failure& failure) {
  std::vector<std::pair<DWORD, DWORD>> jobs;
  for (;;) {
    // A failed read is not final: the loop tries again until the deadline. Jobs are told apart by
    // id alone, so the before set must be taken ahead of starting the printing program.
    if (JobIds(queue, jobs)) {
      for (const auto& [id, status] : jobs)
        if (!before.count(id) && !(status & JOB_STATUS_SPOOLING)) return true;
    }
    // Checked after the look at the queue, so even a timeout of 0 gets one look.
    if (GetTickCount64() >= deadline) break;
    Sleep(kSpoolPollMs);
  }
  failure = {SendStep::Spooler, 0, "no job reached the printer's queue in time"};
  return false;
}

// Where the queue cannot be read (Wine's spooler lists only its own
// process's jobs), the printing program's end is the only sign left.
bool WaitForProgram(HANDLE process, ULONGLONG deadline, Failure& failure) {
  // ShellExecuteExW can succeed without handing back a process, for example when a program already
  // running takes the document.
  if (!process) {
    failure = {SendStep::Spooler, 0, "neither the printer's queue nor the printing program can be watched"};
    return false;
  }
  const ULONGLONG now = GetTickCount64();
  // The values are unsigned, so a deadline already passed must not be subtracted; 0 makes the wait
  // a plain test of whether the process has ended.
  const DWORD wait = deadline > now ? static_cast<DWORD>(deadline - now) : 0;
  if (WaitForSingleObject(process, wait) != WAIT_OBJECT_0) {
    failure = {SendStep::Spooler, 0, "the printing program did not finish in time"};
    return false;
  }
  DWORD code = 1;
  if (!GetExitCodeProcess(process, &code) || code != 0) {
    failure = {SendStep::Print, 0, "the printing program ended with an error"};
    return false;
  }
  return true;
}

// Hands the file to the program registered for "printto" and waits until
// its job has reached the spooler.
bool PrintThroughShell(const char* printer, const wchar_t* path, uint32_t timeout_ms, Failure& failure) {
  HANDLE opened = nullptr;
  if (!OpenPrinterA(const_cast<char*>(printer), &opened, nullptr)) {
    failure = {SendStep::Print, GetLastError()};
    return false;
  }
  const UniquePrinter queue(opened);
  std::vector<std::pair<DWORD, DWORD>> jobs;
  const bool queue_readable = JobIds(queue.get(), jobs);
  std::set<DWORD> before;
  for (const auto& job : jobs) before.insert(job.first);

  const int wide_chars = MultiByteToWideChar(CP_ACP, 0, printer, -1, nullptr, 0);
  std::wstring wide_printer(static_cast<size_t>(std::max(wide_chars, 1)), L'\0');
  MultiByteToWideChar(CP_ACP, 0, printer, -1, wide_printer.data(), wide_chars);
  wide_printer.resize(std::wcslen(wide_printer.c_str()));
  const std::wstring parameters = L"\"" + wide_printer + L"\"";

  ComScope com;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = L"printto";
  info.lpFile = path;
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOWMINNOACTIVE;
  if (!ShellExecuteExW(&info)) {
    failure = {SendStep::Print, GetLastError()};
    return false;
  }
  UniqueHandle process(info.hProcess);
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  return queue_readable ? WaitForNewJob(queue.get(), before, deadline, failure)
                        : WaitForProgram(process.get(), deadline, failure);
}

}  // namespace

const char* StepName(SendStep step) noexcept {
  switch (step) {
    case SendStep::None: return "none";
    case SendStep::ReadFile: return "read file";
    case SendStep::Lock: return "lock";
    case SendStep::Print: return "print";
    case SendStep::Spooler: return "spooler";
    case SendStep::Unlock: return "unlock";
  }
  return "?";
}

SendOutcome SendFiles(TevHandle h, const char* printer, const std::vector<std::wstring>& paths,
                      const SendOptions& options) noexcept {
  SendOutcome outcome;
  if (!printer || paths.empty()) {
    outcome.failed = SendStep::ReadFile;
    outcome.error = ERROR_INVALID_PARAMETER;
    return outcome;
  }
  auto fail = [&](const Failure& failure, size_t file) {
    outcome.failed = failure.step;
    outcome.error = failure.error;
    outcome.detail = failure.detail;
    outcome.file = file;
  };
  try {
    ComScope com;
    // Every file that cannot be sent is found out before the printer is held.
    std::vector<Planned> planned(paths.size());
    bool any_program = false;
    for (size_t i = 0; i < paths.size(); ++i) {
      Failure failure{SendStep::None, 0};
      if (paths[i].empty()) {
        fail({SendStep::ReadFile, ERROR_INVALID_PARAMETER}, i);
        return outcome;
      }
      if (!Check(paths[i].c_str(), options.method, planned[i], failure)) {
        fail(failure, i);
        return outcome;
      }
      any_program = any_program || planned[i].kind == DocumentKind::Program;
    }
    // The road's own documents go in one print job between those of the
    // programs; more than one job is framed as one fax.
    std::vector<std::pair<size_t, size_t>> jobs;  // [first, last) of planned
    for (size_t i = 0; i < planned.size(); ++i) {
      const bool own = planned[i].kind != DocumentKind::Program;
      if (own && !jobs.empty() && planned[jobs.back().first].kind != DocumentKind::Program) ++jobs.back().second;
      else jobs.emplace_back(i, i + 1);
    }
    const bool multi = options.multi_job || (any_program && jobs.size() > 1);
    if (multi && !options.multi_job) {
      if (int32_t rc = TevStartMultiJob(h); rc != TEV_OK) {
        outcome.failed = SendStep::Lock;
        outcome.result = rc;
        outcome.error = 0;
        outcome.detail = "the files cannot be framed as one fax";
        return outcome;
      }
    }
    outcome.multi_job = multi;

    const LockAttempt lock =
        LockWaiting(h, options.legacy_context ? nullptr : printer, options.lock_wait_ms, options.lock_progress);
    outcome.lock_waited_ms = lock.waited_ms;
    if (lock.result != TEV_OK) {
      outcome.error = lock.reason;  // the library's reason, if it gave one
      outcome.failed = SendStep::Lock;
      outcome.result = lock.result;
      return outcome;
    }
    outcome.file_pages.assign(planned.size(), 0);
    const Progress progress(options, planned.size());
    bool printed = true;
    for (const auto& [first, last] : jobs) {
      Failure failure{SendStep::None, 0};
      if (planned[first].kind == DocumentKind::Program) {
        outcome.file_pages[first] = -1;
        printed = PrintThroughShell(printer, planned[first].path.c_str(), options.spool_timeout_ms, failure);
        if (!printed) fail(failure, first);
      } else {
        std::wstring name;
        if (options.document_name) {
          name = options.document_name;
        } else {
          for (size_t i = first; i < last; ++i) name += (i > first ? L", " : L"") + std::wstring(BaseName(planned[i].path.c_str()));
        }
        RenderedJob job(printer, failure);
        printed = job.Start(name.c_str());
        for (size_t i = first; printed && i < last; ++i) {
          int& pages = outcome.file_pages[i];
          printed = planned[i].kind == DocumentKind::Text ? job.Text(planned[i], pages, progress, i)
                                                          : job.Image(planned[i], pages, progress, i);
          outcome.pages += pages;
          if (!printed) fail(failure, i);
        }
        if (printed && !job.End()) {
          printed = false;
          fail(failure, last - 1);
        }
        if (!printed && outcome.failed == SendStep::None) fail(failure, first);
      }
      if (!printed) break;
    }
    if (multi) {
      const int32_t end = TevEndMultiJob(h, printed ? TEV_MULTIJOB_FINISH : TEV_MULTIJOB_CANCEL);
      if (printed && end != TEV_OK) {
        printed = false;
        outcome.failed = SendStep::Print;
        outcome.file = planned.size() - 1;
        outcome.detail = std::string("every file was printed, but the driver could not be told that the series is "
                                     "complete (") + TevResultName(end) + "), so it may not send them";
      }
    }
    // Unlocked whatever happened: a printer left locked stays stuck for every
    // other program, and a job that reaches it later was given up above.
    const int32_t unlock = TevUnlock(h);
    const DWORD unlock_error = GetLastError();
    outcome.unlocked = unlock == TEV_OK;
    if (printed && unlock != TEV_OK) {
      outcome.failed = SendStep::Unlock;
      outcome.result = unlock;
      outcome.error = unlock_error;
    }
  } catch (const std::bad_alloc&) {
    outcome.failed = SendStep::Print;
    outcome.error = ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    outcome.failed = SendStep::Print;
    outcome.error = ERROR_INTERNAL_ERROR;
  }
  return outcome;
}

SendOutcome SendFile(TevHandle h, const char* printer, const wchar_t* path, const SendOptions& options) noexcept {
  try {
    return SendFiles(h, printer, {std::wstring(path ? path : L"")}, options);
  } catch (const std::bad_alloc&) {
    SendOutcome outcome;
    outcome.failed = SendStep::ReadFile;
    outcome.error = ERROR_NOT_ENOUGH_MEMORY;
    return outcome;
  }
}

const char* ResultWords(int32_t code, uint32_t last_error) noexcept {
  if (code == TEV_ERR_LOCK_FAILED || code == TEV_ERR_LOCKED)
    if (const char* why = TevLockFailureText(last_error)) return why;
  return TevResultText(code);
}

std::string Describe(const SendOutcome& outcome) {
  std::string line = StepName(outcome.failed);
  if (outcome.ok()) return "sent";
  line += ": ";
  if (outcome.failed == SendStep::Lock || outcome.failed == SendStep::Unlock) {
    line += TevResultName(outcome.result);
    line += " (";
    line += ResultWords(outcome.result, outcome.error);
    line += ")";
  } else if (outcome.error != 0) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, outcome.error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = n && text ? std::string(text, n) : std::string();
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                                message.back() == '.'))
      message.pop_back();
    line += "error " + std::to_string(outcome.error);
    if (!message.empty()) line += " (" + message + ")";
  } else {
    line += outcome.detail;
  }
  if (outcome.failed != SendStep::Lock && outcome.failed != SendStep::Unlock && outcome.failed != SendStep::ReadFile &&
      !outcome.unlocked)
    line += "; the printer could not be unlocked";
  return line;
}

}  // namespace tev::client
