// Helpers of the dial-string tests: records from plain text, a compact view
// of a FaxCode, flag names for failure messages.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialstr/dialstr.h"
#include "dialstr/vocabulary.h"
#include "platform/sim/sim.h"

namespace dialtest {

using namespace tev::dialstr;

inline std::string FlagNames(LibfaxResult flags) {
  if (flags == 0) return "FAX_CODE_OK";
  std::string out;
  for (const FaultName& f : kFaultNames) {
    if (flags & f.flag) out += (out.empty() ? "" : "|") + std::string(f.name);
  }
  if (flags & ~kAllResultFlags) out += "|<stray bits>";
  return out;
}

// Compares result flags and prints their names on a mismatch.
#define EXPECT_FLAGS(expected, actual) \
  EXPECT_EQ(::dialtest::FlagNames(expected), ::dialtest::FlagNames(actual))

// A field's text up to its terminator or its width.
template <size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, ::strnlen(field, N));
}

inline std::string Slot(char mode, const std::string& code) {
  if (mode == 0) return code.empty() ? "." : "?" + code;
  return std::string(1, mode) + code;
}

// "tel|slot1|slot2|slot3|slot4|g4slot1|g4slot2", an empty slot as ".",
// e.g. "03|S12|I34|.|.|.|.".
inline std::string View(const FaxCode& f) {
  return Text(f.tel_number) + "|" + Slot(f.Fcode.Mode1, Text(f.Fcode.Code1)) + "|" +
         Slot(f.Fcode.Mode2, Text(f.Fcode.Code2)) + "|" + Slot(f.Fcode.Mode3, Text(f.Fcode.Code3)) +
         "|" + Slot(f.Fcode.Mode4, Text(f.Fcode.Code4)) + "|" +
         Slot(f.G4code.Mode1, Text(f.G4code.Code1)) + "|" + Slot(f.G4code.Mode2, Text(f.G4code.Code2));
}

inline DialCode Dial(const std::string& text, uint16_t initial_length = 0) {
  DialCode d;
  std::memset(&d, 0, sizeof d);
  d.DialLength = initial_length;
  std::memcpy(d.DialNumber, text.data(), std::min(text.size(), sizeof d.DialNumber));
  return d;
}

// Copies text into a field; a text of the field's full width or longer
// fills it without a terminator.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N));
}

// A FaxCode from its parts: Parts("555").F1('S', "12").F2('I', "3").
// A slot's letter may be 0 or any byte, to build faulty records.
class Parts {
 public:
  explicit Parts(const std::string& tel) {
    std::memset(&fax_, 0, sizeof fax_);
    Put(fax_.tel_number, tel);
  }
  Parts& F1(char m, const std::string& c) { return Set(fax_.Fcode.Mode1, fax_.Fcode.Code1, m, c); }
  Parts& F2(char m, const std::string& c) { return Set(fax_.Fcode.Mode2, fax_.Fcode.Code2, m, c); }
  Parts& F3(char m, const std::string& c) { return Set(fax_.Fcode.Mode3, fax_.Fcode.Code3, m, c); }
  Parts& F4(char m, const std::string& c) { return Set(fax_.Fcode.Mode4, fax_.Fcode.Code4, m, c); }
  Parts& G1(char m, const std::string& c) { return Set(fax_.G4code.Mode1, fax_.G4code.Code1, m, c); }
  Parts& G2(char m, const std::string& c) { return Set(fax_.G4code.Mode2, fax_.G4code.Code2, m, c); }
  const FaxCode& fax() const { return fax_; }
  operator const FaxCode&() const { return fax_; }

 private:
  template <size_t N>
  Parts& Set(char& mode, char (&code)[N], char m, const std::string& c) {
    mode = m;
    Put(code, c);
    return *this;
  }
  FaxCode fax_;
};

inline std::string Digits(size_t n, char first = '1') {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('0' + (first - '0' + i) % 10);
  return s;
}

// The print-out is switched by an environment variable; every test starts
// with it unset so that a report never surprises a test that does not look.
class DialStrTest : public ::testing::Test {
 protected:
  void SetUp() override { tev::sim::SetEnv("LIBFAX_SETDIALSTR", std::nullopt); }
  void TearDown() override { tev::sim::SetEnv("LIBFAX_SETDIALSTR", std::nullopt); }
};

// Position value a test puts into DialLength to see whether a call wrote it.
inline constexpr uint16_t kUntouched = 0xBEEF;

}  // namespace dialtest
