// Tevapi.DialString: the dial-string library's check, told the way a person
// reads it: ok or not, the first fault by name, where the library found it
// (from 1), in plain words: the words of every other face. A number written
// as people write it is checked as the dial string that the user's dialling
// settings make of it, as Destinations.Add dials it.
#include "automation/classes.h"
#include "client/destinations.h"
#include "client/line_types.h"
#include "dialstr/vocabulary.h"
#include "dialstr/written.h"
#include "tevapi.h"

namespace tev::automation {
namespace {

using namespace tev::dialstr;

class DialCheck : public Dispatch<ITevDialCheck> {
 public:
  // `refusal`: why a written number cannot be dialled, which no flag tells.
  DialCheck(DialVerdict v, std::string dial, std::string refusal = {})
      : Dispatch(IID_ITevDialCheck, "Tevapi.DialCheck"), v_(v), dial_(std::move(dial)), refusal_(std::move(refusal)) {}

  STDMETHODIMP get_Ok(VARIANT_BOOL* out) override { return PutBool(out, v_.ok() && refusal_.empty()); }
  STDMETHODIMP get_Fault(BSTR* out) override { return PutText(out, std::string(v_.first() ? v_.first()->name : "")); }
  STDMETHODIMP get_Faults(BSTR* out) override {
    std::string names;
    for (const FaultName& f : kFaultNames)
      if (v_.flags & f.flag) names += (names.empty() ? "" : " ") + std::string(f.name);
    return PutText(out, names);
  }
  STDMETHODIMP get_Flags(long* out) override { return PutNumber(out, static_cast<long>(v_.flags)); }
  STDMETHODIMP get_Position(long* out) override { return PutNumber(out, v_.position); }
  STDMETHODIMP get_Message(BSTR* out) override {
    if (!refusal_.empty()) return PutText(out, refusal_);
    return PutText(out, std::string(v_.first() ? v_.first()->words : "the dial string is valid"));
  }
  STDMETHODIMP get_DialString(BSTR* out) override { return PutText(out, dial_); }

 private:
  DialVerdict v_;
  std::string dial_;
  std::string refusal_;
};

class DialString : public Dispatch<ITevDialString> {
 public:
  DialString() : Dispatch(IID_ITevDialString, "Tevapi.DialString") {}

  STDMETHODIMP Check(BSTR text, VARIANT line_type, ITevDialCheck** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::string t;
    LibfaxLineType line = LIBFAX_LINE_G3;
    if (HRESULT hr = Arguments(text, line_type, "the dial string", &t, &line); FAILED(hr)) return hr;
    const uint16_t max = max_length_ ? max_length_ : kDestinationMaxLength;
    const DialledNumber d = Dialled(t, line, max, tev::contract::ReadDialingSettings());
    if (d.form == DialForm::kRefused) {
      DialVerdict none;
      none.position = d.conversion.position;
      return NewObject<DialCheck>(out, none, "", tev::client::DescribeConversionRefusal(d.conversion));
    }
    const std::string dial(DialStringOf(d, t));
    return NewObject<DialCheck>(out, CheckDialString(dial, line, max), dial);
  }
  // The dial string of a number as people write it; a text the line takes as
  // a dial string comes back as it is. Raises when the number cannot be dialled.
  STDMETHODIMP Convert(BSTR number, VARIANT line_type, BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::string t;
    LibfaxLineType line = LIBFAX_LINE_G3;
    if (HRESULT hr = Arguments(number, line_type, "the number", &t, &line); FAILED(hr)) return hr;
    const DialledNumber d =
        Dialled(t, line, max_length_ ? max_length_ : kDestinationMaxLength, tev::contract::ReadDialingSettings());
    if (d.form == DialForm::kRefused)
      return Raise(TEV_ERR_DESTINATION, "\"" + t + "\" " + tev::client::DescribeConversionRefusal(d.conversion));
    return PutText(out, std::string(DialStringOf(d, t)));
  }
  STDMETHODIMP get_MaxLength(long* out) override { return PutNumber(out, max_length_); }
  // 0 takes the usual maximum of a destination (kDestinationMaxLength; SIP and H.323 always TEV_MAX_NET_ADDRESS).
  STDMETHODIMP put_MaxLength(long length) override {
    if (length < 0 || length > static_cast<long>(kDialNumberMaxChars))
      return Raise(TEV_ERR_PARAM, "MaxLength is 0 (the usual maximum) or up to " + std::to_string(kDialNumberMaxChars) +
                                      ", not " + std::to_string(length));
    max_length_ = static_cast<uint16_t>(length);
    return S_OK;
  }

 private:
  // The text and the line type of a call, or the refusal raised.
  HRESULT Arguments(BSTR text, const VARIANT& line_type, const char* what, std::string* t, LibfaxLineType* line) {
    AnsiText a = ToAnsi(text);
    if (!a.refused.empty()) return RaiseText(a, what);
    if (a.text.size() > kDialNumberMaxChars)
      return Raise(TEV_ERR_PARAM, "a dial string has at most " + std::to_string(kDialNumberMaxChars) + " characters");
    *t = std::move(a.text);
    if (IsMissing(line_type)) return S_OK;
    if (auto refused = RefusedText(line_type)) return RaiseText(*refused, "the line type");
    auto parsed = LineArg(line_type);
    if (!parsed)
      return Raise(TEV_ERR_PARAM, "the line type " + ShownValue(line_type) +
                                      ": a line type is a job's line type 1 to 16 or a name (" +
                                      tev::client::JobLineTypeNames() + ", or a dial-string line such as g3_1)");
    if (parsed->job_type && !DestinationCarriesDialString(parsed->job_type))
      return Raise(TEV_ERR_PARAM, tev::client::JobLineTypeLabel(parsed->job_type) + " takes an address, not a dial string");
    *line = parsed->line;
    return S_OK;
  }
  static std::optional<tev::client::LineChoice> LineArg(const VARIANT& v) {
    if (auto n = NumberArg(v)) return tev::client::ParseLineType(std::to_string(*n));
    auto text = TextArg(v);
    if (!text) return std::nullopt;
    const AnsiText name = ToAnsi(text->c_str(), text->size());
    if (!name.refused.empty()) return std::nullopt;
    return tev::client::ParseLineType(name.text);
  }
  uint16_t max_length_ = 0;
};

}  // namespace

HRESULT CreateDialString(REFIID riid, void** out) { return CreateAs<DialString, ITevDialString>(riid, out); }

}  // namespace tev::automation
