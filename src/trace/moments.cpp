// The moments that explain a job, as the layers that know them report them.
#include <cstring>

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

// "error 5", or the name of the errors a support engineer meets most.
void AddError(Line& line, uint32_t error) {
  switch (error) {
    case os::kErrorFileNotFound: line.Add("error 2, file not found"); break;
    case 5: line.Add("error 5, access denied"); break;
    case os::kErrorModNotFound: line.Add("error 126, module not found"); break;
    case os::kErrorProcNotFound: line.Add("error 127, entry not found"); break;
    case os::kErrorAlreadyExists: line.Add("error 183, already exists"); break;
    case os::kErrorWaitTimeout: line.Add("error 258, wait timed out"); break;
    default: line.Format("error %u", error);
  }
}

}  // namespace

void StoreWritten(const char* printer, const char* value, uint32_t type, const void* data, uint32_t size,
                  bool written) {
  if (!Active()) return;
  KeepLastError keep;
  const uint32_t error = os::LastError();
  MomentLine m;
  m->Add("store ").Text(printer).Add(" ").Add(value ? value : "?").Add(" = ");
  if (type == os::kRegDword && size == 4) {
    uint32_t n = 0;
    std::memcpy(&n, data, 4);
    m->Format(n < 10 ? "%u" : "%u (0x%x)", n, n);
  } else if (type == os::kRegSz) {
    m->Field(static_cast<const char*>(data), size);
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
  m->Add("library ").Text(path);
  if (module) {
    m->Add(" loaded at ").Pointer(module);
  } else {
    m->Add(error == os::kErrorModNotFound ? " not found (" : " not loaded (");
    AddError(*m, error);
    m->Add(")");
  }
}

void TicketPublished(const char* mapping, uint32_t size, uint32_t destinations, uint32_t flags) {
  if (!Active()) return;
  KeepLastError keep;
  MomentLine m;
  m->Add("ticket published: mapping ").Text(mapping).Format(", %u bytes, %u destination%s, flags 0x%04x", size,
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

void FtpExchange(const char* command, int code, const char* reply) {
  if (!Active()) return;
  KeepLastError keep;
  MomentLine m;
  m->Add("ftp ");
  if (command) {
    // The command as sent, without its CR LF, and never a password.
    size_t n = std::strcspn(command, "\r\n");
    if (std::strncmp(command, "PASS ", 5) == 0) {
      m->Add("PASS ").SecretField(command + 5, n - 5);
    } else {
      m->Field(command, n);
    }
    m->Add(" -> ");
  } else {
    m->Add("greeting -> ");
  }
  if (code < 100 || code > 599) {
    m->Add("no reply");
    return;
  }
  m->Format("%d ", code);
  m->Field(reply ? reply : "", reply ? std::strcspn(reply, "\r\n") : 0);
}

void SharedWaitFailed(const char* mutex_name, uint32_t wait_ms, uint32_t error) {
  if (!Active()) return;
  KeepLastError keep;
  MomentLine m;
  if (error == os::kErrorWaitTimeout) {
    m->Add("wait for ").Text(mutex_name).Format(" ran out after %u ms: another process holds it", wait_ms);
  } else if (error == os::kErrorAccessDenied) {
    m->Add("mutex ").Text(mutex_name).Add(" refused: another account made it, or keeps this one out");
  } else {
    m->Add("mutex ").Text(mutex_name).Add(" not had (");
    AddError(*m, error);
    m->Add(")");
  }
}

void SharedMutexAbandoned(const char* mutex_name) {
  if (!Active()) return;
  KeepLastError keep;
  MomentLine m;
  m->Add("mutex ").Text(mutex_name).Add(" had after its last owner ended holding it");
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
