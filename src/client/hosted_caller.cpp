/*
 * Passes the identity of a calling process between processes through a small named file mapping,
 * one name per printer. Publish writes the process id and program path as text, and
 * HostedCallerWords opens the same name and turns the text into a phrase. The publisher must keep
 * its handle open, as the record vanishes with the last one.
 */
#include "client/hosted_caller.h"

#include <cstdio>
#include <cstring>

#include "contract/objects.h"

namespace tev::client {
namespace {

// Room for a full path plus the process id (at most 10 digits), the blank and the terminator.
constexpr DWORD kRecordSize = MAX_PATH + 16;

}  // namespace

void HostedCallerRecord::Publish(const char* printer, DWORD pid) {
  Clear();
  char program[MAX_PATH] = "(program unknown)";
  if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
    DWORD size = sizeof program;
    // Puts the placeholder back, since a failed query need not leave the buffer as it was.
    if (!QueryFullProcessImageNameA(process, 0, program, &size)) std::strcpy(program, "(program unknown)");
    CloseHandle(process);
  }
  const std::string name = contract::HostedCallerObjectName(printer);
  if (name.empty()) return;
  mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kRecordSize, name.c_str());
  if (!mapping_) return;
  if (char* view = static_cast<char*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, kRecordSize))) {
    std::snprintf(view, kRecordSize, "%lu %s", static_cast<unsigned long>(pid), program);
    // Only the view goes; mapping_ stays open and keeps the record alive until Clear.
    UnmapViewOfFile(view);
  }
}

void HostedCallerRecord::Clear() {
  if (mapping_) CloseHandle(mapping_);
  mapping_ = nullptr;
}

std::string HostedCallerWords(const char* printer) {
  const std::string name = contract::HostedCallerObjectName(printer);
  if (name.empty()) return {};
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
  if (!mapping) return {};
  std::string words;
  if (const char* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, kRecordSize))) {
    const std::string text(view, strnlen(view, kRecordSize));
    UnmapViewOfFile(view);
    // The first blank ends the process id; later ones belong to the path. "42 C:\My App\a.exe"
    // splits into 42 and the whole path. A record still all zeros has no blank and gives no words.
    const size_t space = text.find(' ');
    if (space != std::string::npos && space > 0)
      words = "\"" + text.substr(space + 1) + "\" (process " + text.substr(0, space) + ")";
  }
  CloseHandle(mapping);
  return words;
}

}  // namespace tev::client
