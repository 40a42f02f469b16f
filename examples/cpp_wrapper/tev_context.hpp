// tev_context.hpp - a sketch of a C++ owner for tevapi64 contexts (C++11).
// Not part of the product: copy it into an application and adapt it.
//
//   tev::Context fax = tev::Context::Open("Office Fax");   // throws tev::Error
//   fax.Check(TevResolution(fax.get(), TEV_RESOLUTION_FINE), "TevResolution");
//   {
//     tev::PrinterLock lock(fax);  // TevLock; throws on TEV_ERR_LOCKED and others
//     /* print the document to the same printer */
//   }                              // TevUnlock
//                                  // ~Context: TevClose
#ifndef TEV_CONTEXT_HPP
#define TEV_CONTEXT_HPP

#include <windows.h>  // GetLastError

#include <stdexcept>
#include <string>

#include "tevapi.h"
#include "tevapi_text.h"

namespace tev {

// A result code other than TEV_OK, with the call that gave it.
class Error : public std::runtime_error {
 public:
  Error(const std::string& call, int32_t code)
      : std::runtime_error(call + ": " + TevResultName(code) + ": " + TevResultText(code)), code_(code) {}
  int32_t code() const { return code_; }

 private:
  int32_t code_;
};

// Owns one open context: closes it when it goes out of scope. Move-only.
class Context {
 public:
  // TevOpenEx; a failed open throws with the reason the library left.
  static Context Open(const std::string& printer) {
    TevHandle h = TevOpenEx(printer.c_str());
    if (!h) {
      const char* why = TevOpenFailureText(GetLastError());
      throw std::runtime_error("TevOpenEx: \"" + printer + "\": " + (why ? why : "the library gave no reason"));
    }
    return Context(h);
  }

  explicit Context(TevHandle h) : h_(h) {}
  Context(Context&& other) noexcept : h_(other.h_) { other.h_ = nullptr; }
  Context& operator=(Context&& other) noexcept {
    if (this != &other) {
      Reset();
      h_ = other.h_;
      other.h_ = nullptr;
    }
    return *this;
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  ~Context() { Reset(); }

  TevHandle get() const { return h_; }

  // Throws for anything but TEV_OK: for setters whose refusal ends the job.
  void Check(int32_t code, const char* call) const {
    if (code != TEV_OK) throw Error(call, code);
  }

 private:
  // A destructor cannot report; a close that fails (for instance with the lock
  // still held) leaves the context open until the process ends.
  void Reset() {
    if (h_) TevClose(h_);
    h_ = nullptr;
  }

  TevHandle h_;
};

// Holds the printer's lock for one scope: the job's options are published
// while it lives, and withdrawn when it ends. Declare it after the Context.
class PrinterLock {
 public:
  explicit PrinterLock(const Context& context) : h_(context.get()) {
    int32_t code = TevLock(h_);
    if (code != TEV_OK) throw Error("TevLock", code);
  }
  PrinterLock(const PrinterLock&) = delete;
  PrinterLock& operator=(const PrinterLock&) = delete;
  ~PrinterLock() { TevUnlock(h_); }

 private:
  TevHandle h_;
};

}  // namespace tev

#endif  // TEV_CONTEXT_HPP
