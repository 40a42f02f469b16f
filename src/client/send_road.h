// The send road shared by `tevfax send` and the automation objects: with the
// options already set on an open context, check every file, lock the
// printer, print the files to it as one fax, wait until the jobs have reached
// the spooler, and unlock. Text and images (the list of client/document_types.h)
// are drawn by the road itself, one print job for all of them; any other file
// goes to the program registered for its "printto" verb.
//
// Built on the library's public header and Win32 only. No exceptions leave
// it, it writes nothing to a console, and every failure comes back as a value
// that names the step that failed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/printer_state.h"
#include "tevapi.h"

namespace tev::client {

enum class SendStep {
  None,      // nothing failed
  ReadFile,  // a file that cannot be sent, found before the lock: not a regular file that can be read
             // (a folder, a device, missing), empty, an image that does not decode or is too large, a
             // type that no program prints
  Lock,      // TevLock refused
  Print,     // the printer or the shell refused the document
  Spooler,   // the job did not reach the spooler in time
  Unlock,    // TevUnlock refused
};

// How a file is printed. Auto: by its name's kind (KindOfName): text and
// images by the road itself, any other file through the shell's "printto"
// verb.
enum class PrintMethod { Auto, Text, Shell };

struct SendProgress {
  size_t file = 0, files = 0;    // which file, counted from 0, of how many
  const wchar_t* path = nullptr;
  int page = 0;                  // pages of this file printed so far
  int pages = 0;                 // of how many; 0 while that is not known (text)
};

struct SendOptions {
  PrintMethod method = PrintMethod::Auto;
  // How long the road waits for a job printed through the shell to reach the
  // spooler: a new job in the printer's queue that is no longer spooling, or,
  // where the queue cannot be read, the printing program's end. The printer
  // is unlocked at the end whatever happened.
  uint32_t spool_timeout_ms = 120000;
  // The job's name in the spooler; the files' names when null.
  const wchar_t* document_name = nullptr;
  // How long the lock waits while another job holds the printer (0: not at
  // all), and what it shows meanwhile (client/printer_state.h).
  uint32_t lock_wait_ms = 0;
  LockProgress lock_progress;
  // h is a legacy context: the holder a wait asks after is the legacy profile's.
  bool legacy_context = false;
  // Called after each page the road prints (never for a file a program prints).
  void (*progress)(void* context, const SendProgress& progress) = nullptr;
  void* progress_context = nullptr;
  // The context frames its jobs as a multi-job already (an earlier send
  // started it, and the mode stays with the context).
  bool multi_job = false;
};

struct SendOutcome {
  SendStep failed = SendStep::None;
  int32_t result = TEV_OK;  // the library's code when Lock or Unlock failed
  uint32_t error = 0;       // the Win32 error of a failed outside step, 0 when none; after a
                            // refused Lock or Unlock the library's reason (tevapi.h's TEV_LOCK_...)
  std::string detail;       // what went wrong when there is no Win32 error
  size_t file = 0;          // the file that a ReadFile or Print failure is about
  int pages = 0;            // pages the road printed; a file a program printed counts none
  std::vector<int> file_pages;  // the same for each file, in order; -1 for a file a program printed
  bool multi_job = false;   // the jobs were framed as one multi-job (the context keeps that mode)
  bool unlocked = false;    // the printer was unlocked at the end (false also when never locked)
  uint32_t lock_waited_ms = 0;  // how long the lock waited for another job
  bool ok() const { return failed == SendStep::None; }
};

// The whole road on an open context h of printer: paths, in order, as one fax.
SendOutcome SendFiles(TevHandle h, const char* printer, const std::vector<std::wstring>& paths,
                      const SendOptions& options) noexcept;
// One file.
SendOutcome SendFile(TevHandle h, const char* printer, const wchar_t* path, const SendOptions& options) noexcept;

// Short name of a step ("lock", "print", ...).
const char* StepName(SendStep step) noexcept;

// The words of a result code, with the reason the library left in the last
// error where it gave one: "this context holds the lock", "a cover page is
// asked for and no cover-page file is named (...)".
const char* ResultWords(int32_t code, uint32_t last_error) noexcept;

// One line for a person: the step and what went wrong, e.g. "read file: it
// is damaged: it ends inside its headers",
// "lock: TEV_ERR_LOCKED (another context holds the printer)". It allocates,
// so a caller that must not throw catches std::bad_alloc around it.
std::string Describe(const SendOutcome& outcome);

}  // namespace tev::client
