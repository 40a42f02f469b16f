#include "dialstr/written.h"

#include <cstring>

#include "dialstr/chars.h"
#include "dialstr/vocabulary.h"

namespace tev::dialstr {
namespace {

using contract::DialingSettings;
using contract::kDialingRules;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) { return c == ' ' || c == '/' || c == '-' || c == '.' || c == '(' || c == ')'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Nothing here may throw (string_view's substr can): the kit's C library
// links without the C++ run-time.
bool StartsWith(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && std::memcmp(text.data(), head.data(), head.size()) == 0;
}

// The text after its first `n` characters (n at most its size).
std::string_view After(std::string_view text, size_t n) {
  text.remove_prefix(n);
  return text;
}

// Builds the dial string piece by piece; false once it would not fit.
struct DialBuilder {
  char* out;
  size_t length = 0;
  bool Add(std::string_view piece) {
    if (length + piece.size() > kDialNumberMaxChars) return false;
    std::memcpy(out + length, piece.data(), piece.size());
    length += piece.size();
    out[length] = '\0';
    return true;
  }
};

Conversion Refused(const char* why, int position = 0) {
  Conversion c;
  c.why = why;
  c.position = position;
  return c;
}

// Whether text is written as a number: digits with blanks, brackets, '/',
// '-' and '.' among them, and a '+' before them or at least one of the
// separators that a dial string's number does not take (digits and dashes
// alone are a dial string). Blanks around it do not count. On the lines
// whose dial strings carry a / code (IG3, G4), a / is that code unless a +
// stands first.
bool IsWrittenNumber(std::string_view text, LibfaxLineType line) {
  text = Trimmed(text);
  // Digits and dashes alone are a dial string, right or wrong.
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  const bool slash_is_code = !plus && detail::IsG4codeLine(line);
  bool digit = false, written = plus;
  for (char c : text) {
    if (IsDigit(c)) digit = true;
    else if (!IsSeparator(c) || (c == '/' && slash_is_code)) return false;
    else if (c != '-') written = true;
  }
  return digit && written;
}

}  // namespace

Conversion ConvertWritten(std::string_view text, const DialingSettings& settings) {
  // Positions count in the text as given, blanks before it included.
  size_t first = 0;
  while (first < text.size() && text[first] == ' ') ++first;
  const std::string_view written = Trimmed(text);
  if (written.empty()) return Refused("there is no number");
  const bool international = written.front() == '+';

  // The digits, without separators and without a "(0)".
  char digits[kDialNumberSize];
  int count = 0;
  size_t open_at = 0;  // where the open bracket stands, from 1; 0 when none is open
  int group_start = 0;
  for (size_t i = international ? 1 : 0; i < written.size(); ++i) {
    const char c = written[i];
    const int position = static_cast<int>(first + i + 1);
    if (IsDigit(c)) {
      if (international && count == kMaxInternationalDigits)
        return Refused("more than 15 digits after the +, more than any number has", position);
      if (count == static_cast<int>(kDialNumberMaxChars)) return Refused("more digits than a dial string holds", position);
      digits[count++] = c;
    } else if (c == '(') {
      if (open_at) return Refused("a bracket inside a bracket", position);
      open_at = first + i + 1;
      group_start = count;
    } else if (c == ')') {
      if (!open_at) return Refused("a closing bracket without its opening one", position);
      open_at = 0;
      if (international && count == group_start + 1 && digits[group_start] == '0' && group_start > 0) --count;
    } else if (c == '+') {
      return Refused("a + that does not stand first", position);
    } else if (!IsSeparator(c)) {
      return Refused("a character that a written number does not take (digits, blanks, ( ) / - . and one + first)",
                     position);
    }
  }
  if (open_at) return Refused("a bracket that is not closed", static_cast<int>(open_at));
  if (count == 0) return Refused(international ? "no digits after the +" : "there is no number");
  if (settings.unusable != contract::kDialingFieldCount) return Refused(kDialingRules[settings.unusable].unusable);

  const std::string_view number(digits, static_cast<size_t>(count));
  const std::string_view country = settings[contract::kDialCountry];
  const std::string_view area = settings[contract::kDialArea];
  const std::string_view national = settings[contract::kDialNational];
  const std::string_view abroad = settings[contract::kDialInternational];

  Conversion c;
  DialBuilder dial{c.dial};
  bool fits = dial.Add(settings[contract::kDialOutside]);
  // The number within the own country, without its national prefix.
  auto in_country = [&](std::string_view significant) {
    if (!area.empty() && significant.size() > area.size() && StartsWith(significant, area))
      return dial.Add(After(significant, area.size()));
    return dial.Add(national) && dial.Add(significant);
  };
  if (!international) {
    const bool prefixed = !national.empty() && StartsWith(number, national);
    fits = fits && (prefixed ? in_country(After(number, national.size())) : dial.Add(number));
  } else if (!country.empty() && StartsWith(number, country)) {
    // Country codes are prefix-free: the digits name the own country alone.
    if (number.size() == country.size()) return Refused("no number after the country code");
    fits = fits && in_country(After(number, country.size()));
  } else if (abroad.empty()) {
    return Refused(country.empty()
                       ? "a number after a + needs the dialling settings' country code or international prefix, "
                         "and neither is set (tevfax dialing --country CC --international PREFIX)"
                       : "a number abroad needs the dialling settings' international prefix, and none is set "
                         "(tevfax dialing --international PREFIX)");
  } else {
    fits = fits && dial.Add(abroad) && dial.Add(number);
  }
  if (!fits) return Refused("the dial string it makes is longer than a dial string holds");
  return c;
}

DialledNumber Dialled(std::string_view text, LibfaxLineType line, uint16_t max_length,
                      const DialingSettings& settings) {
  DialledNumber d;
  if (CheckDialString(text, line, max_length).ok()) return d;
  const std::string_view written = Trimmed(text);
  // A text with a + first is meant as a number, and is told why it is none.
  const bool plus_first = !written.empty() && written.front() == '+';
  if (!plus_first && !IsWrittenNumber(text, line)) return d;
  d.conversion = ConvertWritten(text, settings);
  d.form = d.conversion.ok() ? DialForm::kConverted : DialForm::kRefused;
  return d;
}

}  // namespace tev::dialstr
