// Tevapi.DialString: the dial-string library's check, told the way a person
// reads it: ok or not, the first fault by name, where it is, in plain words.
#include "automation/classes.h"
#include "automation/values.h"
#include "tevapi.h"

namespace tevauto {
namespace {

using namespace tev::dialstr;

class DialCheck : public Dispatch<ITevDialCheck> {
 public:
  explicit DialCheck(DialVerdict v) : Dispatch(IID_ITevDialCheck, "Tevapi.DialCheck"), v_(v) {}

  STDMETHODIMP get_Ok(VARIANT_BOOL* out) override { return PutBool(out, v_.flags == FAX_CODE_OK); }
  STDMETHODIMP get_Fault(BSTR* out) override { return PutText(out, std::string(v_.fault_name())); }
  STDMETHODIMP get_Faults(BSTR* out) override { return PutText(out, v_.fault_names()); }
  STDMETHODIMP get_Flags(long* out) override { return PutNumber(out, static_cast<long>(v_.flags)); }
  STDMETHODIMP get_Position(long* out) override { return PutNumber(out, v_.position); }
  STDMETHODIMP get_Message(BSTR* out) override { return PutText(out, std::string(v_.message())); }

 private:
  DialVerdict v_;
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
      if (auto refused = RefusedText(line_type)) return RaiseText(*refused, "the line type");
      auto parsed = LineArg(line_type);
      if (!parsed) return Raise(TEV_ERR_PARAM, "a line type is a number from 0 to 14 or a name such as g3, ig3 or sip");
      line = *parsed;
    }
    return NewObject<DialCheck>(out, JudgeDialString(t.text, max_length_ ? max_length_ : UsualMaxLength(line), line));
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
    const AnsiText name = ToAnsi(text->c_str(), text->size());
    if (!name.refused.empty()) return std::nullopt;
    return LibraryLineTypeByName(name.text);
  }
  uint16_t max_length_ = 0;
};

}  // namespace

HRESULT CreateDialString(REFIID riid, void** out) { return CreateAs<DialString, ITevDialString>(riid, out); }

}  // namespace tevauto
