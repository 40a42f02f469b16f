// The moments that explain a job, as the layers that know them report them.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/os.h"
#include "trace/sink.h"
#include "trace/trace.h"

#ifndef TEV_NO_TRACE

namespace tev::trace {
namespace {

// Builds one moment's text and writes it when it goes out of scope.
class MomentLine {
 public:
  MomentLine() : line_(buf_, sizeof buf_) {}
  ~MomentLine() { Moment(line_.data(), line_.size()); }
  MomentLine(const MomentLine&) = delete;
  MomentLine& operator=(const MomentLine&) = delete;
  Line& operator*() { return line_; }
  Line* operator->() { return &line_; }

 private:
  char buf_[kCallLineRoom];
  Line line_;
};

// The errors a support engineer meets most, by name; support-trace.md lists
// the same (doc-sync.py holds the two together).
struct ErrorName {
  uint32_t error;
  const char* words;
};
constexpr ErrorName kErrorNames[] = {
    {os::kErrorFileNotFound, "file not found"},
    {os::kErrorAccessDenied, "access denied"},
    {os::kErrorModNotFound, "module not found"},
    {os::kErrorProcNotFound, "entry not found"},
    {os::kErrorAlreadyExists, "already exists"},
    {os::kErrorWaitTimeout, "wait timed out"},
    {os::kErrorConnectionTimedOut, "connection timed out"},
    {os::kErrorConnectionRefused, "connection refused"},
    {os::kErrorHostNotFound, "host not found"},
};

// "error 1801", or "error 5, access denied" for a named one.
void AddError(Line& line, uint32_t error) {
  line.Format("error %u", error);
  for (const ErrorName& e : kErrorNames) {
    if (e.error == error) return void(line.Add(", ").Add(e.words));
  }
}

// True the first time an optional library is found absent in this process.
bool FirstAbsence(const char* path) {
  static std::mutex lock;
  static char said[4][64] = {};
  std::lock_guard<std::mutex> guard(lock);
  for (auto& name : said) {
    if (std::strncmp(name, path, sizeof name - 1) == 0) return false;
    if (!name[0]) {
      std::snprintf(name, sizeof name, "%s", path);
      return true;
    }
  }
  return false;  // more optional libraries than kept: said already, or never
}

}  // namespace

void StoreWritten(const char* printer, const char* value, uint32_t type, const void* data, uint32_t size,
                  bool written) {
  if (!Active()) return;
  KeepLastError keep;
  const uint32_t error = os::LastError();
  MomentLine m;
  m->Add("store ").OwnText(printer).Add(" ").Add(value ? value : "?").Add(" = ");
  if (type == os::kRegDword && size == 4) {
    uint32_t n = 0;
    std::memcpy(&n, data, 4);
    m->Format(n < 10 ? "%u" : "%u (0x%x)", n, n);
  } else if (type == os::kRegSz) {
    m->Own(static_cast<const char*>(data), size);
  } else {
    m->Format("(type %u, %u bytes)", type, size);
  }
  if (!written) {
    m->Add(": not written (");
    AddError(*m, error);
    m->Add(")");
  }
}

void LibraryLoad(const char* path, const void* module) {
  if (!Active()) return;
  KeepLastError keep;
  const uint32_t error = os::LastError();
  MomentLine m;
  m->Add("library ").OwnText(path);
  if (module) {
    m->Add(" loaded at ").Pointer(module);
  } else {
    m->Add(error == os::kErrorModNotFound ? " not found (" : " not loaded (");
    AddError(*m, error);
    m->Add(")");
  }
}

void OptionalLibraryLoad(const char* path, const void* module) {
  if (!Active()) return;
  KeepLastError keep;
  if (module || os::LastError() != os::kErrorModNotFound) return LibraryLoad(path, module);
  if (!FirstAbsence(path)) return;
  MomentLine m;
  m->Add("library ").OwnText(path).Add(" not found (error 126): optional, jobs go on without it (said once per process)");
}

void TicketPublished(const char* mapping, uint32_t size, uint32_t destinations, uint32_t flags) {
  if (!Active()) return;
  KeepLastError keep;
  MomentLine m;
  m->Add("ticket published: mapping ").OwnText(mapping).Format(", %u bytes, %u destination%s, flags 0x%04x", size,
                                                            destinations, destinations == 1 ? "" : "s", flags);
}

void CommitFailed(const char* why) {
  if (!Active()) return;
  KeepLastError keep;
  const uint32_t error = os::LastError();
  MomentLine m;
  m->Add("commit failed: ").Add(why).Add(" (last ");
  AddError(*m, error);
  m->Add(")");
}

void FtpExchange(const char* command, bool carries_secret, int code, const char* reply) {
  if (!Active()) return;
  KeepLastError keep;
  MomentLine m;
  m->Add("ftp ");
  if (!command) {
    m->Add("greeting -> ");
  } else if (carries_secret) {
    m->Add(command, std::strcspn(command, " \r\n")).Add(" (its argument is a secret) -> ");
  } else {
    m->Own(command, std::strcspn(command, "\r\n")).Add(" -> ");
  }
  if (code < 100 || code > 599) {
    m->Add("no reply");
    return;
  }
  m->Format("%d", code);
  if (carries_secret) return void(m->Add(" (the reply's words are not written: they may repeat the secret)"));
  m->Add(" ");
  m->Own(reply ? reply : "", reply ? std::strcspn(reply, "\r\n") : 0);
}

void FetchStopped(const char* step, uint32_t error) {
  if (!Active()) return;
  KeepLastError keep;
  MomentLine m;
  m->Add("fetch stopped: ").Add(step);
  if (error) {
    m->Add(" (");
    AddError(*m, error);
    m->Add(")");
  }
}

void SharedWaitFailed(const char* mutex_name, uint32_t wait_ms, uint32_t error) {
  if (!Active()) return;
  KeepLastError keep;
  MomentLine m;
  if (error == os::kErrorWaitTimeout) {
    m->Add("wait for ").OwnText(mutex_name).Format(" ran out after %u ms: another process holds it", wait_ms);
  } else if (error == os::kErrorAccessDenied) {
    m->Add("mutex ").OwnText(mutex_name).Add(" refused: another account made it, or keeps this one out");
  } else {
    m->Add("mutex ").OwnText(mutex_name).Add(" not had (");
    AddError(*m, error);
    m->Add(")");
  }
}

void SharedMutexAbandoned(const char* mutex_name) {
  if (!Active()) return;
  KeepLastError keep;
  MomentLine m;
  m->Add("mutex ").OwnText(mutex_name).Add(" had after its last owner ended holding it");
}

void PrinterNotOpened(const char* printer, uint32_t error) {
  if (!Active()) return;
  KeepLastError keep;
  MomentLine m;
  m->Add("printer ").Text(printer).Add(" not opened by the spooler (");
  AddError(*m, error);
  m->Add(")");
}

void DriverNotMatched(const char* printer, const char* driver, const char* table, const char* found) {
  if (!Active()) return;
  KeepLastError keep;
  const uint32_t error = os::LastError();
  MomentLine m;
  m->Add("printer ").Text(printer).Add(" is no supported fax printer: ");
  if (!driver) {
    m->Add("its driver name could not be read (");
    AddError(*m, error);
    m->Add(")");
    return;
  }
  m->Add("driver ").Text(driver).Add(", table ");
  if (table && *table) {
    m->Text(table);
  } else {
    m->Add("(its folder unknown)");
  }
  m->Add(" ").Add(found);
}

}  // namespace tev::trace

#endif  // TEV_NO_TRACE
