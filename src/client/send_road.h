// The send road shared by `tevfax send` and the automation objects: with the
// options already set on an open context, lock the printer, print a file to
// it, wait until the job has reached the spooler, and unlock.
//
// Built on the library's public header and Win32 only. No exceptions leave
// it, it writes nothing to a console, and every failure comes back as a value
// that names the step that failed.
#pragma once

#include <cstdint>
#include <string>

#include "client/printer_state.h"
#include "tevapi.h"

namespace tev::client {

enum class SendStep {
  None,      // nothing failed
  ReadFile,  // not a regular file that can be read (a folder, a device, missing), or empty
  Lock,      // TevLock refused
  Print,     // the printer or the shell refused the document
  Spooler,   // the job did not reach the spooler in time
  Unlock,    // TevUnlock refused
};

// How the file is printed. Auto: text files (.txt, .text, .log) by the road
// itself, any other file through the shell's "printto" verb.
enum class PrintMethod { Auto, Text, Shell };

struct SendOptions {
  PrintMethod method = PrintMethod::Auto;
  // How long the road waits for a job printed through the shell to reach the
  // spooler: a new job in the printer's queue that is no longer spooling, or,
  // where the queue cannot be read, the printing program's end. The printer
  // is unlocked at the end whatever happened.
  uint32_t spool_timeout_ms = 120000;
  // The job's name in the spooler; the file's name when null.
  const wchar_t* document_name = nullptr;
  // How long the lock waits while another job holds the printer (0: not at
  // all), and what it shows meanwhile (client/printer_state.h).
  uint32_t lock_wait_ms = 0;
  LockProgress lock_progress;
  // h is a legacy context: the holder a wait asks after is the legacy profile's.
  bool legacy_context = false;
};

struct SendOutcome {
  SendStep failed = SendStep::None;
  int32_t result = TEV_OK;  // the library's code when Lock or Unlock failed
  uint32_t error = 0;       // the Win32 error of a failed outside step, 0 when none; after a
                            // refused Lock or Unlock the library's reason (tevapi.h's TEV_LOCK_...)
  const char* detail = "";  // what went wrong when there is no Win32 error
  int pages = 0;            // pages printed as text; 0 through the shell
  bool unlocked = false;    // the printer was unlocked at the end (false also when never locked)
  uint32_t lock_waited_ms = 0;  // how long the lock waited for another job
  bool ok() const { return failed == SendStep::None; }
};

// The whole road on an open context h of printer. path is the file to print.
SendOutcome SendFile(TevHandle h, const char* printer, const wchar_t* path, const SendOptions& options) noexcept;

// Whether Auto prints the file as text.
bool IsTextFileName(const wchar_t* path) noexcept;

// Short name of a step ("lock", "print", ...).
const char* StepName(SendStep step) noexcept;

// The words of a result code, with the reason the library left in the last
// error where it gave one: "this context holds the lock", "a cover page is
// asked for and no cover-page file is named (...)".
const char* ResultWords(int32_t code, uint32_t last_error) noexcept;

// One line for a person: the step and what went wrong, e.g.
// "lock: TEV_ERR_LOCKED (another context holds the printer)". It allocates,
// so a caller that must not throw catches std::bad_alloc around it.
std::string Describe(const SendOutcome& outcome);

}  // namespace tev::client
