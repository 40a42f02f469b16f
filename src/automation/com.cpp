#include "automation/com.h"

#include <cstdio>
#include <cwchar>
#include <mutex>
#include <vector>

#include "tevapi_text.h"

namespace tevauto {

std::atomic<long> g_live_objects{0};

std::wstring ModulePath() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ModulePath), &module);
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(path, n) : std::wstring();
}

namespace {

// The embedded type library, loaded once for the life of the DLL.
ITypeLib* TypeLibrary() {
  static ITypeLib* library = [] {
    const std::wstring path = ModulePath();
    ITypeLib* lib = nullptr;
    if (path.empty() || FAILED(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &lib))) return static_cast<ITypeLib*>(nullptr);
    return lib;
  }();
  return library;
}

// "U+03A9" for each UTF-16 unit, as a message names a character.
std::string CodeUnits(const std::wstring& w) {
  std::string out;
  for (wchar_t c : w) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

}  // namespace

ITypeInfo* TypeInfoOf(const IID& iid) {
  // A handful of interfaces: a short list beats a map.
  static std::mutex guard;
  static std::vector<std::pair<IID, ITypeInfo*>> cache;
  std::lock_guard<std::mutex> lock(guard);
  for (const auto& [known, info] : cache)
    if (IsEqualIID(known, iid)) return info;
  ITypeLib* lib = TypeLibrary();
  ITypeInfo* info = nullptr;
  if (!lib || FAILED(lib->GetTypeInfoOfGuid(iid, &info))) return nullptr;
  cache.emplace_back(iid, info);
  return info;
}

AnsiText ToAnsi(const wchar_t* text, size_t length) {
  AnsiText out;
  if (!text || length == 0) return out;
  // A zero inside a BSTR would silently cut the text short for the library.
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == 0) {
      out.refused.assign(1, L'\0');
      out.refused_at = i + 1;
      return out;
    }
  }
  const UINT cp = GetACP();
  // UTF-8 carries every character; the no-best-fit test is only for code pages.
  const DWORD flags = cp == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  // Character by character, so a refusal can say which and where.
  for (size_t i = 0; i < length; ++i) {
    const size_t units = (IS_HIGH_SURROGATE(text[i]) && i + 1 < length) ? 2 : 1;
    char buf[16];
    BOOL defaulted = FALSE;
    const int n = WideCharToMultiByte(cp, flags, text + i, static_cast<int>(units), buf, sizeof buf, nullptr,
                                      cp == CP_UTF8 ? nullptr : &defaulted);
    if (n <= 0 || defaulted) {
      out.refused.assign(text + i, units);
      out.refused_at = i + 1;
      out.text.clear();
      return out;
    }
    out.text.append(buf, static_cast<size_t>(n));
    i += units - 1;
  }
  return out;
}

BSTR ToBstr(const std::string& ansi) {
  if (ansi.empty()) return SysAllocString(L"");
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (n <= 0) return SysAllocString(L"");
  BSTR b = SysAllocStringLen(nullptr, static_cast<UINT>(n));
  if (b) MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), b, n);
  return b;
}

BSTR ToBstr(const wchar_t* text) { return SysAllocString(text ? text : L""); }

HRESULT RaiseFor(int32_t code, const IID& iid, const char* source, const std::string& detail) {
  const std::string description =
      std::string(TevResultName(code)) + ": " + (detail.empty() ? TevResultText(code) : detail.c_str());
  ComPtr<ICreateErrorInfo> create;
  if (SUCCEEDED(CreateErrorInfo(create.put()))) {
    UniqueBstr text(ToBstr(description));
    UniqueBstr from(ToBstr(std::string(source)));
    create->SetGUID(iid);
    create->SetSource(from.get());
    create->SetDescription(text.get());
    ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(info.put()))))
      SetErrorInfo(0, info.get());
  }
  return HresultOf(code);
}

HRESULT RaiseUnconvertible(const AnsiText& t, const IID& iid, const char* source, const char* what) {
  const std::string detail =
      t.refused == std::wstring(1, L'\0')
          ? std::string(what) + " contains a zero character at position " + std::to_string(t.refused_at)
          : std::string(what) + " contains a character that the ANSI code page cannot carry (" + CodeUnits(t.refused) +
                " at position " + std::to_string(t.refused_at) + ")";
  return RaiseFor(TEV_ERR_PARAM, iid, source, detail);
}

HRESULT InvokeByTypeInfo(ITypeInfo* info, void* self, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excep, UINT* arg_err) {
  if (!info) return TYPE_E_CANTLOADLIBRARY;
  // Scripts call property gets with arguments as methods (JScript's
  // printers.Item(1) as a statement), and Wine's JScript asks for a
  // collection's enumerator (DISPID_NEWENUM) that way too: a method call may
  // always be served by the property get of the same name.
  if (flags & DISPATCH_METHOD) flags |= DISPATCH_PROPERTYGET;
  SetErrorInfo(0, nullptr);
  const HRESULT hr = info->Invoke(self, id, flags, params, result, excep, arg_err);
  if (SUCCEEDED(hr) || hr == DISP_E_EXCEPTION || HRESULT_FACILITY(hr) != FACILITY_ITF || !excep) return hr;
  // The method raised one of our errors: hand its description to the script
  // engine in EXCEPINFO, where Err.Description and e.description read it.
  *excep = EXCEPINFO{};
  excep->scode = hr;
  ComPtr<IErrorInfo> error;
  if (GetErrorInfo(0, error.put()) == S_OK && error) {
    error->GetDescription(&excep->bstrDescription);
    error->GetSource(&excep->bstrSource);
  }
  return DISP_E_EXCEPTION;
}

bool IsMissing(const VARIANT& v) {
  const VARIANT* p = &v;
  if (V_VT(p) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(p)) p = V_VARIANTREF(p);
  return V_VT(p) == VT_EMPTY || (V_VT(p) == VT_ERROR && V_ERROR(p) == DISP_E_PARAMNOTFOUND);
}

std::optional<std::wstring> TextArg(const VARIANT& v) {
  UniqueVariant plain, text;
  if (FAILED(VariantCopyInd(plain.get(), const_cast<VARIANT*>(&v)))) return std::nullopt;
  if (V_VT(plain.get()) == VT_NULL || V_VT(plain.get()) == VT_ERROR) return std::nullopt;
  if (FAILED(VariantChangeType(text.get(), plain.get(), 0, VT_BSTR))) return std::nullopt;
  BSTR b = V_BSTR(text.get());
  return std::wstring(b ? b : L"", b ? SysStringLen(b) : 0);
}

std::optional<long> NumberArg(const VARIANT& v) {
  UniqueVariant plain, number;
  if (FAILED(VariantCopyInd(plain.get(), const_cast<VARIANT*>(&v)))) return std::nullopt;
  switch (V_VT(plain.get())) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8:
    case VT_INT: case VT_UINT: case VT_R4: case VT_R8: case VT_DECIMAL: case VT_CY:
      break;
    case VT_BSTR: {
      const BSTR b = V_BSTR(plain.get());
      const UINT n = b ? SysStringLen(b) : 0;
      if (n == 0 || n > 9) return std::nullopt;
      for (UINT i = 0; i < n; ++i)
        if (b[i] < L'0' || b[i] > L'9') return std::nullopt;
      break;
    }
    default:
      return std::nullopt;
  }
  if (FAILED(VariantChangeType(number.get(), plain.get(), 0, VT_I4))) return std::nullopt;
  return V_I4(number.get());
}

}  // namespace tevauto
