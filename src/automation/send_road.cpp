/*
 * Sends one file to a printer while holding the lock of a library context. SendFile checks that
 * the file exists, takes the lock, prints by one of two ways and unlocks whether or not the
 * printing worked. Text files are read, decoded, cut into lines that fit the page and drawn
 * through GDI; other files go to the program the shell has registered for them. Both ways return a
 * bool and put the reason for a failure in a string, which SendFile turns into a code and a
 * message.
 */
#include "automation/send_road.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tevauto {
namespace {

// How long a print-to handler may take before the send gives up.
constexpr DWORD kShellPrintTimeoutMs = 60000;
// The font height and the margins are worked out from these and the printer's resolution, so the
// layout keeps its size at any dpi.
constexpr int kFontPoints = 10;
constexpr int kMarginTenthsOfInch = 5;  // half an inch on every side
constexpr int kTabWidth = 8;

bool IsPlainText(const std::wstring& file) {
  static constexpr const wchar_t* kTextExtensions[] = {L".txt", L".log", L".csv"};
  const size_t dot = file.find_last_of(L'.');
  // A separator after the last dot means that the dot belongs to a folder: in "C:\v1.2\notes" the
  // file itself has no extension.
  if (dot == std::wstring::npos || file.find_first_of(L"\\/", dot) != std::wstring::npos) return false;
  const std::wstring ext = file.substr(dot);
  return std::any_of(std::begin(kTextExtensions), std::end(kTextExtensions),
                     [&](const wchar_t* e) { return _wcsicmp(ext.c_str(), e) == 0; });
}

// The file's text: UTF-16 or UTF-8 by their byte-order marks, else the ANSI code page.
bool ReadText(const std::wstring& file, std::wstring* text) {
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(h);
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // Two bytes make one character and the division drops an odd last byte: 7 bytes less the mark
    // leave 5, which give 2 characters.
    text->assign(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    return true;
  }
  UINT cp = CP_ACP;
  size_t skip = 0;
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    cp = CP_UTF8;
    skip = 3;
  }
  // The first conversion only counts the characters and the second fills the string. The UTF-8
  // mark is skipped so that it is not printed. An empty file gives empty text and still counts as
  // read.
  const int n = MultiByteToWideChar(cp, 0, bytes.data() + skip, static_cast<int>(bytes.size() - skip), nullptr, 0);
  text->assign(static_cast<size_t>(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(cp, 0, bytes.data() + skip, static_cast<int>(bytes.size() - skip), text->data(), n);
  return true;
}

// Lines of at most `width` characters, tabs expanded.
std::vector<std::wstring> Lines(const std::wstring& text, size_t width) {
  // Starts with one empty line so that lines.back() is valid from the first character on.
  std::vector<std::wstring> lines(1);
  for (wchar_t c : text) {
    if (c == L'\r') continue;
    if (c == L'\n' || c == L'\f') {
      // A form feed is kept as the first character of the new line, where PrintText finds it,
      // starts a new page and strips it.
      lines.emplace_back(c == L'\f' ? L"\f" : L"");
      continue;
    }
    std::wstring& line = lines.back();
    if (c == L'\t') {
      // Fills up to the next multiple of 8: a line of 3 characters gets 5 spaces, one of 8 gets a
      // full 8.
      line.append(kTabWidth - line.size() % kTabWidth, L' ');
    } else {
      line.push_back(c);
    }
    while (width > 0 && line.size() > width) {
      std::wstring rest = line.substr(width);
      line.resize(width);
      lines.push_back(rest);
    }
  }
  // Text that ends in a line break leaves an empty last line, which is dropped so that it cannot
  // open another page. Empty text keeps its single line and prints one blank page.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

// Owns the device context, so the early returns and the normal end of PrintText all delete it.
// Copying is barred because two owners would delete it twice.
class UniqueDc {
 public:
  explicit UniqueDc(HDC dc) : dc_(dc) {}
  UniqueDc(const UniqueDc&) = delete;
  UniqueDc& operator=(const UniqueDc&) = delete;
  ~UniqueDc() {
    if (dc_) DeleteDC(dc_);
  }
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// Prints plain text in pages of a fixed-pitch font; EndDoc hands the job to
// the spooler, so the job has reached it when this returns true.
bool PrintText(const std::wstring& printer, const std::wstring& file, std::string* why) {
  std::wstring text;
  if (!ReadText(file, &text)) {
    *why = "the file cannot be read";
    return false;
  }
  UniqueDc dc(CreateDCW(L"WINSPOOL", printer.c_str(), nullptr, nullptr));
  if (!dc.get()) {
    *why = "the printer gives no device context";
    return false;
  }
  const int dpi_x = GetDeviceCaps(dc.get(), LOGPIXELSX), dpi_y = GetDeviceCaps(dc.get(), LOGPIXELSY);
  const int margin_x = dpi_x * kMarginTenthsOfInch / 10, margin_y = dpi_y * kMarginTenthsOfInch / 10;
  // For a printer these are the printable area in pixels, and drawing positions count from its
  // corner, so the margins lie inside that area.
  const int page_w = GetDeviceCaps(dc.get(), HORZRES), page_h = GetDeviceCaps(dc.get(), VERTRES);
  // A negative height asks for the size of the characters without internal leading, which is what
  // a point size means. At 600 dpi, 10 points give MulDiv(10, 600, 72) = 83 pixels.
  HFONT font = CreateFontW(-MulDiv(kFontPoints, dpi_y, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN,
                           L"Courier New");
  HGDIOBJ old_font = font ? SelectObject(dc.get(), font) : nullptr;
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc.get(), &metrics);
  // Held to at least 1, as are the values below, because the metrics are divided by and a tiny
  // page must still take one character and one row.
  const int line_h = std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading);
  const int char_w = std::max<int>(1, metrics.tmAveCharWidth);
  // With 4800 pixels across, margins of 300 and characters 50 wide, (4800 - 600) / 50 gives 84
  // characters a line.
  const size_t width = static_cast<size_t>(std::max(1, (page_w - 2 * margin_x) / char_w));
  const int per_page = std::max(1, (page_h - 2 * margin_y) / line_h);

  const size_t slash = file.find_last_of(L"\\/");
  const std::wstring title = slash == std::wstring::npos ? file : file.substr(slash + 1);
  DOCINFOW doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = title.c_str();
  bool ok = StartDocW(dc.get(), &doc) > 0;
  if (ok) {
    int row = 0;
    bool page_open = false;
    for (const std::wstring& raw : Lines(text, width)) {
      const bool feed = !raw.empty() && raw[0] == L'\f';
      const std::wstring line = feed ? raw.substr(1) : raw;
      // A page is closed only when another line needs room or a form feed asks for it, so text
      // that exactly fills a page brings no blank one after it.
      if (page_open && (row == per_page || feed)) {
        ok = ok && EndPage(dc.get()) > 0;
        page_open = false;
      }
      if (!page_open) {
        ok = ok && StartPage(dc.get()) > 0;
        page_open = true;
        row = 0;
      }
      // An empty line draws nothing but still uses up its row below.
      if (!line.empty()) TextOutW(dc.get(), margin_x, margin_y + row * line_h, line.c_str(), static_cast<int>(line.size()));
      ++row;
    }
    // EndPage stands before ok so that the open page is closed even after an earlier failure.
    if (page_open) ok = EndPage(dc.get()) > 0 && ok;
    // After a failure the job is aborted instead of ended; the comma expression then yields false.
    ok = ok ? EndDoc(dc.get()) > 0 : (AbortDoc(dc.get()), false);
  }
  // The font must be out of the device context before it can be deleted.
  if (old_font) SelectObject(dc.get(), old_font);
  if (font) DeleteObject(font);
  if (!ok) *why = "the printer did not take the document";
  return ok;
}

// Any other file: the program registered for it prints it with "printto".
bool PrintThroughShell(const std::wstring& printer, const std::wstring& file, std::string* why) {
  // The quotes keep a printer name with spaces together as one argument for the handler.
  const std::wstring quoted = L"\"" + printer + L"\"";
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // The first flag asks for the process handle, which must then be closed here; the second keeps
  // the shell from showing an error box.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"printto";
  info.lpFile = file.c_str();
  info.lpParameters = quoted.c_str();
  info.nShow = SW_HIDE;
  if (!ShellExecuteExW(&info)) {
    *why = "no program prints this kind of file (the shell's printto verb failed)";
    return false;
  }
  if (!info.hProcess) return true;  // handled inside a running program
  const DWORD waited = WaitForSingleObject(info.hProcess, kShellPrintTimeoutMs);
  // This gives up the handle but does not end the program, which keeps running after a timeout.
  CloseHandle(info.hProcess);
  if (waited != WAIT_OBJECT_0) {
    *why = "the program that prints the file did not finish within 60 seconds";
    return false;
  }
  return true;
}

}  // namespace

SendOutcome SendFile(TevHandle h, const std::wstring& printer, const std::wstring& file) {
  SendOutcome out;
  // Checked before the lock is taken, so a missing file leaves the context as it was.
  if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
    out.code = TEV_ERR_PARAM;
    out.why = "the file to send does not exist";
    return out;
  }
  out.code = TevLock(h);
  if (out.code != TEV_OK) return out;  // the code's own words say why
  out.locked = true;
  std::string why;
  const bool printed = IsPlainText(file) ? PrintText(printer, file, &why) : PrintThroughShell(printer, file, &why);
  // Runs after a failed print too, since the lock must not outlast the attempt.
  const int32_t unlocked = TevUnlock(h);
  out.locked = unlocked != TEV_OK;
  // A printing failure takes precedence over a failed unlock. When both happen the code speaks of
  // the printing, and only out.locked tells that the lock is still held.
  if (!printed) {
    out.code = TEV_ERR_UNAVAILABLE;
    out.why = "the file could not be printed: " + why;
  } else if (unlocked != TEV_OK) {
    out.code = unlocked;
    out.why = "the job was printed but the printer could not be unlocked";
  }
  return out;
}

}  // namespace tevauto
