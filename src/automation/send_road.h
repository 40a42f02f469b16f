// The send road of one file: lock the context, print the file to its
// printer, wait (bounded) until the job has reached the spooler, unlock.
#pragma once

#include <string>

#include "tevapi.h"

namespace tevauto {

struct SendOutcome {
  int32_t code = TEV_OK;  // the library's code, or TEV_ERR_UNAVAILABLE when printing failed
  bool locked = false;    // whether the context still holds the lock afterwards
  std::string why;        // plain words when code is not TEV_OK
};

// Plain text (.txt, .log, .csv) is printed through GDI in pages of a fixed
// font; any other file through the shell's "printto" verb.
SendOutcome SendFile(TevHandle h, const std::wstring& printer, const std::wstring& file);

}  // namespace tevauto
