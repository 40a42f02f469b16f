// IUnknown for an object that lives as long as its module (a class object,
// a surrogate): its references keep nothing alive, so counting them is moot.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace tev::automation {

template <typename I>
class StaticUnknown : public I {
 public:
  explicit StaticUnknown(const IID& iid) : iid_(iid) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, iid_)) return E_NOINTERFACE;
    *out = static_cast<I*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }

 private:
  const IID& iid_;
};

}  // namespace tev::automation
