// The published ticket as the fax driver finds it, through the Win32 API.
#include <windows.h>
#include <winspool.h>

#include <cstring>

#include "base/layout.h"
#include "contract/store_contract.h"
#include "platform/unique.h"
#include "published.h"

namespace tevtools::tevticket {
namespace {

bool ReadStore(const std::string& printer, const char* value, void* data, DWORD size) {
  const std::string path = tev::contract::PrinterStoreKey(printer);
  HKEY opened = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return false;
  const tev::os::UniqueOf<HKEY, RegCloseKey> key(opened);
  return RegQueryValueExA(key.get(), value, nullptr, nullptr, static_cast<BYTE*>(data), &size) == ERROR_SUCCESS;
}

// Returns an empty result so that a failing step can report and leave in one statement. Both
// out-pointers may be null.
std::optional<Published> Fail(NoTicket what, const std::string& text, std::string* why, NoTicket* reason) {
  if (why) *why = text;
  if (reason) *reason = what;
  return std::nullopt;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

bool PrinterExists(const std::string& printer) {
  HANDLE opened = nullptr;
  if (!OpenPrinterA(const_cast<char*>(printer.c_str()), &opened, nullptr)) return false;
  const tev::os::UniqueOf<HANDLE, ClosePrinter> h(opened);
  return true;
}

std::optional<Mark> ReadMark(const std::string& printer) {
  Mark mark;
  // A FaxSettings of 0 means no ticket, just like a missing value.
  if (!ReadStore(printer, tev::contract::kValueFaxSettings, &mark.fax_settings, sizeof mark.fax_settings) || mark.fax_settings == 0) {
    return std::nullopt;
  }
  // The buffer is zeroed and one byte longer than the read limit, so the title ends in a zero even
  // if the stored string has none.
  char title[MAX_PATH + 1] = {};
  // A title that cannot be read stays empty and the mark is still returned; ReadPublishedTicket
  // turns that case into kNoMappingName.
  if (ReadStore(printer, tev::contract::kValueFileTitle, title, MAX_PATH)) mark.title = title;
  return mark;
}

std::optional<Published> ReadPublishedTicket(const std::string& printer, std::string* why, NoTicket* reason) {
  // The mark first: a marked ticket shows the printer is there, and pollers
  // while a job runs ask the spooler nothing.
  const std::optional<Mark> mark = ReadMark(printer);
  if (!mark && !PrinterExists(printer)) {
    return Fail(NoTicket::kNoSuchPrinter, "no printer named " + Quoted(printer) + " is installed", why, reason);
  }
  if (!mark) {
    return Fail(NoTicket::kNotPublished,
                "no ticket is published for " + Quoted(printer) + " (\"FaxSettings\" is 0 or missing)", why, reason);
  }
  if (mark->title.empty()) {
    return Fail(NoTicket::kNoMappingName,
                "the store of " + Quoted(printer) + " marks a ticket but names no mapping (\"FileTitle\")", why,
                reason);
  }
  Published p;
  p.title = mark->title;
  p.fax_settings = mark->fax_settings;
  tev::os::UniqueOf<HANDLE, CloseHandle> mapping(OpenFileMappingA(FILE_MAP_READ, FALSE, p.title.c_str()));
  if (!mapping) {
    return Fail(NoTicket::kCannotOpen,
                "the published mapping " + Quoted(p.title) + " cannot be opened (error " +
                    std::to_string(GetLastError()) + ")",
                why, reason);
  }
  const void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, tev::base::layout::kMappingSize);
  if (!view) {
    const DWORD error = GetLastError();
    return Fail(NoTicket::kCannotRead,
                "the published mapping " + Quoted(p.title) + " cannot be read (error " + std::to_string(error) + ")",
                why, reason);
  }
  const auto* bytes = static_cast<const uint8_t*>(view);
  p.bytes.assign(bytes, bytes + tev::base::layout::kMappingSize);
  UnmapViewOfFile(view);
  return p;
}

}  // namespace tevtools::tevticket
