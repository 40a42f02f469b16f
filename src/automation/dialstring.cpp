// Tevapi.DialString: the dial-string library's check, told the way a person
// reads it: ok or not, the first fault by name, where the library found it
// (from 1), in plain words: the words of every other face.
#include "automation/classes.h"
#include "client/destinations.h"
#include "client/line_types.h"
#include "dialstr/vocabulary.h"
#include "tevapi.h"

namespace tevauto {
namespace {

using namespace tev::dialstr;

class DialCheck : public Dispatch<ITevDialCheck> {
 public:
  explicit DialCheck(DialVerdict v) : Dispatch(IID_ITevDialCheck, "Tevapi.DialCheck"), v_(v) {}

  STDMETHODIMP get_Ok(VARIANT_BOOL* out) override { return PutBool(out, v_.ok()); }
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
    return PutText(out, std::string(v_.first() ? v_.first()->words : "the dial string is valid"));
  }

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
      if (!parsed)
        return Raise(TEV_ERR_PARAM, "a line type is a job's line type 1 to 16 or a name (" +
                                        tev::client::JobLineTypeNames() + ", or a dial-string line such as g3_1)");
      if (parsed->job_type && !DestinationCarriesDialString(parsed->job_type))
        return Raise(TEV_ERR_PARAM, tev::client::JobLineTypeLabel(parsed->job_type) + " takes an address, not a dial string");
      line = parsed->line;
    }
    return NewObject<DialCheck>(out, CheckDialString(t.text, line, max_length_ ? max_length_ : kDestinationMaxLength));
  }
  STDMETHODIMP get_MaxLength(long* out) override { return PutNumber(out, max_length_); }
  // 0 takes the usual maximum of a destination (254; SIP and H.323 always 128).
  STDMETHODIMP put_MaxLength(long length) override {
    if (length < 0 || length > static_cast<long>(kDialNumberMaxChars))
      return Raise(TEV_ERR_PARAM, "MaxLength is 0 (the usual maximum) or up to " + std::to_string(kDialNumberMaxChars));
    max_length_ = static_cast<uint16_t>(length);
    return S_OK;
  }

 private:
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

}  // namespace tevauto
