// The send road on Win32: the text printer (GDI), the shell's "printto"
// verb, the wait for the spooler, and the lock around them.
#include "client/send_road.h"

#include "client/win.h"
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "client/text_layout.h"
#include "platform/unique.h"
#include "tevapi_text.h"

namespace tev::client {
namespace {

// A text file of more than this is surely not meant to be faxed as text.
constexpr DWORD kMaxTextBytes = 16u << 20;
constexpr int kFontPoints = 10;
constexpr int kMarginTenthsOfMm = 200;
constexpr DWORD kSpoolPollMs = 100;

struct Failure {
  SendStep step;
  uint32_t error;
  const char* detail = "";
};

// ---- owners ---------------------------------------------------------------------

using UniqueHandle = os::UniqueOf<HANDLE, CloseHandle>;
using UniqueDc = os::UniqueOf<HDC, DeleteDC>;
using UniqueFont = os::UniqueOf<HFONT, DeleteObject>;
using UniquePrinter = os::UniqueOf<HANDLE, ClosePrinter>;

// COM for ShellExecuteEx's sake; a caller that has its own apartment keeps it.
class ComScope {
 public:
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

const wchar_t* BaseName(const wchar_t* path) {
  const wchar_t* base = path;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/' || *p == L':') base = p + 1;
  return base;
}

// Whether path names something the road can send: a regular file that can
// be opened for reading, of some bytes (an empty text file is pages of
// nothing, any other empty file a program would fail on). Folders and
// devices are refused here, before the printer is held, so that no program
// is ever started for them. Keeps the file open for the text printer.
bool OpenSendableFile(const wchar_t* path, UniqueHandle& file, LARGE_INTEGER& size, Failure& failure) {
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
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    failure = {SendStep::ReadFile, GetLastError()};
    return false;
  }
  file.reset(opened);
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

// The bytes of a file OpenSendableFile accepted.
bool ReadWholeFile(HANDLE file, LARGE_INTEGER size, std::string& bytes, Failure& failure) {
  if (size.QuadPart > kMaxTextBytes) {
    failure = {SendStep::ReadFile, ERROR_FILE_TOO_LARGE};
    return false;
  }
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  if (!::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) {
    failure = {SendStep::ReadFile, GetLastError()};
    return false;
  }
  bytes.resize(got);
  return true;
}

std::u16string DecodeText(const std::string& bytes) {
  if (std::optional<std::u16string> unicode = DecodeUnicodeText(bytes)) return *unicode;
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string text(static_cast<size_t>(std::max(n, 0)), u'\0');
  if (n > 0)
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                        reinterpret_cast<wchar_t*>(text.data()), n);
  return text;
}

// ---- the text printer -----------------------------------------------------------

const wchar_t* AsWide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// Prints text on printer, one GDI page per laid-out page, in a fixed-pitch
// font of kFontPoints with margins of kMarginTenthsOfMm on every side.
bool PrintText(const char* printer, const std::u16string& text, const wchar_t* doc_name, int& pages,
               Failure& failure) {
  UniqueDc dc(CreateDCA(nullptr, printer, nullptr, nullptr));
  if (!dc) {
    failure = {SendStep::Print, GetLastError()};
    return false;
  }
  const int dpi_x = GetDeviceCaps(dc.get(), LOGPIXELSX), dpi_y = GetDeviceCaps(dc.get(), LOGPIXELSY);
  const int width = GetDeviceCaps(dc.get(), HORZRES), height = GetDeviceCaps(dc.get(), VERTRES);
  // Margins are measured from the paper's edge; the printable area starts inside it.
  const int left = std::max(0, MulDiv(kMarginTenthsOfMm, dpi_x, 254) - GetDeviceCaps(dc.get(), PHYSICALOFFSETX));
  const int top = std::max(0, MulDiv(kMarginTenthsOfMm, dpi_y, 254) - GetDeviceCaps(dc.get(), PHYSICALOFFSETY));

  UniqueFont font(CreateFontW(-MulDiv(kFontPoints, dpi_y, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              FIXED_PITCH | FF_MODERN, L"Courier New"));
  if (!font) {
    failure = {SendStep::Print, GetLastError()};
    return false;
  }
  HGDIOBJ old_font = SelectObject(dc.get(), font.get());
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc.get(), &metrics);
  const int line_height = std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading);
  const int char_width = std::max<int>(1, metrics.tmAveCharWidth);
  const int columns = std::max(1, (width - 2 * left) / char_width);
  const int rows = std::max(1, (height - 2 * top) / line_height);
  const std::vector<TextPage> laid_out = LayOutPages(text, columns, rows);

  DOCINFOW doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = doc_name;
  if (StartDocW(dc.get(), &doc) <= 0) {
    failure = {SendStep::Print, GetLastError()};
    SelectObject(dc.get(), old_font);
    return false;
  }
  for (const TextPage& page : laid_out) {
    if (StartPage(dc.get()) <= 0) {
      failure = {SendStep::Print, GetLastError()};
      AbortDoc(dc.get());
      SelectObject(dc.get(), old_font);
      return false;
    }
    SelectObject(dc.get(), font.get());  // some drivers reset the DC at each page
    int y = top;
    for (const std::u16string& line : page) {
      if (!line.empty()) TextOutW(dc.get(), left, y, AsWide(line), static_cast<int>(line.size()));
      y += line_height;
    }
    if (EndPage(dc.get()) <= 0) {
      failure = {SendStep::Print, GetLastError()};
      AbortDoc(dc.get());
      SelectObject(dc.get(), old_font);
      return false;
    }
  }
  // EndDoc returns once the whole job is in the spooler.
  const bool ended = EndDoc(dc.get()) > 0;
  if (!ended) failure = {SendStep::Print, GetLastError()};
  SelectObject(dc.get(), old_font);
  pages = ended ? static_cast<int>(laid_out.size()) : 0;
  return ended;
}

// ---- the shell and the spooler --------------------------------------------------

// Ids of the printer's jobs now; false when the queue cannot be read.
bool JobIds(HANDLE printer, std::vector<std::pair<DWORD, DWORD>>& jobs) {
  jobs.clear();
  DWORD needed = 0, count = 0;
  // An empty queue answers the size question with success and nothing needed.
  if (EnumJobsW(printer, 0, 0xFFFFFFFF, 1, nullptr, 0, &needed, &count)) return true;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return false;
  std::vector<BYTE> buf(needed);
  if (!EnumJobsW(printer, 0, 0xFFFFFFFF, 1, buf.data(), needed, &needed, &count)) return false;
  const auto* info = reinterpret_cast<const JOB_INFO_1W*>(buf.data());
  for (DWORD i = 0; i < count; ++i) jobs.emplace_back(info[i].JobId, info[i].Status);
  return true;
}

// Waits until a job that was not in the queue before is there and no longer
// spooling.
bool WaitForNewJob(HANDLE queue, const std::set<DWORD>& before, ULONGLONG deadline, Failure& failure) {
  std::vector<std::pair<DWORD, DWORD>> jobs;
  for (;;) {
    if (JobIds(queue, jobs)) {
      for (const auto& [id, status] : jobs)
        if (!before.count(id) && !(status & JOB_STATUS_SPOOLING)) return true;
    }
    if (GetTickCount64() >= deadline) break;
    Sleep(kSpoolPollMs);
  }
  failure = {SendStep::Spooler, 0, "no job reached the printer's queue in time"};
  return false;
}

// Where the queue cannot be read (Wine's spooler lists only its own
// process's jobs), the printing program's end is the only sign left.
bool WaitForProgram(HANDLE process, ULONGLONG deadline, Failure& failure) {
  if (!process) {
    failure = {SendStep::Spooler, 0, "neither the printer's queue nor the printing program can be watched"};
    return false;
  }
  const ULONGLONG now = GetTickCount64();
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

bool IsTextFileName(const wchar_t* path) noexcept {
  const wchar_t* base = BaseName(path);
  const wchar_t* dot = std::wcsrchr(base, L'.');
  if (!dot) return false;
  for (const wchar_t* ext : {L".txt", L".text", L".log"})
    if (_wcsicmp(dot, ext) == 0) return true;
  return false;
}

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

SendOutcome SendFile(TevHandle h, const char* printer, const wchar_t* path, const SendOptions& options) noexcept {
  SendOutcome outcome;
  if (!printer || !path || !*path) {
    outcome.failed = SendStep::ReadFile;
    outcome.error = ERROR_INVALID_PARAMETER;
    return outcome;
  }
  try {
    // A file that cannot be printed is found out before the printer is held.
    const bool as_text =
        options.method == PrintMethod::Text || (options.method == PrintMethod::Auto && IsTextFileName(path));
    Failure failure{SendStep::None, 0};
    std::string bytes;
    {
      UniqueHandle file;
      LARGE_INTEGER size{};
      if (!OpenSendableFile(path, file, size, failure) || (as_text && !ReadWholeFile(file.get(), size, bytes, failure))) {
        outcome.failed = SendStep::ReadFile;
        outcome.error = failure.error;
        outcome.detail = failure.detail;
        return outcome;
      }
    }

    const LockAttempt lock =
        LockWaiting(h, options.legacy_context ? nullptr : printer, options.lock_wait_ms, options.lock_progress);
    outcome.lock_waited_ms = lock.waited_ms;
    if (lock.result != TEV_OK) {
      outcome.error = lock.reason;  // the library's reason, if it gave one
      outcome.failed = SendStep::Lock;
      outcome.result = lock.result;
      return outcome;
    }
    const wchar_t* name = options.document_name ? options.document_name : BaseName(path);
    int pages = 0;
    const bool printed = as_text ? PrintText(printer, DecodeText(bytes), name, pages, failure)
                                 : PrintThroughShell(printer, path, options.spool_timeout_ms, failure);
    // Unlocked whatever happened: a printer left locked stays stuck for every
    // other program, and a job that reaches it later was given up above.
    const int32_t unlock = TevUnlock(h);
    const DWORD unlock_error = GetLastError();
    outcome.unlocked = unlock == TEV_OK;
    outcome.pages = pages;
    if (!printed) {
      outcome.failed = failure.step;
      outcome.error = failure.error;
      outcome.detail = failure.detail;
    } else if (unlock != TEV_OK) {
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
