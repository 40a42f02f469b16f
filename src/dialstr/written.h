// Numbers as people write them: "+49 30 1234567", "+44 (20) 7946 0958",
// "030/123 45 67". Address books keep them so; the line dials digits, with
// the outside-line digit, the international or the national prefix, and
// without the own area code. A text that the line takes as a dial string
// keeps its meaning and is dialled as written; one that it refuses and that
// is written as a number becomes the dial string that the user's dialling
// settings (contract/dialing.h) make of it. Every face reads this one rule.
// Fixed records and static words, like the rest of the library.
#pragma once

#include <string_view>

#include "contract/dialing.h"
#include "dialstr/dialstr.h"

namespace tev::dialstr {

// The longest number after a + (ITU-T E.164).
inline constexpr int kMaxInternationalDigits = 15;

struct Conversion {
  char dial[kDialNumberSize] = {};  // the dial string made; "" when refused
  const char* why = nullptr;        // static words when the number cannot be dialled
  int position = 0;                 // where the fault lies, counted from 1; 0 for none
  bool ok() const { return why == nullptr; }
};

// The dial string of a written number by the settings:
//   +CC NUMBER in the own country    outside, then the national prefix and NUMBER,
//                                    or NUMBER alone without the own area code
//   +CC NUMBER abroad                outside, international prefix, CC NUMBER
//   a number without +               outside, then its digits, or the local number
//                                    alone when they begin with the national
//                                    prefix and the own area code
// A bracketed lone 0 after the country code ("+44 (0)20 ...", the prefix
// that national readers dial) is left out.
Conversion ConvertWritten(std::string_view text, const contract::DialingSettings& settings);

// What a destination's text dials on a line.
enum class DialForm {
  kAsWritten,   // the line takes the text as a dial string, or the text is no written number
  kConverted,   // a written number: `conversion.dial` is what the line dials
  kRefused,     // a written number that cannot be dialled: `conversion.why` says why
};
struct DialledNumber {
  DialForm form = DialForm::kAsWritten;
  Conversion conversion;
};
DialledNumber Dialled(std::string_view text, LibfaxLineType line, uint16_t max_length,
                      const contract::DialingSettings& settings);

// What the line dials for `text` as Dialled judged it: the conversion, or
// the text itself ("" when refused). It lives as long as both do.
constexpr std::string_view DialStringOf(const DialledNumber& d, std::string_view text) {
  if (d.form == DialForm::kRefused) return {};
  return d.form == DialForm::kConverted ? std::string_view(d.conversion.dial) : text;
}

}  // namespace tev::dialstr
