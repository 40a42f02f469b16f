// Tevapi.SendResult: the result of a past transmission, fetched from the
// device by TevGetSendResult, with the record's fields as properties.
#include <cstring>

#include "automation/classes.h"
#include "client/fetch_status.h"
#include "tevapi.h"

namespace tev::automation {
namespace {

// Stops at the first NUL or at the field's width, whichever comes first, so a field filled to its
// last byte is read whole and not beyond.
std::string FieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// Keeps its own copy of the record, so the properties stay readable and unchanged whatever the
// fetcher does next.
class SendResultData : public Dispatch<ITevSendResultData> {
 public:
  explicit SendResultData(const ::SendResult& r) : Dispatch(IID_ITevSendResultData, "Tevapi.SendResultData"), r_(r) {}

  STDMETHODIMP get_Word14(long* out) override { return PutNumber(out, static_cast<long>(r_.Word14)); }
  STDMETHODIMP get_Word20(long* out) override { return PutNumber(out, static_cast<long>(r_.Word20)); }
  STDMETHODIMP get_Word22(long* out) override { return PutNumber(out, static_cast<long>(r_.Word22)); }
  STDMETHODIMP get_Char28(BSTR* out) override { return PutText(out, FieldText(r_.Char28, sizeof r_.Char28)); }
  STDMETHODIMP get_Char29(BSTR* out) override { return PutText(out, FieldText(r_.Char29, sizeof r_.Char29)); }
  STDMETHODIMP get_Status(long* out) override { return PutNumber(out, r_.Status); }
  STDMETHODIMP get_Text32(BSTR* out) override { return PutText(out, FieldText(r_.Text32, sizeof r_.Text32)); }

 private:  ::SendResult r_;
};

class SendResultFetcher : public Dispatch<ITevSendResult> {
 public:
  SendResultFetcher() : Dispatch(IID_ITevSendResult, "Tevapi.SendResult") {}

  STDMETHODIMP Fetch(BSTR host, BSTR file, ITevSendResultData** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    AnsiText h = ToAnsi(host), f = ToAnsi(file);
    if (!h.refused.empty()) return RaiseText(h, "the host");
    if (!f.refused.empty()) return RaiseText(f, "the file name");
    if (h.text.empty() || f.text.empty()) return Raise(TEV_ERR_PARAM, "Fetch takes the device's host and a result file name");
    ::SendResult r{};
    r.Status = tev::client::kStatusUntouched;
    const int32_t rc = TevGetSendResult(h.text.c_str(), f.text.c_str(), &r);
    if (rc == TEV_OK) return NewObject<SendResultData>(out, r);
    if (rc != TEV_ERR_UNAVAILABLE) return Raise(rc);
    return Raise(rc, tev::client::FetchFailureText(r.Status));
  }
};

}  // namespace

// Clients create the fetcher through this function; the data objects come only from Fetch.
HRESULT CreateSendResult(REFIID riid, void** out) {
  return CreateAs<SendResultFetcher, ITevSendResult>(riid, out);
}

}  // namespace tev::automation
