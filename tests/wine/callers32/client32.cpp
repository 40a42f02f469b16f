// A 32-bit program that uses the automation objects, as a 32-bit Office
// macro or VB6 program would: through COM, which serves them from the 64-bit
// host. It prints "key=value" lines for the suite to check.
//   client32 late PRINTER    IDispatch calls by name; a refused call's error
//   client32 early PRINTER   the same through the interfaces' vtables
//   client32 hold PRINTER [EVENT]  locks a job, says "locked" and waits to be
//                            ended; with EVENT, unlocks once the event is set
//   client32 wait PRINTER S  locks with WaitForPrinter = S seconds
//   client32 objects         one object of each class, released again
//   client32 keep-objects    the same, kept until the process is ended
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <cstdio>
#include <cstring>
#include <string>

// widl writes Send's default path as L"" for a BSTR parameter.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wwrite-strings"
#include "tevauto.h"
#pragma GCC diagnostic pop

namespace {

std::string Narrow(const wchar_t* w) {
  if (!w) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}

void Say(const char* key, const std::string& value) {
  std::printf("%s=%s\n", key, value.c_str());
  std::fflush(stdout);
}
void SayHr(const char* key, HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  Say(key, text);
}

template <typename T>
T* Create(const CLSID& clsid, const IID& iid) {
  T* p = nullptr;
  const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, reinterpret_cast<void**>(&p));
  if (FAILED(hr)) {
    SayHr("create_failed", hr);
    return nullptr;
  }
  return p;
}

// The error object the last call left, as a vtable caller reads it.
void SayErrorInfo(const char* prefix) {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) {
    Say((std::string(prefix) + "_errorinfo").c_str(), "none");
    return;
  }
  BSTR description = nullptr, source = nullptr;
  info->GetDescription(&description);
  info->GetSource(&source);
  Say((std::string(prefix) + "_description").c_str(), Narrow(description));
  Say((std::string(prefix) + "_source").c_str(), Narrow(source));
  SysFreeString(description);
  SysFreeString(source);
  info->Release();
}

HRESULT CallByName(IDispatch* d, const wchar_t* name, WORD flags, VARIANT* args, UINT count, VARIANT* result,
                   EXCEPINFO* excep) {
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  DISPPARAMS params{args, nullptr, count, 0};
  UINT arg_err = 0;
  return d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, excep, &arg_err);
}

long LastResultByName(IDispatch* d) {
  VARIANT v;
  VariantInit(&v);
  EXCEPINFO e{};
  if (FAILED(CallByName(d, L"LastResult", DISPATCH_PROPERTYGET, nullptr, 0, &v, &e))) return -12345;
  VariantChangeType(&v, &v, 0, VT_I4);
  return v.lVal;
}

int Late(const wchar_t* printer) {
  IDispatch* printers = Create<IDispatch>(CLSID_Printers, IID_IDispatch);
  IDispatch* job = Create<IDispatch>(CLSID_FaxJob, IID_IDispatch);
  if (!printers || !job) return 1;
  VARIANT count;
  VariantInit(&count);
  EXCEPINFO e{};
  SayHr("count_hr", CallByName(printers, L"Count", DISPATCH_PROPERTYGET, nullptr, 0, &count, &e));
  VariantChangeType(&count, &count, 0, VT_I4);
  Say("count", std::to_string(count.lVal));

  VARIANT arg;
  arg.vt = VT_BSTR;
  arg.bstrVal = SysAllocString(printer);
  SayHr("open_hr", CallByName(job, L"Open", DISPATCH_METHOD, &arg, 1, nullptr, &e));
  SayHr("lock_hr", CallByName(job, L"Lock", DISPATCH_METHOD, nullptr, 0, nullptr, &e));
  EXCEPINFO refused{};
  SayHr("again_hr", CallByName(job, L"Lock", DISPATCH_METHOD, nullptr, 0, nullptr, &refused));
  Say("again_description", Narrow(refused.bstrDescription));
  Say("again_source", Narrow(refused.bstrSource));
  SayHr("again_scode", refused.scode);
  Say("again_lastresult", std::to_string(LastResultByName(job)));
  SysFreeString(refused.bstrDescription);
  SysFreeString(refused.bstrSource);
  SysFreeString(refused.bstrHelpFile);
  VariantClear(&arg);
  job->Release();
  printers->Release();
  return 0;
}

int Early(const wchar_t* printer) {
  ITevPrinters* printers = Create<ITevPrinters>(CLSID_Printers, IID_ITevPrinters);
  ITevFaxJob* job = Create<ITevFaxJob>(CLSID_FaxJob, IID_ITevFaxJob);
  if (!printers || !job) return 1;
  long count = -1;
  SayHr("count_hr", printers->get_Count(&count));
  Say("count", std::to_string(count));
  ISupportErrorInfo* support = nullptr;
  if (SUCCEEDED(job->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)))) {
    SayHr("supports_errorinfo", support->InterfaceSupportsErrorInfo(IID_ITevFaxJob));
    support->Release();
  }
  VARIANT arg;
  arg.vt = VT_BSTR;
  arg.bstrVal = SysAllocString(printer);
  SayHr("open_hr", job->Open(arg));
  SayHr("lock_hr", job->Lock());
  SayHr("again_hr", job->Lock());
  SayErrorInfo("again");
  long last = -12345;
  job->get_LastResult(&last);
  Say("again_lastresult", std::to_string(last));
  BSTR text = nullptr;
  SayHr("text_hr", job->get_LastResultText(&text));
  Say("again_lastresulttext", Narrow(text));
  SysFreeString(text);
  VariantClear(&arg);
  job->Release();
  printers->Release();
  return 0;
}

// Waits until the suite ends this process; a real program would go on with
// its work while it holds the job.
[[noreturn]] void WaitToBeEnded() {
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(50);
  }
}

// A job opened on printer, or null.
ITevFaxJob* OpenJob(const wchar_t* printer) {
  ITevFaxJob* job = Create<ITevFaxJob>(CLSID_FaxJob, IID_ITevFaxJob);
  if (!job) return nullptr;
  VARIANT arg;
  arg.vt = VT_BSTR;
  arg.bstrVal = SysAllocString(printer);
  SayHr("open_hr", job->Open(arg));
  VariantClear(&arg);
  return job;
}

int Hold(const wchar_t* printer, const wchar_t* unlock_event) {
  ITevFaxJob* job = OpenJob(printer);
  if (!job) return 1;
  SayHr("lock_hr", job->Lock());
  Say("locked", "1");
  if (unlock_event) {
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, unlock_event);
    if (event) WaitForSingleObject(event, INFINITE);
    SayHr("unlock_hr", job->Unlock());
  }
  WaitToBeEnded();
}

int Wait(const wchar_t* printer, long seconds) {
  ITevFaxJob* job = OpenJob(printer);
  if (!job) return 1;
  SayHr("wait_hr", job->put_WaitForPrinter(seconds));
  Say("waiting", "1");
  SayHr("lock_hr", job->Lock());
  job->Release();
  return 0;
}

int Objects(bool keep) {
  DWORD start = GetTickCount();
  IUnknown* first = Create<IUnknown>(CLSID_DialString, IID_IUnknown);
  Say("first_ms", std::to_string(GetTickCount() - start));
  start = GetTickCount();
  IUnknown* more[] = {Create<IUnknown>(CLSID_Printers, IID_IUnknown), Create<IUnknown>(CLSID_FaxJob, IID_IUnknown),
                      Create<IUnknown>(CLSID_SendResult, IID_IUnknown)};
  Say("more_ms", std::to_string(GetTickCount() - start));
  bool all = first != nullptr;
  for (IUnknown* u : more) all = all && u;
  // What one call across the processes costs.
  ITevPrinters* printers = nullptr;
  if (more[0] && SUCCEEDED(more[0]->QueryInterface(IID_ITevPrinters, reinterpret_cast<void**>(&printers)))) {
    constexpr int kCalls = 200;
    long count = 0;
    start = GetTickCount();
    for (int i = 0; i < kCalls; ++i) printers->get_Count(&count);
    Say("call_us", std::to_string((GetTickCount() - start) * 1000 / kCalls));
    printers->Release();
  }
  Say("created", all ? "1" : "0");
  if (!keep) {
    for (IUnknown* u : more)
      if (u) u->Release();
    if (first) first->Release();
    Say("released", "1");
    return 0;
  }
  WaitToBeEnded();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 3;
  Say("bits", std::to_string(sizeof(void*) * 8));
  const std::wstring mode = argv[1];
  int code = 2;
  if (mode == L"late" && argc == 3) code = Late(argv[2]);
  else if (mode == L"early" && argc == 3) code = Early(argv[2]);
  else if (mode == L"hold" && (argc == 3 || argc == 4)) code = Hold(argv[2], argc == 4 ? argv[3] : nullptr);
  else if (mode == L"wait" && argc == 4) code = Wait(argv[2], _wtol(argv[3]));
  else if (mode == L"objects") code = Objects(false);
  else if (mode == L"keep-objects") code = Objects(true);
  CoUninitialize();
  return code;
}
