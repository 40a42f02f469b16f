// Tevapi.DialString: the dial-string library's check, told the way a person
// reads it: ok or not, the first fault by name, where it is, in plain words.
#include <cstring>

#include "automation/classes.h"
#include "dialstr/dialstr.h"
#include "tevapi.h"

namespace tevauto {
namespace {

using namespace tev::dialstr;

// Line types of the dial-string library by the names the dialstr tool uses.
constexpr const char* kLibraryLineNames[] = {"g3",       "ext",     "g3_1",     "g3_1_ext", "g3_2",
                                             "g3_2_ext", "g3_3",    "g3_3_ext", "g3_auto",  "ext_auto",
                                             "ig3",      "ig3_ext", "g4",       "sip",      "h323"};
static_assert(std::size(kLibraryLineNames) == kLastLineType + 1);

constexpr uint16_t kDefaultMaxLength = 254;
constexpr uint16_t kIpDefaultMaxLength = 128;  // SIP and H.323 addresses

struct FaultWords {
  LibfaxResult flag;
  const char* message;
};
constexpr FaultWords kFaultWords[] = {
    {FAX_UNKNOWN_LINE, "the line type is not one the library knows"},
    {FAX_INVALID_COBINATION, "the codes do not go together here (an I or W without its S or P, or a code given twice)"},
    {FAX_LINE_EXT_MISSMATCH, "the line type does not carry this code"},
    {FAX_LENGTH_TOO_LONG, "the dial string is longer than the maximum length"},
    {FAX_FAX_CODE_OVER, "the number is longer than the maximum length"},
    {FAX_FCODE_CODE1_OVER, "an S or P code is longer than 20 characters"},
    {FAX_FCODE_CODE2_OVER, "an I or W code is longer than 20 characters"},
    {FAX_G4CODE_CODE1_OVER, "the / code is too long"},
    {FAX_G4CODE_CODE2_OVER, "the U code is too long"},
    {FAX_INVALID_DATA, "a character that does not belong here, or a misplaced code letter"},
    {FAX_EXTCODE_NONE, "a code letter with no code after it"},
    {FAX_ILLEGAL_PRIORITY, "a U code after a / code"},
    {FAX_ILLEGAL_USE, "the dial string is empty"},
    {FAX_ERR__PATTERN_1, "the number with its codes is too long for this line type"},
    {FAX_ERR__PATTERN_2, "the number with its codes is too long for this line type"},
    {FAX_ERR__PATTERN_3, "the number with its codes is too long for this line type"},
    {FAX_ERR__PATTERN_4, "the number with its codes is too long for this line type"},
    {FAX_ERR__PATTERN_5, "the number with its codes is too long for this line type"},
    {FAX_FCODE_SUB_OR_SEP_DOUBLE, "an S or P code is given twice"},
    {FAX_FCODE_SID_OR_PWD_DOUBLE, "an I or W code is given twice"},
};

const char* MessageOf(LibfaxResult flag) {
  for (const FaultWords& w : kFaultWords)
    if (w.flag == flag) return w.message;
  return "the dial string is not valid";
}

LibfaxResult CheckText(const std::string& text, size_t length, uint16_t max, LibfaxLineType line) {
  DialCode dial{};
  std::memcpy(dial.DialNumber, text.data(), length);
  dial.DialLength = static_cast<uint16_t>(length);
  EnableInfo enable{};
  return LibfaxSetDialStr(FAX_CHK_DIAL_STR, max, line, &dial, nullptr, &enable);
}

// Where a fault is: the first character from which on every longer piece of
// the text shows it. The library reports flags, not places, so the place is
// found by checking the text's beginnings.
long PositionOf(const std::string& text, uint16_t max, LibfaxLineType line, LibfaxResult fault) {
  long position = 0;
  for (size_t n = text.size(); n >= 1; --n) {
    if (!(CheckText(text, n, max, line) & fault)) break;
    position = static_cast<long>(n);
  }
  return position;
}

struct Verdict {
  LibfaxResult flags = FAX_CODE_OK;
  LibfaxResult first = FAX_CODE_OK;
  long position = 0;
};

class DialCheck : public Dispatch<ITevDialCheck> {
 public:
  explicit DialCheck(Verdict v) : Dispatch(IID_ITevDialCheck, "Tevapi.DialCheck"), v_(v) {}

  STDMETHODIMP get_Ok(VARIANT_BOOL* out) override { return PutBool(out, v_.flags == FAX_CODE_OK); }
  STDMETHODIMP get_Fault(BSTR* out) override { return PutText(out, std::string(v_.first ? NameOf(v_.first) : "")); }
  STDMETHODIMP get_Faults(BSTR* out) override {
    std::string names;
    for (const FlagName& f : kResultFlagNames) {
      if (!(v_.flags & f.flag)) continue;
      if (!names.empty()) names += ' ';
      names += f.name;
    }
    return PutText(out, names);
  }
  STDMETHODIMP get_Flags(long* out) override { return PutNumber(out, static_cast<long>(v_.flags)); }
  STDMETHODIMP get_Position(long* out) override { return PutNumber(out, v_.position); }
  STDMETHODIMP get_Message(BSTR* out) override {
    return PutText(out, std::string(v_.first ? MessageOf(v_.first) : "the dial string is valid"));
  }

 private:
  static const char* NameOf(LibfaxResult flag) {
    for (const FlagName& f : kResultFlagNames)
      if (f.flag == flag) return f.name;
    return "";
  }
  Verdict v_;
};

class DialString : public Dispatch<ITevDialString> {
 public:
  DialString() : Dispatch(IID_ITevDialString, "Tevapi.DialString") {}

  STDMETHODIMP Check(BSTR text, VARIANT line_type, ITevDialCheck** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    AnsiText t = ToAnsi(text);
    if (!t.refused.empty()) return RaiseText(t, "the dial string");
    if (t.text.size() > kDialNumberMaxChars)
      return Raise(TEV_ERR_PARAM, "a dial string has at most " + std::to_string(kDialNumberMaxChars) + " characters");
    LibfaxLineType line = LIBFAX_LINE_G3;
    if (!IsMissing(line_type)) {
      auto parsed = LineArg(line_type);
      if (!parsed) return Raise(TEV_ERR_PARAM, "a line type is a number from 0 to 14 or a name such as g3, ig3 or sip");
      line = *parsed;
    }
    const uint16_t max = max_length_ ? max_length_
                         : (line == LIBFAX_LINE_SIP || line == LIBFAX_LINE_H323) ? kIpDefaultMaxLength
                                                                                   : kDefaultMaxLength;
    Verdict v;
    v.flags = CheckText(t.text, t.text.size(), max, line);
    for (const FlagName& f : kResultFlagNames) {
      if (v.flags & f.flag) {
        v.first = f.flag;
        break;
      }
    }
    if (v.first) v.position = PositionOf(t.text, max, line, v.first);
    return NewObject<DialCheck>(out, v);
  }
  STDMETHODIMP get_MaxLength(long* out) override { return PutNumber(out, max_length_); }
  // 0 takes the usual maximum of the line type (254, or 128 for SIP and H.323).
  STDMETHODIMP put_MaxLength(long length) override {
    if (length < 0 || length > static_cast<long>(kDialNumberMaxChars))
      return Raise(TEV_ERR_PARAM, "MaxLength is 0 (the usual maximum) or up to " + std::to_string(kDialNumberMaxChars));
    max_length_ = static_cast<uint16_t>(length);
    return S_OK;
  }

 private:
  static std::optional<LibfaxLineType> LineArg(const VARIANT& v) {
    if (auto n = NumberArg(v)) {
      if (*n < 0 || *n > static_cast<long>(kLastLineType)) return std::nullopt;
      return static_cast<LibfaxLineType>(*n);
    }
    auto text = TextArg(v);
    if (!text) return std::nullopt;
    for (LibfaxLineType i = 0; i <= kLastLineType; ++i) {
      const std::string name = kLibraryLineNames[i];
      if (_wcsicmp(text->c_str(), std::wstring(name.begin(), name.end()).c_str()) == 0) return i;
    }
    return std::nullopt;
  }
  uint16_t max_length_ = 0;
};

}  // namespace

HRESULT CreateDialString(REFIID riid, void** out) {
  return CreateAs<DialString, ITevDialString>(riid, out);
}

}  // namespace tevauto
